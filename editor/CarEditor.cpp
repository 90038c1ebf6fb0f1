#include "editor/CarEditor.h"
#include "core/files/RomFile.h"
#include "core/files/WholeFile.h"
#include "core/formats/AnimatedGif.h"
#include "core/formats/PaletteFileFormats.h"
#include "core/formats/PictureFile.h"
#include "core/formats/PictureWriting.h"
#include "core/model/IndexedImage.h"
#include "core/model/OffsetParser.h"
#include "core/model/PreviewRendering.h"
#include "core/model/SpriteDrawing.h"
#include "core/model/SpriteSheet.h"
#include "editor/CarSlots.h"
#include <QFileInfo>
#include <algorithm>
#include <memory>

namespace vortigan {

namespace {

// Palette files are small text or binary files; anything much larger is not one.
constexpr qint64 maxPaletteFileSize = 1024 * 1024;

// The first 16 pixels of a picture, row by row, snapped to the console's colours; black where the picture
// has fewer.
Palette paletteFromPicture(const QImage& picture) {
    Palette palette;
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    const int width = rgb.width();
    for (int i = 0; i < paletteSize; ++i) {
        const qint64 pixel = i;
        const bool present = width > 0 && pixel < qint64(width) * rgb.height();
        palette.setColour(i, present ? snapToMd(rgb.pixel(int(pixel % width), int(pixel / width)))
                                     : qRgb(0, 0, 0));
    }
    return palette;
}

QByteArray bytesOfBlock(const CarBlock& block) {
    return QByteArray(reinterpret_cast<const char*>(block.data()), carBlockSize);
}

// The ROM is scanned in pieces this large: small enough to stay in the processor's cache between the read
// and the scan.
constexpr qint64 romScanPieceSize = 256 * 1024;

// A palette's 16 colour words.
constexpr int paletteBytes = paletteSize * 2;

// Colours read from a palette file, snapped to the console's; black where the file has fewer than 16.
Palette snappedPalette(const std::vector<QRgb>& colours) {
    Palette palette;
    for (int i = 0; i < paletteSize; ++i)
        palette.setColour(i, i < int(colours.size()) ? snapToMd(colours[i]) : qRgb(0, 0, 0));
    return palette;
}

// The palette as a picture one pixel high, colour i at pixel i.
IndexedImage paletteStrip() {
    IndexedImage strip(paletteSize, 1);
    for (int i = 0; i < paletteSize; ++i)
        strip.setIndex(i, 0, static_cast<std::uint8_t>(i));
    return strip;
}

} // namespace

CarEditor::CarEditor() : customPalette_(defaultCustomPalette()) {}

Outcome CarEditor::openRom(const QString& path) {
    if (isOtherThanARegularFile(path))
        return Outcome::refused(QStringLiteral("%1 is not a regular file").arg(path));
    hasRom_ = true;
    romPath_ = path;
    undo_.reset(); // an undo copy never carries over to a newly chosen file
    return Outcome::done();
}

// Indices outside the slots or sprites are kept within them: an index always names a block and a sprite
// that the operations can read and write.
void CarEditor::chooseCar(int carIndex) {
    car_ = std::clamp(carIndex, 0, carSlotCount - 1);
}

void CarEditor::chooseSprite(int spriteIndex) {
    sprite_ = std::clamp(spriteIndex, 0, spritesPerCar - 1);
}

Outcome CarEditor::changeOffset(const QString& text) {
    QString error;
    const std::optional<std::int32_t> offset = parseOffset(text, &error);
    if (!offset)
        return Outcome::refused(error);
    // A change there would grow the ROM beyond what any command accepts.
    const std::int64_t lastBlockEnd = carBlockOffset(std::max(*offset, 0), carSlotCount);
    if (lastBlockEnd > maxRomFileSize)
        return Outcome::refused(QStringLiteral("Offset %1 would place the last car's block at position %2, "
                                               "beyond %3 bytes, the largest ROM this program writes")
                                    .arg(*offset)
                                    .arg(lastBlockEnd - carBlockSize)
                                    .arg(maxRomFileSize));
    setFirstCarOffset(*offset);
    return Outcome::done();
}

void CarEditor::setFirstCarOffset(std::int32_t offset) {
    firstCarOffset_ = offset < 0 ? 0 : offset;
}

void CarEditor::choosePalette(PalettePreset preset) {
    paletteChoice_ = preset;
}

Palette CarEditor::palette() const {
    return presetPalette(paletteChoice_, customPalette_);
}

std::optional<Outcome> CarEditor::refuseOutputOverRom(const QString& path) const {
    if (!hasRom_ || !isSameFile(path, romPath_))
        return std::nullopt;
    return Outcome::refused(
        QStringLiteral("%1 is the same file as the ROM %2; nothing was written").arg(path, romPath_));
}

std::optional<Outcome> CarEditor::refuseRomAsInput(const QString& path) const {
    if (!hasRom_ || !isSameFile(path, romPath_))
        return std::nullopt;
    return Outcome::refused(
        QStringLiteral("%1 is the same file as the ROM %2: the ROM cannot be written from "
                       "itself; nothing was written")
            .arg(path, romPath_));
}

namespace {

// What an export of the size bytes at position from a ROM of romSize bytes says about the part the ROM does
// not hold: refused when it holds none of it, a warning when it holds only a part (the rest is zeros).
std::optional<Outcome> checkInsideRom(const QString& romPath, std::int64_t position, qint64 size,
                                      qint64 romSize, Outcome& done) {
    if (position >= romSize)
        return Outcome::refused(QStringLiteral("The block at position %1 lies past the end of %2 (%3 bytes); "
                                               "nothing was written")
                                    .arg(position)
                                    .arg(romPath)
                                    .arg(romSize));
    if (position + size > romSize)
        done.warning =
            QStringLiteral("The block at position %1 runs past the end of %2 (%3 bytes): its last %4 "
                           "bytes were written as zeros")
                .arg(position)
                .arg(romPath)
                .arg(romSize)
                .arg(position + size - romSize);
    return std::nullopt;
}

// Adds a line to an outcome's warning.
void addWarning(Outcome& outcome, const QString& text) {
    if (!text.isEmpty())
        outcome.warning = outcome.warning.isEmpty() ? text : outcome.warning + QLatin1Char('\n') + text;
}

// What a picture import says of the pixels whose colour the palette holds at several indices and where the
// ROM held none of them, so that the lowest was taken: empty when there were none.
QString describeAmbiguousColours(std::int64_t keptLowest) {
    if (keptLowest == 0)
        return {};
    return (keptLowest == 1
                ? QStringLiteral("1 pixel has a colour that the palette holds at more than one "
                                 "index, none of them the one the ROM had there: it took the lowest")
                : QStringLiteral("%1 pixels have a colour that the palette holds at more than one "
                                 "index, none of them the one the ROM had there: they took the "
                                 "lowest")
                      .arg(keptLowest));
}

// A done outcome with what the writes made under unconfirmed could not confirm on the disk added to its
// warning: the files were written, so it stays done.
Outcome withUnconfirmedSync(Outcome outcome, const UnconfirmedSyncWarning& unconfirmed) {
    if (outcome.isDone())
        addWarning(outcome, unconfirmed.text());
    return outcome;
}

} // namespace

Outcome CarEditor::exportBlock(const QString& path) {
    if (!hasRom_)
        return Outcome::nothingDone();
    if (const std::optional<Outcome> refusal = refuseOutputOverRom(path))
        return *refusal;
    auto block = std::make_unique<CarBlock>();
    QString error;
    qint64 romSize = 0;
    if (!readRomBlock(romPath_, currentBlockPosition(), *block, &error, &romSize))
        return Outcome::failed(error);
    Outcome outcome = Outcome::done();
    if (std::optional<Outcome> refusal =
            checkInsideRom(romPath_, currentBlockPosition(), carBlockSize, romSize, outcome))
        return *refusal;
    UnconfirmedSyncWarning unconfirmed;
    if (!writeBlockFile(path, *block, &error))
        return Outcome::failed(error);
    return withUnconfirmedSync(outcome, unconfirmed);
}

Outcome CarEditor::importBlock(const QString& path) {
    if (!hasRom_)
        return Outcome::nothingDone();
    if (const std::optional<Outcome> refusal = refuseRomAsInput(path))
        return *refusal;
    auto block = std::make_unique<CarBlock>();
    QString error;
    if (!readBlockFile(path, *block, &error))
        return Outcome::failed(error);
    return changeCurrentBlock(
        QStringLiteral("Import block %1 into %2").arg(QFileInfo(path).fileName(), currentCarInWords()),
        [&block](CarBlock& inRom) { inRom = *block; });
}

std::unique_ptr<RomHistoryRecorder> CarEditor::historyRecorder(const QString& description) const {
    if (!keepsHistory_)
        return nullptr;
    auto recorder = std::make_unique<RomHistoryRecorder>(romPath_, description);
    recorder->setSizeLimit(historyLimit_);
    return recorder;
}

QString CarEditor::currentCarInWords() const {
    return QStringLiteral("car %1 (%2)").arg(car_ + 1).arg(carSlotCaptions().value(car_));
}

Outcome CarEditor::undoChanges(int count) {
    return hasRom_ ? undoRomChanges(romPath_, count, historyLimit_) : Outcome::nothingDone();
}

Outcome CarEditor::redoChanges(int count) {
    return hasRom_ ? redoRomChanges(romPath_, count, historyLimit_) : Outcome::nothingDone();
}

Outcome CarEditor::revertTo(std::uint32_t record) {
    return hasRom_ ? revertRomTo(romPath_, record, historyLimit_) : Outcome::nothingDone();
}

// The one place the editor changes the ROM: write does the change (false, with the reason, when it wrote
// nothing), and the outcome carries what the user should know about the ROM's file besides.
Outcome CarEditor::changeRomFile(const std::function<bool(QString* error)>& write) {
    // Taken before: the change replaces the file under this name, and the others keep the old one.
    const QString otherNames = otherNamesWarning(romPath_);
    QString error;
    UnconfirmedSyncWarning unconfirmed;
    if (!write(&error))
        return Outcome::failed(error);
    Outcome outcome = Outcome::done();
    outcome.warning = otherNames;
    return withUnconfirmedSync(outcome, unconfirmed);
}

// The block is read from the ROM inside the change, under the writers' lock: what it held just before is
// what the undo copy must bring back, and what the change made of it is what Undo expects to find there.
Outcome CarEditor::changeCurrentBlock(const QString& description,
                                      const std::function<void(CarBlock&)>& change) {
    const std::int64_t position = currentBlockPosition();
    QString pastTheEnd;
    if (!fitsInRom(romPath_, position, carBlockSize, &pastTheEnd))
        return Outcome::refused(pastTheEnd);
    std::vector<CarBlock> before;
    auto written = std::make_unique<CarBlock>();
    const BlockChange blockChange{position, [&](CarBlock& block) {
                                      change(block);
                                      *written = block;
                                  }};
    const auto history = historyRecorder(description);
    Outcome outcome = changeRomFile([&](QString* error) {
        return changeRomBlocks(romPath_, {blockChange}, error, &before, history.get());
    });
    if (outcome.isDone())
        rememberChange(position, bytesOfBlock(before.front()), bytesOfBlock(*written));
    return outcome;
}

void CarEditor::rememberChange(std::int64_t position, const QByteArray& before, const QByteArray& written) {
    undo_ = UndoCopy{before, written, position};
}

// Under the writers' lock, and only while the ROM still holds what the last change wrote: a change another
// program (the command line, watch, a second window) made since is never undone behind its back.
Outcome CarEditor::undoImport() {
    if (!undo_)
        return Outcome::nothingDone();
    bool changedSince = false;
    const auto history = historyRecorder(QStringLiteral("Undo of the last import (%1 bytes at 0x%2)")
                                             .arg(undo_->bytes.size())
                                             .arg(QString::number(undo_->position, 16).toUpper()));
    const Outcome outcome = changeRomFile([&](QString* error) {
        return writeRomBytesIfUnchanged(romPath_, undo_->position, undo_->written, undo_->bytes, error,
                                        &changedSince, history.get());
    });
    if (changedSince)
        return Outcome::refused(outcome.reason);
    // Undo can be repeated: from now on the ROM holds what it wrote.
    if (outcome.isDone())
        undo_->written = undo_->bytes;
    return outcome;
}

Outcome CarEditor::saveSprite(const QString& path) {
    return savePicture(path, {qint64(sprite_) * spriteBytes, spriteBytes}, [this](const CarBlock& block) {
        IndexedImage sprite(spriteSide, spriteSide);
        sprite.setSprite(0, 0, blockSprite(block, sprite_));
        return sprite;
    });
}

Outcome CarEditor::saveSpriteSheet(const QString& path) {
    return savePicture(path, {0, carBlockSize}, [](const CarBlock& block) { return sheetOfBlock(block); });
}

// Reads the current block from the ROM now and saves the picture made of it. A block that cannot be read
// saves nothing: never a blank picture over the user's file; nor does one whose part shown (part: where in
// the block, how many bytes) lies wholly past the end of the ROM.
Outcome CarEditor::savePicture(const QString& path, std::pair<qint64, qint64> part,
                               const std::function<IndexedImage(const CarBlock&)>& picture) {
    return saveFromBlock(path, part, [&](const CarBlock& block, QString* error) {
        return writeIndexedPicture(picture(block), palette(), path, error);
    });
}

// The frames are the sprites the animation steps through, each mirrored where it shows the way back.
Outcome CarEditor::saveAnimation(const QString& path, const AnimationSettings& settings) {
    const int lastSprite =
        *std::max_element(RotationAnimation::frameSprites.begin(), RotationAnimation::frameSprites.end());
    return saveFromBlock(
        path, {0, qint64(lastSprite + 1) * spriteBytes}, [&](const CarBlock& block, QString* error) {
            GifAnimation animation;
            RotationAnimation rotation;
            for (std::size_t step = 0; step < RotationAnimation::frameSprites.size();
                 ++step, rotation.advance()) {
                const RotationAnimation::Frame frame = rotation.currentFrame();
                const SpriteIndices sprite = blockSprite(block, frame.sprite);
                IndexedImage picture(spriteSide, spriteSide);
                picture.setSprite(0, 0, frame.mirrored ? mirrorHorizontally(sprite) : sprite);
                animation.frames.push_back(std::move(picture));
            }
            animation.palette = palette();
            animation.scale = settings.scale;
            animation.frameDelayMs = settings.frameDelayMs;
            animation.colourZeroTransparent = settings.colourZeroTransparent;
            return writeAnimatedGif(animation, path, error);
        });
}

Outcome CarEditor::saveFromBlock(const QString& path, std::pair<qint64, qint64> part,
                                 const std::function<bool(const CarBlock&, QString* error)>& write) {
    if (!hasRom_)
        return Outcome::nothingDone();
    if (const std::optional<Outcome> refusal = refuseOutputOverRom(path))
        return *refusal;
    auto block = std::make_unique<CarBlock>();
    QString error;
    qint64 romSize = 0;
    if (!readRomBlock(romPath_, currentBlockPosition(), *block, &error, &romSize))
        return Outcome::failed(error);
    Outcome outcome = Outcome::done();
    if (std::optional<Outcome> refusal =
            checkInsideRom(romPath_, currentBlockPosition() + part.first, part.second, romSize, outcome))
        return *refusal;
    UnconfirmedSyncWarning unconfirmed;
    if (!write(*block, &error))
        return Outcome::refused(error);
    return withUnconfirmedSync(outcome, unconfirmed);
}

Outcome CarEditor::openSprite(const QString& path, UnmatchedColours unmatched) {
    return writeSprites(path, spriteSide, spriteSide, unmatched);
}

Outcome CarEditor::openSpriteSheet(const QString& path, UnmatchedColours unmatched) {
    return writeSprites(path, sheetWidth, sheetHeight, unmatched);
}

// Reads a sprite or sheet picture and matches its colours against the palette; the outcome that refuses it
// (a damaged picture, the wrong size, unmatched colours when they refuse it) when it cannot be used.
std::optional<Outcome> CarEditor::matchPicture(const QString& path, int width, int height,
                                               UnmatchedColours unmatched, ColourMatch& match) const {
    if (std::optional<Outcome> refusal = refuseRomAsInput(path))
        return refusal;
    QString error;
    QSize otherSize;
    const std::optional<QImage> picture = readPictureOfSize(path, QSize(width, height), &otherSize, &error);
    if (otherSize.isValid())
        return Outcome::wrongSize(QSize(width, height), otherSize);
    if (!picture)
        return Outcome::refused(error);
    if (picture->width() != width || picture->height() != height)
        return Outcome::wrongSize(QSize(width, height), picture->size());
    match = matchColours(*picture, palette());
    if (match.unmatchedPixels > 0 && unmatched == UnmatchedColours::Refuse) {
        Outcome refusal = Outcome::refused(QString());
        refusal.unmatchedPixels = match.unmatchedPixels;
        refusal.unmatchedColours = match.unmatchedColours;
        refusal.reason =
            QStringLiteral("%1: %2; nothing was written").arg(path, describeUnmatchedColours(refusal));
        return refusal;
    }
    return std::nullopt;
}

// Reads a sprite or sheet picture, matches its colours against the palette and writes its sprites over the
// current block, as read from the ROM just now; that block becomes the undo copy once the write worked.
Outcome CarEditor::writeSprites(const QString& path, int width, int height, UnmatchedColours unmatched) {
    if (!hasRom_)
        return Outcome::nothingDone();
    ColourMatch match;
    if (std::optional<Outcome> refusal = matchPicture(path, width, height, unmatched, match))
        return *refusal;
    const QString description = width == spriteSide
                                    ? QStringLiteral("Open Image %1 as sprite %2 of %3")
                                          .arg(QFileInfo(path).fileName())
                                          .arg(sprite_ + 1)
                                          .arg(currentCarInWords())
                                    : QStringLiteral("Open Image %1 as the sheet of %2")
                                          .arg(QFileInfo(path).fileName(), currentCarInWords());
    std::int64_t keptLowest = 0;
    Outcome outcome = changeCurrentBlock(description, [&](CarBlock& block) {
        if (width == spriteSide) {
            IndexedImage inRom(spriteSide, spriteSide);
            inRom.setSprite(0, 0, blockSprite(block, sprite_));
            setBlockSprite(block, sprite_, keepCurrentIndices(match, inRom, &keptLowest).sprite(0, 0));
        } else {
            storeSheetInBlock(keepCurrentIndices(match, sheetOfBlock(block), &keptLowest), block);
        }
    });
    if (!outcome.isDone())
        return outcome;
    outcome.unmatchedPixels = match.unmatchedPixels;
    outcome.unmatchedColours = match.unmatchedColours;
    addWarning(outcome, describeAmbiguousColours(keptLowest));
    return outcome;
}

// Every sheet is read and matched before the ROM is touched; then all blocks go in one ROM change.
Outcome CarEditor::openSpriteSheets(const std::vector<CarSheet>& sheets, UnmatchedColours unmatched,
                                    std::vector<Outcome>* perSheet) {
    if (!hasRom_)
        return Outcome::nothingDone();
    std::vector<ColourMatch> matches(sheets.size());
    std::vector<Outcome> outcomes(sheets.size());
    std::optional<Outcome> refusal;
    for (std::size_t i = 0; i < sheets.size() && !refusal; ++i) {
        refusal = matchPicture(sheets[i].path, sheetWidth, sheetHeight, unmatched, matches[i]);
        if (refusal)
            outcomes[i] = *refusal;
        outcomes[i].unmatchedPixels = matches[i].unmatchedPixels;
        outcomes[i].unmatchedColours = matches[i].unmatchedColours;
    }
    if (refusal)
        outcomes.resize(std::size_t(std::find_if(outcomes.begin(), outcomes.end(),
                                                 [](const Outcome& o) { return !o.isDone(); }) -
                                    outcomes.begin()) +
                        1);
    if (perSheet)
        *perSheet = outcomes;
    if (refusal)
        return *refusal;
    std::vector<BlockChange> changes;
    std::vector<std::int64_t> keptLowest(sheets.size());
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        const ColourMatch& match = matches[i];
        std::int64_t& lowest = keptLowest[i];
        const std::int64_t position =
            carBlockOffset(firstCarOffset_, std::clamp(sheets[i].car, 0, carSlotCount - 1));
        QString pastTheEnd;
        if (!fitsInRom(romPath_, position, carBlockSize, &pastTheEnd))
            return Outcome::refused(pastTheEnd);
        changes.push_back({position, [&match, &lowest](CarBlock& block) {
                               storeSheetInBlock(keepCurrentIndices(match, sheetOfBlock(block), &lowest),
                                                 block);
                           }});
    }
    QStringList names;
    for (const CarSheet& sheet : sheets)
        names << QFileInfo(sheet.path).fileName();
    const auto history =
        historyRecorder(QStringLiteral("Open All Images: %1").arg(names.join(QStringLiteral(", "))));
    Outcome outcome = changeRomFile(
        [&](QString* error) { return changeRomBlocks(romPath_, changes, error, nullptr, history.get()); });
    if (!outcome.isDone())
        return outcome;
    undo_.reset(); // one level of undo holds one block: it cannot bring back a batch
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        const QString ambiguous = describeAmbiguousColours(keptLowest[i]);
        if (perSheet)
            addWarning((*perSheet)[i], ambiguous);
        if (!ambiguous.isEmpty())
            addWarning(outcome, QStringLiteral("%1: %2").arg(sheets[i].path, ambiguous));
    }
    return outcome;
}

namespace {

// The one wording of what a palette may be saved as.
const QString paletteOutputNames = QStringLiteral(
    "A palette is written as a palette file (.gpl, .pal, .act, .bin) or a picture (.png, .bmp) "
    "only.");

} // namespace

Outcome CarEditor::savePalette(const QString& path, std::optional<PaletteFileFormat> chosenFormat) {
    if (const std::optional<Outcome> refusal = refuseOutputOverRom(path))
        return *refusal;
    QString error;
    UnconfirmedSyncWarning unconfirmed;
    const PaletteFileFormat format = chosenFormat.value_or(paletteFileFormatFor(path));
    if (format == PaletteFileFormat::Picture && !pictureFormatForFileName(path))
        return Outcome::refused(
            QStringLiteral("Cannot create file \"%1\". %2").arg(path, paletteOutputNames));
    if (format == PaletteFileFormat::Picture) {
        if (!writeIndexedPicture(paletteStrip(), palette(), path, &error))
            return Outcome::refused(error);
        return withUnconfirmedSync(Outcome::done(), unconfirmed);
    }
    // GIMP lists palettes by this name: the car and the palette tell them apart ("Vollux - red").
    const QString name =
        QStringLiteral("%1 - %2").arg(carSlotCaptions().value(car_), palettePresetCaption(paletteChoice_));
    const QByteArray bytes = writePaletteFile(format, palette().colours(), name);
    if (!writeWholeFile(path, bytes, &error))
        return Outcome::refused(QStringLiteral("Cannot create file \"%1\". %2").arg(path, error));
    return withUnconfirmedSync(Outcome::done(), unconfirmed);
}

Outcome CarEditor::openPalette(const QString& path, int line) {
    QString error;
    const PaletteFileFormat format = paletteFileFormatFor(path);
    if (line != 0 && format != PaletteFileFormat::ConsoleWords)
        return Outcome::refused(
            QStringLiteral("%1: only a file of colour words (.bin) has lines of 16 colours to choose from")
                .arg(path));
    if (format == PaletteFileFormat::Picture) {
        // Only the rows that hold the first 16 pixels are decoded: a huge picture costs no more than a strip.
        const std::optional<QImage> picture = readPictureFirstPixels(path, paletteSize, &error);
        // A file that is there but no picture may be a palette file under another name: say which are read.
        if (!picture)
            return Outcome::refused(QFileInfo::exists(path)
                                        ? error +
                                              QStringLiteral("; a palette is read from a palette file (.gpl, "
                                                             ".pal, .act, .bin) or a picture")
                                        : error);
        customPalette_ = paletteFromPicture(*picture);
    } else {
        const std::optional<QByteArray> bytes = readWholeFile(path, maxPaletteFileSize, &error);
        if (!bytes)
            return Outcome::refused(error);
        const std::optional<std::vector<QRgb>> colours =
            line == 0 ? readPaletteFile(format, *bytes, &error) : readConsoleWordLine(*bytes, line, &error);
        if (!colours)
            return Outcome::refused(QStringLiteral("%1: %2").arg(path, error));
        customPalette_ = snappedPalette(*colours);
    }
    paletteChoice_ = PalettePreset::Custom;
    return Outcome::done();
}

Outcome CarEditor::readPaletteLines(const QString& path, std::vector<Palette>& lines) const {
    QString error;
    const std::optional<QByteArray> bytes = readWholeFile(path, maxPaletteFileSize, &error);
    if (!bytes)
        return Outcome::refused(error);
    std::vector<Palette> read;
    const int count = consoleWordLineCount(bytes->size());
    for (int line = 1; line <= count; ++line) {
        const std::optional<std::vector<QRgb>> colours = readConsoleWordLine(*bytes, line, &error);
        if (!colours)
            return Outcome::refused(QStringLiteral("%1: %2").arg(path, error));
        read.push_back(snappedPalette(*colours));
    }
    lines = std::move(read);
    return Outcome::done();
}

Outcome CarEditor::findPalettes(std::vector<FoundPalette>& found, int minColours) const {
    if (!hasRom_)
        return Outcome::nothingDone();
    PaletteFinder finder(minColours, carBlockOffset(firstCarOffset_, 0),
                         carBlockOffset(firstCarOffset_, carSlotCount));
    QString error;
    if (!readFileInPieces(
            romPath_, maxRomFileSize, romScanPieceSize,
            [&finder](const std::uint8_t* bytes, std::size_t size) { finder.scan(bytes, size); }, &error))
        return Outcome::failed(error);
    finder.finish();
    found = finder.found();
    return Outcome::done();
}

Outcome CarEditor::readRomPalette(std::int64_t offset, QByteArray& bytes) const {
    if (offset < 0)
        return Outcome::refused(
            QStringLiteral("%1: a palette offset cannot be negative").arg(hexOffset(offset)));
    if (offset % 2 != 0)
        return Outcome::refused(QStringLiteral("%1 is odd: a palette's colour words start at even offsets")
                                    .arg(hexOffset(offset)));
    QString error;
    const std::optional<QByteArray> read = readRomBytes(romPath_, offset, paletteBytes, &error);
    if (!read)
        return Outcome::failed(error);
    if (read->size() != paletteBytes)
        return Outcome::refused(
            QStringLiteral("%1: the palette's %2 bytes at %3 reach past the end of the ROM")
                .arg(romPath_)
                .arg(paletteBytes)
                .arg(hexOffset(offset)));
    bytes = *read;
    return Outcome::done();
}

Outcome CarEditor::openPaletteFromRom(std::int64_t offset) {
    if (!hasRom_)
        return Outcome::nothingDone();
    QByteArray bytes;
    const Outcome read = readRomPalette(offset, bytes);
    if (!read.isDone())
        return read;
    Palette palette;
    int strayWords = 0;
    for (int i = 0; i < paletteSize; ++i) {
        const auto word =
            static_cast<std::uint16_t>(std::uint8_t(bytes[i * 2]) << 8 | std::uint8_t(bytes[i * 2 + 1]));
        strayWords += isColourWord(word) ? 0 : 1;
        palette.setColour(i, toRgb(fromColourWord(word))); // the console reads only the colour bits
    }
    customPalette_ = palette;
    paletteChoice_ = PalettePreset::Custom;
    Outcome outcome = Outcome::done();
    if (strayWords > 0)
        outcome.warning = QStringLiteral("%1 of the 16 words at %2 %3 bits set that no colour uses; they are "
                                         "taken as the console reads them (0000 BBB0 GGG0 RRR0, the other "
                                         "bits ignored)")
                              .arg(strayWords)
                              .arg(hexOffset(offset))
                              .arg(strayWords == 1 ? QStringLiteral("has") : QStringLiteral("have"));
    return outcome;
}

Outcome CarEditor::writePaletteToRom(std::int64_t offset, CarBlockOverlap overlap) {
    if (!hasRom_)
        return Outcome::nothingDone();
    const std::int64_t blocksBegin = carBlockOffset(firstCarOffset_, 0);
    const std::int64_t blocksEnd = carBlockOffset(firstCarOffset_, carSlotCount);
    if (overlap == CarBlockOverlap::Refuse && offset >= 0 && offset < blocksEnd &&
        offset + paletteBytes > blocksBegin) {
        const std::int64_t slot = (std::max(offset, blocksBegin) - blocksBegin) / carBlockSize;
        const std::int64_t slotBegin = carBlockOffset(firstCarOffset_, int(slot));
        return Outcome::refused(
            QStringLiteral(
                "%1: a palette there would write over the block of car slot %2 (%3 to %4); nothing "
                "was written")
                .arg(hexOffset(offset))
                .arg(slot + 1)
                .arg(hexOffset(slotBegin), hexOffset(slotBegin + carBlockSize - 1)));
    }
    // The offset must hold 32 bytes of the ROM as it is; the bytes the change replaces, read under the
    // writers' lock, are what the undo copy must bring back.
    QByteArray inRom;
    const Outcome read = readRomPalette(offset, inRom);
    if (!read.isDone())
        return read;
    QByteArray before;
    const QByteArray words =
        writePaletteFile(PaletteFileFormat::ConsoleWords, palette().colours(), QString());
    const auto history =
        historyRecorder(QStringLiteral("Write palette to 0x%1").arg(QString::number(offset, 16).toUpper()));
    const Outcome outcome = changeRomFile([&](QString* error) {
        return writeRomBytes(romPath_, offset, words, error, &before, history.get());
    });
    if (outcome.isDone())
        rememberChange(offset, before, words);
    return outcome;
}

bool CarEditor::renderPreview(QImage& target) {
    if (!hasRom_)
        return false;
    // Only the sprite shown is read; one that cannot be read shows as colour 0 (readRomSprite leaves zeros).
    std::array<std::uint8_t, spriteBytes> bytes;
    readRomSprite(romPath_, currentBlockPosition(), sprite_, bytes.data());
    vortigan::renderPreview(decodeSprite(bytes.data()), palette(), mirrored_, target);
    return true;
}

void CarEditor::startAnimation() {
    if (animating_)
        return;
    spriteBeforeAnimation_ = sprite_;
    animating_ = true;
}

void CarEditor::stopAnimation() {
    if (!animating_)
        return;
    sprite_ = spriteBeforeAnimation_;
    animating_ = false;
    mirrored_ = false;
}

void CarEditor::advanceAnimation() {
    if (!animating_)
        return; // a tick that arrives after the stop must neither move the sprite nor leave it mirrored
    const RotationAnimation::Frame frame = animation_.currentFrame();
    sprite_ = frame.sprite;
    mirrored_ = frame.mirrored;
    animation_.advance();
}

} // namespace vortigan
