// Pictures in and out: sprites and sheets saved as pictures and written back into the ROM, damaged and
// odd picture files, and palettes as one-row pictures. Everything goes through the window's buttons and
// real files; expectations come from Qt's own reading of the same files.
#include "colour/MdColor.h"
#include "colour/PalettePresets.h"
#include "interchange/SpriteSheet.h"
#include "support/FormFixture.h"
#include "vcl/Exception.h"
#include "vcl/TBitmap.h"
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QSet>
#include <QtEndian>
#include <cctype>
#include <csignal>
#include <functional>
#include <string>
#include <sys/resource.h>

namespace {

// Shown after an import into the ROM and again after Undo. Tests that check for it after a second
// step clear the record first, or the earlier message would still be in the list.
const QString done = QStringLiteral("Done!");
const QString spriteSizeMessage = QStringLiteral("Wrong image size!\n(should be 48x48 pixels)");
// A sheet is 9 cells across and 5 down, each 48 pixels square: 9 * 48 = 432 and 5 * 48 = 240,
// which makes room for 45 sprites.
const QString sheetSizeMessage = QStringLiteral("Wrong image size!\n(should be 432x240 pixels)");
constexpr qint64 romSize = 3 * 1024 * 1024;
constexpr int redPreset = 2; // selected at start-up
const QRgb magenta = qRgb(255, 0, 255);

// Offset in the ROM file of the block that holds a car's sprites. The car number is widened before
// the multiplication, so the product is worked out in 64 bits.
qint64 blockAt(int car) {
    return defaultFirstCarOffset + qint64(car) * carBlockSize;
}

// The first byte at which two files differ, or -1 when they are the same.
qint64 firstDifference(const QByteArray& a, const QByteArray& b) {
    // Only the shared length is compared byte by byte. If one file is the beginning of the other,
    // the result is the shorter length: 10 bytes against 12 that start the same give 10, not -1.
    const qint64 common = std::min(a.size(), b.size());
    for (qint64 i = 0; i < common; ++i)
        if (a[i] != b[i])
            return i;
    return a.size() == b.size() ? -1 : common;
}

QImage rgbOf(const QImage& image) {
    return image.convertToFormat(QImage::Format_RGB888);
}

QRgb rgbFromTColor(TColor colour) {
    return qRgb(redOf(colour), greenOf(colour), blueOf(colour));
}

// Expectations are snapped with the program's own quantiseColour, so a comparison built on this
// checks where and when colours are snapped. The grid values themselves are pinned by the fixed
// numbers in the palette cases, such as (130, 140, 150) becoming (146, 146, 146).
QRgb snapped(QRgb colour) {
    return rgbFromTColor(quantiseColour(colourFromBytes(qRed(colour), qGreen(colour), qBlue(colour))));
}

// The picture as Qt reads it, each pixel snapped to the Mega Drive colours.
QImage snappedOf(const QImage& image) {
    QImage result = rgbOf(image);
    for (int y = 0; y < result.height(); ++y)
        for (int x = 0; x < result.width(); ++x)
            result.setPixel(x, y, snapped(result.pixel(x, y)));
    return result;
}

// "" when the two pictures have the same size and colours, else where they first differ.
std::string pictureDifference(const QImage& actual, const QImage& expected) {
    // The sizes have to agree before the pixel loop, which walks the coordinates of one picture
    // and reads both.
    if (actual.size() != expected.size())
        return "sizes differ";
    // Both sides are brought to RGB888 first, so an indexed picture and a true-colour one with the
    // same colours count as equal and alpha plays no part.
    const QImage a = rgbOf(actual), e = rgbOf(expected);
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != e.pixel(x, y))
                return "first difference at " + std::to_string(x) + "," + std::to_string(y);
    return "";
}

int bmpBitCount(const QByteArray& file) {
    // The 16-bit field lies 14 bytes into the info header, which itself follows the 14-byte file
    // header. The file must be at least 30 bytes long, so callers that cannot be sure of that
    // check for the BMP signature first.
    return qFromLittleEndian<quint16>(file.constData() + 28);
}

void putLe32(QByteArray& bytes, int at, quint32 value) {
    // Overwrites four bytes in place and does not grow the array, so at + 4 must not go beyond its
    // size.
    qToLittleEndian(value, bytes.data() + at);
}

QImage solidPicture(int width, int height, QRgb colour) {
    QImage picture(width, height, QImage::Format_RGB888);
    picture.fill(colour);
    return picture;
}

QByteArray encoded(const QImage& picture, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // EXPECT rather than ASSERT, because a function that returns a value cannot use the fatal
    // form. On failure the caller goes on with whatever was written.
    EXPECT_TRUE(picture.save(&buffer, format));
    return bytes;
}

// Qt's BMP writer stores every true-colour picture with 24 bits a pixel; a 32-bit file is put together
// here from Qt's own 32-bit rows (blue, green, red, unused) behind a plain 40-byte info header.
QByteArray bmp32Of(const QImage& picture) {
    const QImage rows = picture.convertToFormat(QImage::Format_RGB32);
    // Four bytes a pixel already meet the BMP rule that rows are padded to a multiple of four, so
    // no padding is added below.
    const int rowBytes = rows.width() * 4;
    // 14 bytes of file header and 40 of info header. Fields not set below stay zero, and a zero
    // compression field means plain uncompressed rows.
    QByteArray file(54, '\0');
    file[0] = 'B';
    file[1] = 'M';
    // The size of the whole file: for a 48 x 48 sprite 54 + 192 * 48 = 9270 bytes.
    putLe32(file, 2, 54 + rowBytes * rows.height());
    putLe32(file, 10, 54);
    putLe32(file, 14, 40);
    putLe32(file, 18, rows.width());
    // A positive height declares the rows to be stored bottom-up, which is why the loop below
    // starts at the last row. The two must change together.
    putLe32(file, 22, rows.height());
    qToLittleEndian<quint16>(1, file.data() + 26);
    qToLittleEndian<quint16>(32, file.data() + 28);
    for (int y = rows.height() - 1; y >= 0; --y)
        file.append(reinterpret_cast<const char*>(rows.constScanLine(y)), rowBytes);
    return file;
}

// How a saved picture is stored again before it is opened, as a paint program might.
enum class Storage { AsSaved, Bmp4, Bmp8, Bmp32, Png };

// Stores the picture at saved as storage asks and returns the file to open.
QString storedAs(const QString& saved, Storage storage, const TestFolder& folder) {
    const QImage picture(saved);
    // Not fatal, since the function returns a value. A picture that could not be read shows up
    // here first, before the conversions below fail in turn.
    EXPECT_FALSE(picture.isNull());
    QImage indexed = picture.convertToFormat(QImage::Format_Indexed8); // exact: the picture has 16 colours
    EXPECT_EQ(pictureDifference(indexed, picture), "");
    switch (storage) {
    case Storage::AsSaved:
        EXPECT_EQ(bmpBitCount(readFileBytes(saved)), 24);
        return saved;
    case Storage::Bmp4: {
        const QString path = folder.path("stored4.bmp");
        writeFileBytes(path, encoded(indexed, "BMP")); // up to 16 colours: Qt writes 4 bits a pixel
        EXPECT_EQ(bmpBitCount(readFileBytes(path)), 4);
        return path;
    }
    case Storage::Bmp8: {
        const QString path = folder.path("stored8.bmp");
        // Only the table grows. The pixels keep their indices, so the added entries are not used
        // by the picture and its colours stay the same.
        indexed.setColorCount(256); // more than 16 colours in the table: Qt writes 8 bits a pixel
        writeFileBytes(path, encoded(indexed, "BMP"));
        EXPECT_EQ(bmpBitCount(readFileBytes(path)), 8);
        return path;
    }
    case Storage::Bmp32: {
        const QString path = folder.path("stored32.bmp");
        // This file is put together by hand, so it is read back through Qt before it is used. A
        // mistake in the headers then fails here and is not taken for a failed import.
        writeFileBytes(path, bmp32Of(picture));
        EXPECT_EQ(pictureDifference(QImage(path), picture), "");
        return path;
    }
    case Storage::Png: {
        const QString path = folder.path("stored.png");
        writeFileBytes(path, encoded(picture, "PNG"));
        return path;
    }
    }
    // Reached only with a value outside the enum, as each case above returns.
    return {};
}

// Writes to files stop at this many bytes while it lives; the superuser is held to it too.
class FileSizeLimit {
  public:
    // The limit belongs to the whole process, so an object of this class should live only around
    // the one action that is meant to fail. Files the test writes itself have to be written before
    // or after it.
    explicit FileSizeLimit(rlim_t bytes) {
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN); // a failed write, not a signal, is wanted
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit limit = saved_;
        // Only the soft limit is lowered. The hard limit stays where it was, which lets the
        // destructor raise the soft one again without special rights.
        limit.rlim_cur = bytes;
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    }
    // The limit goes back before the signal handler does, so there is no moment at which a long
    // write could raise SIGXFSZ with its former handling in place.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }

  private:
    rlimit saved_{};
    void (*previousHandler_)(int) = nullptr;
};

} // namespace

// Shared steps for the tests here. Choices are made through the window's own controls, so the
// handlers behind them run, while folder, form, ui and state come from FormFixture.
class InterchangeTest : public FormFixture {
  protected:
    // Tests that need two ROMs pass different seeds, so that copying sprites from one to the other
    // really changes bytes.
    QString makePatternRom(const QString& name, std::uint32_t seed) {
        const QString path = folder.path(name);
        writeFileBytes(path, patternBytes(romSize, seed));
        return path;
    }
    void choosePalette(int preset) { form->RadioGroup1->button(preset)->click(); }
    void chooseCar(int car) { form->RadioGroupGFX->button(car)->click(); }
    void chooseSprite(int sprite) { form->TrackBar1->SetPosition(sprite); }
    // The file name has to be set before the click, because the dialog asks for it while the click
    // is still being handled.
    void press(TButton* button, const QString& fileName) {
        ui.chooseFileNext(fileName);
        button->Click();
    }
    void writePicture(const QString& path, const QImage& picture, const char* format = "BMP") {
        writeFileBytes(path, encoded(picture, format));
    }
    QImage preview() const { return rgbOf(form->PaintBox1->surface().image()); }
    // The preview shows picture enlarged four times, unmirrored.
    std::string previewDifference(const QImage& picture) const {
        // One pixel is read from each enlarged block of 4 x 4, its top left one. For a 48 x 48
        // picture the last one read is at 4 * 47 = 188 in both directions.
        const QImage shown = preview();
        const QImage sprite = rgbOf(picture);
        for (int y = 0; y < sprite.height(); ++y)
            for (int x = 0; x < sprite.width(); ++x)
                if (shown.pixel(4 * x, 4 * y) != sprite.pixel(x, y))
                    return "first difference at " + std::to_string(x) + "," + std::to_string(y);
        return "";
    }
    // Hidden files are listed too, so that a temporary file with a leading dot would also be
    // noticed when two listings are compared.
    QSet<QString> filesInFolder() const {
        const QStringList names = QDir(folder.path(".")).entryList(QDir::Files | QDir::Hidden);
        return QSet<QString>(names.begin(), names.end());
    }
};

// ---------------------------------------------------------------------------------------------------------
// Saving sprites and sheets

TEST_F(InterchangeTest, SavedSpriteIsTheCurrentSpriteUnenlargedIn24Bits) {
    const QString rom = makeRom();
    browseRom(rom);
    chooseCar(3);
    chooseSprite(5);
    const QByteArray romBefore = readFileBytes(rom);
    const QImage shown = preview();
    // Opening the ROM leaves its own dialog in the record. Clearing it here lets the counts below
    // speak for the save alone.
    ui.clearRecord();

    const QString path = folder.path("sprite.bmp");
    press(form->ButtonSaveImage, path);

    EXPECT_TRUE(ui.errors().isEmpty()) << ui.errors().join('\n').toStdString();
    EXPECT_TRUE(ui.messages().isEmpty());
    // Fatal, because the next two lines read the first entry.
    ASSERT_EQ(ui.fileDialogs().size(), 1u);
    EXPECT_EQ(ui.fileDialogs()[0].kind, FileDialogRequest::Save);
    EXPECT_EQ(ui.fileDialogs()[0].filter, QStringLiteral("Bitmaps (*.bmp)|*.bmp"));
    const QByteArray file = readFileBytes(path);
    // Fatal, because the bit count is read from a fixed place in the header, which a short or
    // empty file would not have.
    ASSERT_TRUE(file.startsWith("BM"));
    EXPECT_EQ(bmpBitCount(file), 24);
    const QImage saved(path);
    ASSERT_EQ(saved.size(), QSize(48, 48));
    EXPECT_EQ(previewDifference(saved), "");
    EXPECT_EQ(preview(), shown); // nothing redrawn, nothing changed
    EXPECT_EQ(state->spriteIndex, 5);
    EXPECT_EQ(readFileBytes(rom), romBefore);
}

// Every cell of the sheet is the sprite "Save Image" gives for that position, and afterwards the window
// shows the sprite it showed before.
TEST_F(InterchangeTest, SheetHoldsEachSpriteInItsCellAndTheShownSpriteComesBack) {
    const QString rom = makeRom();
    browseRom(rom);
    chooseCar(1);
    // The 45 sprites are saved one at a time first. They serve as the expectation for the sheet,
    // so the two buttons are checked against each other.
    std::vector<QImage> sprites;
    for (int i = 0; i < spritesPerCar; ++i) {
        chooseSprite(i);
        const QString path = folder.path(QStringLiteral("sprite%1.bmp").arg(i));
        press(form->ButtonSaveImage, path);
        sprites.emplace_back(path);
    }
    chooseSprite(17);
    const QImage shown = preview();
    // A copy of the palette indices, taken as well as the preview. The indices show that the work
    // image itself holds sprite 17 again, not only that the right picture is on show.
    const std::vector<std::int32_t> shownIndices = state->workImage.pixels;
    form->PaintBox1->Canvas().Fill(0x00FF00); // scribbled over: only a refresh brings the sprite back
    ui.clearRecord();

    const QString sheetPath = folder.path("sheet.bmp");
    press(form->ButtonSaveAllImages, sheetPath);

    EXPECT_TRUE(ui.errors().isEmpty()) << ui.errors().join('\n').toStdString();
    EXPECT_EQ(bmpBitCount(readFileBytes(sheetPath)), 24);
    const QImage sheet(sheetPath);
    ASSERT_EQ(sheet.size(), QSize(432, 240));
    for (int i = 0; i < spritesPerCar; ++i) {
        SCOPED_TRACE(i);
        // Cells run left to right and then down: sprite 17 is in column 17 % 9 = 8 and row 17 / 9
        // = 1, so its corner is at (384, 48).
        EXPECT_EQ(pictureDifference(sheet.copy(48 * (i % 9), 48 * (i / 9), 48, 48), sprites[i]), "");
    }
    // The last cell and the first of the second row are checked again with coordinates written
    // out, so that a slip in the formula above cannot hide a wrong layout.
    EXPECT_EQ(pictureDifference(sheet.copy(384, 192, 48, 48), sprites[44]), "");
    EXPECT_EQ(pictureDifference(sheet.copy(0, 48, 48, 48), sprites[9]), "");
    EXPECT_EQ(state->spriteIndex, 17);
    EXPECT_EQ(form->TrackBar1->Position(), 17);
    EXPECT_EQ(state->workImage.pixels, shownIndices);
    EXPECT_EQ(preview(), shown);
}

TEST_F(InterchangeTest, SheetThatCannotBeWrittenStillBringsBackTheShownSprite) {
    const QString rom = makeRom();
    browseRom(rom);
    chooseSprite(17);
    const QImage shown = preview();
    const std::vector<std::int32_t> shownIndices = state->workImage.pixels;
    // The scribble makes the final comparison meaningful: had the failed save skipped the refresh,
    // the preview would still be plain green.
    form->PaintBox1->Canvas().Fill(0x00FF00);
    ui.clearRecord();

    // The folder in this path does not exist, so the file cannot be created, whoever runs the
    // test.
    const QString path = folder.path("no such folder/sheet.bmp");
    press(form->ButtonSaveAllImages, path);

    ASSERT_EQ(ui.errors().size(), 1);
    EXPECT_TRUE(ui.errors()[0].contains(path)) << ui.errors()[0].toStdString();
    EXPECT_TRUE(ui.messages().isEmpty());
    EXPECT_FALSE(fileExists(path));
    EXPECT_EQ(state->spriteIndex, 17);
    EXPECT_EQ(state->workImage.pixels, shownIndices);
    EXPECT_EQ(preview(), shown);
}

// A save that fails leaves the file it would have replaced as it was, with no half-written file beside it;
// a save that works replaces a larger old file completely.
TEST_F(InterchangeTest, SavingOverAFileReplacesItOnlyWithACompletePicture) {
    const QString rom = makeRom();
    browseRom(rom);
    struct Save {
        const char* name;
        TButton* button;
        QSize size;
    };
    const std::vector<Save> saves = {{"Save Image", form->ButtonSaveImage, {48, 48}},
                                     {"Save All Images", form->ButtonSaveAllImages, {432, 240}},
                                     {"Save Palette", form->Button10, {16, 1}}};
    const QString target = folder.path("picture.bmp");
    // The largest picture is the sheet with 54 + 432 * 240 * 3 = 311094 bytes. The old content
    // must stay longer than that, or the check for a left-over tail would prove nothing.
    const QByteArray old = patternBytes(400000, 5); // larger than any of the pictures
    for (const Save& save : saves) {
        SCOPED_TRACE(save.name);
        writeFileBytes(target, old);
        // Listed once the target exists, so a later listing differs only if a save left something
        // behind or removed something.
        const QSet<QString> files = filesInFolder();
        ui.clearRecord();
        {
            // The inner block ends the limit before the folder is examined and before the second
            // save, which has to succeed.
            FileSizeLimit limit(32); // not even a header fits
            press(save.button, target);
        }
        EXPECT_EQ(ui.errors().size(), 1);
        EXPECT_EQ(readFileBytes(target), old);
        EXPECT_EQ(filesInFolder(), files);

        ui.clearRecord();
        press(save.button, target);
        EXPECT_TRUE(ui.errors().isEmpty()) << ui.errors().join('\n').toStdString();
        const QByteArray file = readFileBytes(target);
        ASSERT_TRUE(file.startsWith("BM"));
        // The size the header declares must be the size on disk. A sheet written over the old file
        // without shortening it would declare 311094 bytes and occupy 400000.
        EXPECT_EQ(qFromLittleEndian<quint32>(file.constData() + 2), quint32(file.size())); // no old tail
        EXPECT_EQ(QImage(target).size(), save.size);
        EXPECT_EQ(filesInFolder(), files);
    }
}

// Without a ROM the sprite buttons do nothing at all; with one, cancelling their dialog does nothing.
TEST_F(InterchangeTest, SpriteButtonsNeedARomAndACompletedDialog) {
    const std::vector<std::pair<const char*, TButton*>> buttons = {
        {"Save Image", form->ButtonSaveImage},
        {"Save All Images", form->ButtonSaveAllImages},
        {"Open Image", form->Button8},
        {"Open All Images", form->Button9}};
    for (const auto& [name, button] : buttons) {
        SCOPED_TRACE(name);
        // No answer is prepared for a file dialog here, because without a ROM none may appear. The
        // empty record below covers dialogs as well as messages.
        button->Click();
        EXPECT_TRUE(ui.shown.empty());
    }

    const QString rom = makeRom();
    browseRom(rom);
    chooseSprite(4);
    const QByteArray romBefore = readFileBytes(rom);
    // Compared after each cancelled dialog, so a file created before the user has chosen a name
    // would be noticed.
    const QSet<QString> files = filesInFolder();
    for (const auto& [name, button] : buttons) {
        SCOPED_TRACE(name);
        ui.clearRecord();
        ui.cancelFileNext();
        button->Click();
        EXPECT_EQ(ui.fileDialogs().size(), 1u);
        EXPECT_EQ(ui.shown.size(), 1u); // the dialog and nothing else
        EXPECT_EQ(readFileBytes(rom), romBefore);
        EXPECT_EQ(filesInFolder(), files);
        EXPECT_EQ(state->spriteIndex, 4);
        EXPECT_FALSE(state->undoAvailable);
    }
}

// ---------------------------------------------------------------------------------------------------------
// Saved pictures read back into the ROM

struct RoundTripCase {
    std::string name;
    bool sheet;
    Storage storage;
};

// GoogleTest calls this to print the parameter in its reports. Without it the struct would appear
// as raw bytes.
void PrintTo(const RoundTripCase& c, std::ostream* os) {
    *os << c.name;
}

class RoundTripTest : public InterchangeTest, public ::testing::WithParamInterface<RoundTripCase> {};

// The sprites of one ROM, saved under a palette of 16 distinct colours and opened into another ROM, arrive
// there byte for byte; only the current sprite (or the car's block) changes; Undo puts the block back.
TEST_P(RoundTripTest, WritesBackTheSavedSpritesAndNothingElse) {
    const RoundTripCase& c = GetParam();
    const QString source = makePatternRom("source.bin", 21);
    const QString target = makePatternRom("target.bin", 22);
    // The palette needs 16 distinct colours here. Where a colour is repeated, the import picks its
    // lowest index and the bytes would not come back unchanged, as the test on repeated colours
    // shows.
    choosePalette(customPreset);
    // Car and sprite are chosen once, before either ROM is opened. The expected bytes below rely
    // on the choice still standing after the second ROM is opened.
    chooseCar(2);
    chooseSprite(7);
    browseRom(source);
    const QString saved = folder.path("saved.bmp");
    press(c.sheet ? form->ButtonSaveAllImages : form->ButtonSaveImage, saved);
    ASSERT_TRUE(ui.errors().isEmpty()) << ui.errors().join('\n').toStdString();
    const QString picture = storedAs(saved, c.storage, folder);

    browseRom(target);
    const QByteArray before = readFileBytes(target);
    // Drops what saving and opening the ROMs recorded, so that exactly one message is expected
    // from the import.
    ui.clearRecord();
    press(c.sheet ? form->Button9 : form->Button8, picture);

    EXPECT_EQ(ui.messages(), QStringList{done});
    EXPECT_TRUE(ui.errors().isEmpty()) << ui.errors().join('\n').toStdString();
    // Starts as the whole target ROM, so bytes outside the replaced range are checked too. At two
    // pixels a byte a sprite takes 48 * 48 / 2 = 1152 bytes, and sprite 7 begins 7 * 1152 = 8064
    // bytes into the block.
    QByteArray expected = before;
    const QByteArray sourceBlock = romBlock(source, 2);
    if (c.sheet)
        expected.replace(blockAt(2), carBlockSize, sourceBlock);
    else
        expected.replace(blockAt(2) + 8064, 1152, sourceBlock.mid(8064, 1152)); // sprite 7: bytes 8064..9215
    // Guards the test itself: if source and target held the same sprites, an import that did
    // nothing would pass.
    ASSERT_NE(expected, before);
    // Comparing through firstDifference reports one offset on failure, where comparing the arrays
    // directly would print megabytes.
    EXPECT_EQ(firstDifference(readFileBytes(target), expected), -1);
    EXPECT_TRUE(state->undoAvailable);
    const QImage opened(picture); // the preview shows sprite 7 as imported
    // In a sheet, sprite 7 is the eighth cell of the top row, with its corner at (336, 0). A
    // single sprite is compared as it is.
    EXPECT_EQ(previewDifference(c.sheet ? opened.copy(48 * 7, 0, 48, 48) : opened), "");

    ui.clearRecord();
    // Button4 is Undo. It must restore the bytes from just before the import, which is why before
    // was read after the target was opened.
    form->Button4->Click();
    EXPECT_EQ(ui.messages(), QStringList{done});
    EXPECT_EQ(firstDifference(readFileBytes(target), before), -1);
}

namespace {

std::vector<RoundTripCase> roundTripCases() {
    const std::vector<std::pair<std::string, Storage>> storages = {{"AsSaved", Storage::AsSaved},
                                                                   {"Bmp4Bit", Storage::Bmp4},
                                                                   {"Bmp8Bit", Storage::Bmp8},
                                                                   {"Bmp32Bit", Storage::Bmp32},
                                                                   {"Png", Storage::Png}};
    std::vector<RoundTripCase> cases;
    // Pairs both kinds of picture with the five ways of storing them, which gives ten cases. The
    // joined names, such as SheetBmp4Bit, must stay unique and free of punctuation because they
    // become test names.
    for (bool sheet : {false, true})
        for (const auto& [name, storage] : storages)
            cases.push_back({(sheet ? "Sheet" : "Sprite") + name, sheet, storage});
    return cases;
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Storages, RoundTripTest, ::testing::ValuesIn(roundTripCases()),
                         [](const ::testing::TestParamInfo<RoundTripCase>& info) { return info.param.name; });

// Preset 0 holds some colours more than once (the grey {2,2,2} at 1, 4 and 13, for one): each comes back as
// the lowest position that holds it.
TEST_F(InterchangeTest, RepeatedPaletteColoursComeBackAsTheirLowestIndex) {
    // Maps each index of preset 0 to the lowest index with the same colour: 4 and 13 become 1, 5
    // becomes 2, 7 to 10 become 6, and 14 becomes 3. It has to follow the preset if that changes.
    const int lowest[16] = {0, 1, 2, 3, 1, 2, 6, 6, 6, 6, 6, 11, 12, 1, 3, 15};
    const QString source = makePatternRom("source.bin", 31);
    const QString target = makePatternRom("target.bin", 32);
    choosePalette(0);
    chooseSprite(7);
    browseRom(source);
    const QString saved = folder.path("saved.bmp");
    press(form->ButtonSaveImage, saved);
    browseRom(target);
    const QByteArray before = readFileBytes(target);
    press(form->Button8, saved);

    const QByteArray sent = romBlock(source, 0).mid(8064, 1152);
    int repeatedGreys = 0; // pixels of the grey at 4 and 13
    // Each byte holds two pixels, the left one in the high half. The cast matters: where char is
    // signed, a byte of 0x80 or more would shift to a negative number.
    for (char byte : sent)
        for (int nibble : {static_cast<std::uint8_t>(byte) >> 4, byte & 15})
            repeatedGreys += nibble == 4 || nibble == 13 ? 1 : 0;
    // The pattern has to contain such pixels, or the rule about repeated colours would go
    // untested. A new seed may need checking for this.
    ASSERT_GT(repeatedGreys, 0);
    QByteArray expected = sent;
    for (char& byte : expected) {
        const auto b = static_cast<std::uint8_t>(byte);
        // Both halves go through the table: 0x4D becomes 0x11 and 0x7E becomes 0x63.
        byte = static_cast<char>(lowest[b >> 4] << 4 | lowest[b & 15]);
    }
    const QByteArray after = readFileBytes(target);
    EXPECT_EQ(firstDifference(after.mid(blockAt(0) + 8064, 1152), expected), -1);
    // The ROM before the sprite and the ROM after it must be untouched. The sprite ends at 8064 +
    // 1152 = 9216 within the block.
    EXPECT_EQ(firstDifference(after.left(blockAt(0) + 8064), before.left(blockAt(0) + 8064)), -1);
    EXPECT_EQ(firstDifference(after.mid(blockAt(0) + 9216), before.mid(blockAt(0) + 9216)), -1);
}

// Pictures of one colour: the colour is snapped to the Mega Drive grid and then looked up exactly.
struct SolidColourCase {
    const char* name;
    int preset;
    QRgb colour;
    // The palette index expected in every pixel, from 0 to 15. It is 0 for magenta and also for a
    // colour that the palette does not have after snapping.
    int index;
};

void PrintTo(const SolidColourCase& c, std::ostream* os) {
    *os << c.name;
}

class SolidColourTest : public InterchangeTest, public ::testing::WithParamInterface<SolidColourCase> {};

TEST_P(SolidColourTest, EverySpritePixelGetsTheColoursIndex) {
    const SolidColourCase& c = GetParam();
    const QString rom = makeRom();
    browseRom(rom);
    choosePalette(c.preset);
    chooseSprite(3);
    const QByteArray before = readFileBytes(rom);
    const QString path = folder.path("solid.bmp");
    writePicture(path, solidPicture(48, 48, c.colour));

    press(form->Button8, path);

    EXPECT_EQ(ui.messages(), QStringList{done});
    QByteArray expected = before;
    // Multiplying by 0x11 puts the index into both halves of the byte: 12 gives 0xCC, two pixels
    // of colour 12. Sprite 3 starts 3 * 1152 = 3456 bytes into the block.
    expected.replace(blockAt(0) + 3 * 1152, 1152, QByteArray(1152, static_cast<char>(c.index * 0x11)));
    EXPECT_EQ(firstDifference(readFileBytes(rom), expected), -1);
}

INSTANTIATE_TEST_SUITE_P(
    Colours, SolidColourTest,
    ::testing::Values(SolidColourCase{"MagentaUnderBlack", 0, magenta, 0},
                      SolidColourCase{"MagentaUnderBlue", 1, magenta, 0},
                      SolidColourCase{"MagentaUnderRed", 2, magenta, 0},
                      SolidColourCase{"MagentaUnderGreen", 3, magenta, 0},
                      SolidColourCase{"MagentaUnderYellow", 4, magenta, 0},
                      SolidColourCase{"GreyNotInThePaletteGivesZero", 0, qRgb(130, 140, 150), 0},
                      SolidColourCase{"OffGridGreySnapsOntoColourOne", 0, qRgb(80, 70, 75), 1},
                      SolidColourCase{"OffGridGreySnapsOntoColourTwelve", 0, qRgb(200, 190, 170), 12},
                      SolidColourCase{"PureBlueMissingFromBlackGivesZero", 0, qRgb(0, 0, 255), 0}),
    [](const ::testing::TestParamInfo<SolidColourCase>& info) { return std::string(info.param.name); });

// An import whose write into the ROM fails says so, leaves the ROM as it was, shows the ROM's sprite again
// and keeps the undo copy of the import before it.
TEST_F(InterchangeTest, FailedWriteKeepsTheRomAndTheEarlierUndoCopy) {
    const QString rom = makeRom();
    browseRom(rom);
    const QByteArray original = readFileBytes(rom);
    const QString magentaSprite = folder.path("magenta.bmp");
    writePicture(magentaSprite, solidPicture(48, 48, magenta));
    // This import succeeds and leaves an undo copy of the original ROM, the copy that the failed
    // imports below must not replace.
    press(form->Button8, magentaSprite);
    ASSERT_EQ(ui.messages(), QStringList{done});
    const QByteArray afterFirst = readFileBytes(rom);

    const QString whiteSprite = folder.path("white.bmp");
    writePicture(whiteSprite, solidPicture(48, 48, qRgb(255, 255, 255)));
    const QString whiteSheet = folder.path("whitesheet.bmp");
    writePicture(whiteSheet, solidPicture(432, 240, qRgb(255, 255, 255)));
    const std::vector<std::pair<TButton*, QString>> imports = {{form->Button8, whiteSprite},
                                                               {form->Button9, whiteSheet}};
    for (const auto& [button, picture] : imports) {
        SCOPED_TRACE(picture.toStdString());
        // Taken afresh for each import, as the preview has to return to what the ROM holds and not
        // stay on the picture that could not be written.
        const QImage shown = preview();
        ui.clearRecord();
        {
            FileSizeLimit limit(blockAt(0)); // no write reaches the car's block
            press(button, picture);
        }
        // A failed write into the ROM is reported as an ordinary message, whereas a picture that
        // cannot be read ends in the error box.
        EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("Error!")});
        EXPECT_EQ(firstDifference(readFileBytes(rom), afterFirst), -1);
        EXPECT_TRUE(state->undoAvailable);
        EXPECT_EQ(preview(), shown);
    }

    ui.clearRecord();
    // One Undo must lead back to the ROM before the magenta import. Had a failed import replaced
    // the undo copy, the result would be afterFirst instead.
    form->Button4->Click();
    EXPECT_EQ(ui.messages(), QStringList{done});
    EXPECT_EQ(firstDifference(readFileBytes(rom), original), -1);
}

// ---------------------------------------------------------------------------------------------------------
// Pictures that are refused

struct RefusedCase {
    const char* name;
    bool sheetButton;
    // Called with the path that is opened afterwards. The MissingFile case writes nothing, so the
    // dialog then returns a name without a file.
    std::function<void(const QString& path)> make; // writes the file to open (or not)
    QString message;                               // the size message, or empty for the error box
};

void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.name;
}

class RefusedPictureTest : public InterchangeTest, public ::testing::WithParamInterface<RefusedCase> {};

// Neither the ROM nor the undo copy from the import before changes.
TEST_P(RefusedPictureTest, ChangesNothing) {
    const RefusedCase& c = GetParam();
    const QString rom = makeRom();
    browseRom(rom);
    const QByteArray original = readFileBytes(rom);
    const QString magentaSprite = folder.path("magenta.bmp");
    writePicture(magentaSprite, solidPicture(48, 48, magenta));
    press(form->Button8, magentaSprite); // an import that works, so that there is an undo copy to lose
    ASSERT_EQ(ui.messages(), QStringList{done});
    const QByteArray afterImport = readFileBytes(rom);
    // The first import must have changed the ROM. Otherwise the Undo at the end would find the
    // original bytes even if it did nothing.
    ASSERT_NE(afterImport, original);

    // The name ends in .bmp for every case, also for the one that writes PNG data into it.
    const QString path = folder.path("refused.bmp");
    c.make(path);
    ui.clearRecord();
    press(c.sheetButton ? form->Button9 : form->Button8, path);

    // An empty message means the file cannot be read as a picture. The other cases read well and
    // are turned away only because of their size.
    if (c.message.isEmpty()) {
        ASSERT_EQ(ui.errors().size(), 1);
        EXPECT_TRUE(ui.errors()[0].contains(QStringLiteral("not a valid picture")))
            << ui.errors()[0].toStdString();
        EXPECT_TRUE(ui.messages().isEmpty());
    } else {
        EXPECT_EQ(ui.messages(), QStringList{c.message});
        EXPECT_TRUE(ui.errors().isEmpty()) << ui.errors().join('\n').toStdString();
    }
    EXPECT_EQ(firstDifference(readFileBytes(rom), afterImport), -1);
    EXPECT_TRUE(state->undoAvailable);

    ui.clearRecord();
    // Undo still has to take back the magenta import, which shows that the refused picture left
    // the undo copy alone and not just the flag.
    form->Button4->Click();
    EXPECT_EQ(ui.messages(), QStringList{done});
    EXPECT_EQ(firstDifference(readFileBytes(rom), original), -1);
}

namespace {

void writeSolid(const QString& path, int width, int height, const char* format = "BMP") {
    writeFileBytes(path, encoded(solidPicture(width, height, magenta), format));
}

// A 48 x 48 BMP cut short by bytes.
QByteArray cutSprite(int bytes) {
    // A row takes 48 * 3 = 144 bytes, so cutting 200 removes one row and 56 bytes of another. The
    // rows are stored bottom-up, so these are the top rows of the picture.
    return encoded(solidPicture(48, 48, qRgb(0, 255, 0)), "BMP").chopped(bytes);
}

} // namespace

INSTANTIATE_TEST_SUITE_P(
    Pictures, RefusedPictureTest,
    ::testing::Values(
        RefusedCase{"SpriteOneRowShort", false, [](const QString& p) { writeSolid(p, 48, 47); },
                    spriteSizeMessage},
        RefusedCase{"SpriteOneColumnWide", false, [](const QString& p) { writeSolid(p, 49, 48); },
                    spriteSizeMessage},
        RefusedCase{"SheetToOpenImage", false, [](const QString& p) { writeSolid(p, 432, 240); },
                    spriteSizeMessage},
        RefusedCase{"SheetOneRowLong", true, [](const QString& p) { writeSolid(p, 432, 241); },
                    sheetSizeMessage},
        RefusedCase{"SheetOneColumnShort", true, [](const QString& p) { writeSolid(p, 431, 240); },
                    sheetSizeMessage},
        RefusedCase{"SpriteToOpenAllImages", true, [](const QString& p) { writeSolid(p, 48, 48); },
                    sheetSizeMessage},
        RefusedCase{"MissingFile", false, [](const QString&) {}, {}},
        RefusedCase{"EmptyFile", false, [](const QString& p) { writeFileBytes(p, {}); }, {}},
        RefusedCase{
            "TextFile", false, [](const QString& p) { writeFileBytes(p, "not a picture at all\n"); }, {}},
        RefusedCase{
            "SpriteWithRowsMissing", false, [](const QString& p) { writeFileBytes(p, cutSprite(200)); }, {}},
        RefusedCase{"SheetWithRowsMissing",
                    true,
                    [](const QString& p) {
                        // A sheet row takes 432 * 3 = 1296 bytes, so 5000 bytes are three whole
                        // rows and most of a fourth.
                        writeFileBytes(p, encoded(solidPicture(432, 240, magenta), "BMP").chopped(5000));
                    },
                    {}},
        // The pixel offset points into the headers, so Qt reads the rows from just after them; the file
        // ends 40 bytes before the last row does.
        RefusedCase{"PixelOffsetInsideTheHeaderAndRowsMissing",
                    false,
                    [](const QString& p) {
                        QByteArray file = cutSprite(40);
                        // The field at byte 10 says where the pixels begin. Zero points at the
                        // start of the file header instead of past both headers.
                        putLe32(file, 10, 0);
                        writeFileBytes(p, file);
                    },
                    {}},
        // A 1-bit picture whose palette has one colour while its pixels use two.
        RefusedCase{"PixelsBeyondAOneColourPalette",
                    false,
                    [](const QString& p) {
                        QImage mono(48, 48, QImage::Format_Mono);
                        mono.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
                        mono.fill(0);
                        // Each row starts one pixel further along than the row before and then
                        // steps by two, so the result is a chequerboard and index 1 occurs in
                        // every row.
                        for (int y = 0; y < 48; ++y)
                            for (int x = y % 2; x < 48; x += 2)
                                mono.setPixel(x, y, 1);
                        QByteArray file = encoded(mono, "BMP");
                        // If this fails it leaves only the lambda, and the test goes on without
                        // the file having been written.
                        ASSERT_EQ(bmpBitCount(file), 1);
                        // Byte 46 holds the number of palette entries in use. With 1 there, only
                        // index 0 is covered, and half of the pixels point past the palette.
                        putLe32(file, 46, 1); // colours used
                        writeFileBytes(p, file);
                    },
                    {}},
        RefusedCase{"PngCutShort",
                    false,
                    [](const QString& p) {
                        // The last 12 bytes of a PNG are its end chunk, so cutting 30 also takes
                        // 18 bytes from what comes before it.
                        writeFileBytes(p, encoded(solidPicture(48, 48, magenta), "PNG").chopped(30));
                    },
                    {}}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------------------
// The BMP suite: good, questionable and bad files

namespace {

// Files that Qt reads without an error but only in part: pixels it leaves unset (rows or runs missing,
// run-length jumps, runs leaving their row, a top-down run-length picture, rows read from the wrong place
// behind a short OS/2 palette) or indices beyond the palette.
const QSet<QString> halfReadByQt = {
    "b/shortfile.bmp",  "b/badrle.bmp",      "b/badrlebis.bmp",    "b/badrleter.bmp",  "b/badrle4.bmp",
    "b/badrle4bis.bmp", "b/badrle4ter.bmp",  "b/pal8badindex.bmp", "b/rletopdown.bmp", "q/pal4rlecut.bmp",
    "q/pal8rlecut.bmp", "q/pal4rletrns.bmp", "q/pal8rletrns.bmp",  "q/pal8os2sp.bmp"};

// TEST_PICTURES_DIR must be a string literal supplied by the build, as it is joined with the
// literal next to it at compile time.
const QString bmpSuite = QStringLiteral(TEST_PICTURES_DIR "/bmpsuite/");

// Names keep their folder, as in b/badrle.bmp, so that they can be looked up in halfReadByQt. A
// folder that cannot be found adds no names and raises no error, which is why a separate test
// counts the files.
std::vector<std::string> bmpSuiteFiles() {
    std::vector<std::string> files;
    for (const char* kind : {"g", "q", "b"})
        for (const QString& name : QDir(bmpSuite + kind).entryList({"*.bmp"}, QDir::Files, QDir::Name))
            files.push_back((QString::fromLatin1(kind) + '/' + name).toStdString());
    return files;
}

} // namespace

class BmpSuiteTest : public InterchangeTest, public ::testing::WithParamInterface<std::string> {};

// Each file either reads with the colours Qt gives it, everywhere in the picture, or is refused; whichever
// it is, it never reaches the ROM (none of them is 48 x 48).
TEST_P(BmpSuiteTest, ReadsWithQtsColoursOrIsRefused) {
    const QString name = QString::fromStdString(GetParam());
    const QString path = bmpSuite + name;
    const QImage qt(path);
    // Qt's own failure to read decides most refusals. The list adds the files for which Qt does
    // return a picture, though not a complete one.
    const bool refused = qt.isNull() || halfReadByQt.contains(name);

    TBitmap picture;
    if (refused) {
        EXPECT_THROW(picture.LoadFromFile(path), EInvalidGraphic);
    } else {
        ASSERT_NO_THROW(picture.LoadFromFile(path));
        // The loaded picture is reduced to the Mega Drive colours before the comparison, so the
        // other side is Qt's picture with the same snapping applied.
        reduceBitmapToMd(picture);
        EXPECT_EQ(pictureDifference(picture.image(), snappedOf(qt)), "");
    }

    // "Open Palette": the first 16 pixels, snapped, or nothing at all
    const PaletteColours customBefore = state->customPalette;
    // Opening a palette needs no ROM, and none is open yet. A refused file must leave both the
    // custom colours and the selected preset alone.
    press(form->Button11, path);
    if (refused) {
        EXPECT_EQ(ui.errors().size(), 1);
        EXPECT_EQ(state->customPalette, customBefore);
        EXPECT_EQ(form->RadioGroup1->ItemIndex(), redPreset);
    } else {
        EXPECT_TRUE(ui.errors().isEmpty()) << ui.errors().join('\n').toStdString();
        const QImage expected = snappedOf(qt);
        // Pixels are taken row by row, going on to the next row when the picture is narrower than
        // 16. The lookup needs a picture of at least 16 pixels.
        for (int i = 0; i < paletteSize; ++i)
            EXPECT_EQ(rgbFromTColor(state->customPalette[i]), expected.pixel(i % qt.width(), i / qt.width()))
                << i;
        EXPECT_EQ(form->RadioGroup1->ItemIndex(), customPreset);
    }

    // "Open Image" with a ROM
    ASSERT_NE(qt.size(), QSize(48, 48));
    // The ROM comes in only now, after a check that the picture is not 48 x 48. A readable picture
    // of that size would be imported, and the rest of the test expects a refusal.
    const QString rom = makeRom();
    browseRom(rom);
    const QByteArray before = readFileBytes(rom);
    ui.clearRecord();
    press(form->Button8, path);
    if (refused) {
        EXPECT_EQ(ui.errors().size(), 1);
        EXPECT_TRUE(ui.messages().isEmpty());
    } else {
        EXPECT_EQ(ui.messages(), QStringList{spriteSizeMessage});
    }
    EXPECT_EQ(firstDifference(readFileBytes(rom), before), -1);
    EXPECT_FALSE(state->undoAvailable);
}

INSTANTIATE_TEST_SUITE_P(Files, BmpSuiteTest, ::testing::ValuesIn(bmpSuiteFiles()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             // Test names may hold only letters, digits and underscores, so
                             // b/badrle.bmp becomes b_badrle_bmp. The cast is needed because
                             // isalnum is undefined for negative values other than EOF.
                             std::string name = info.param;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

TEST(BmpSuite, HoldsTheFilesThisTestExpects) {
    const std::vector<std::string> files = bmpSuiteFiles();
    // Without this, a wrong folder would give an empty list and the parameterised tests would not
    // run a single file.
    EXPECT_GT(files.size(), 80u);
    // A misspelt name in the list would match no file and so have no effect. Checking that each
    // one exists brings that to light.
    for (const QString& name : halfReadByQt)
        EXPECT_TRUE(fileExists(bmpSuite + name)) << name.toStdString();
    EXPECT_TRUE(fileExists(bmpSuite + "b/reallybig.bmp"));
}

// ---------------------------------------------------------------------------------------------------------
// Palette pictures

TEST_F(InterchangeTest, PaletteStripRoundTripBringsBackTheStartUpColours) {
    const QString strip = folder.path("palette.bmp");
    press(form->Button10, strip); // right after start-up, no ROM

    EXPECT_TRUE(ui.errors().isEmpty()) << ui.errors().join('\n').toStdString();
    EXPECT_EQ(bmpBitCount(readFileBytes(strip)), 24);
    const QImage saved(strip);
    ASSERT_EQ(saved.size(), QSize(16, 1));
    // Position 0 is saved as magenta, so it is checked by itself and the comparison with the
    // preset begins at 1.
    EXPECT_EQ(rgbOf(saved).pixel(0, 0), magenta);
    for (int i = 1; i < paletteSize; ++i)
        EXPECT_EQ(rgbOf(saved).pixel(i, 0), rgbFromTColor(presetColours[redPreset][i])) << i;

    const QString rom = makeRom();
    browseRom(rom);
    const QImage shownInRed = preview();
    // The other palette has to look different, which the next line makes sure of. Otherwise the
    // preview would match at the end even if opening the strip changed nothing.
    choosePalette(0); // something else on show before the strip is opened
    ASSERT_NE(preview(), shownInRed);
    ui.clearRecord();

    press(form->Button11, strip);

    EXPECT_TRUE(ui.errors().isEmpty()) << ui.errors().join('\n').toStdString();
    for (int i = 0; i < paletteSize; ++i)
        EXPECT_EQ(rgbFromTColor(state->customPalette[i]), rgbOf(saved).pixel(i, 0)) << i;
    EXPECT_EQ(form->RadioGroup1->ItemIndex(), customPreset);
    // Fatal, because the loop below asks for 16 colours by position.
    ASSERT_EQ(state->workImage.imagePalette.colourCount(), paletteSize);
    for (int i = 0; i < paletteSize; ++i)
        EXPECT_EQ(state->workImage.imagePalette.colourAt(i), state->customPalette[i]) << i;
    EXPECT_EQ(preview(), shownInRed);
}

TEST_F(InterchangeTest, SavingThePaletteLeavesTheSpriteOnShow) {
    const QString rom = makeRom();
    browseRom(rom);
    chooseSprite(12);
    const QImage shown = preview();
    const std::vector<std::int32_t> shownIndices = state->workImage.pixels;

    press(form->Button10, folder.path("palette.bmp"));
    EXPECT_EQ(preview(), shown);
    // The preview is compared before and after a repaint. A palette strip left behind in the work
    // image might not show until the sprite is drawn again.
    form->PaintBox1->Repaint();

    EXPECT_EQ(preview(), shown);
    EXPECT_EQ(state->workImage.pixels, shownIndices);
    EXPECT_EQ(state->workImage.width, 48);
    EXPECT_EQ(state->workImage.height, 48);
}

namespace {

// A colour on the Mega Drive grid, a different one for each n below 500, and never black.
QRgb gridColour(int n) {
    // The three base-8 digits of m choose the levels for red, green and blue. Starting at 9 keeps
    // m above 0, whose digits give black, and 499 + 9 = 508 stays below 512, where the digits
    // would start over.
    const int m = n + 9;
    return qRgb(mdLevels[m % 8], mdLevels[m / 8 % 8], mdLevels[m / 64 % 8]);
}

} // namespace

struct PalettePictureCase {
    const char* name;
    QSize size;
    std::function<QRgb(int x, int y)> colour;
    // Must hold 16 colours even when the picture has fewer pixels, with black for the positions
    // that the picture does not reach.
    std::vector<QRgb> expected; // custom colours 0..15
};

void PrintTo(const PalettePictureCase& c, std::ostream* os) {
    *os << c.name;
}

class PalettePictureTest : public InterchangeTest,
                           public ::testing::WithParamInterface<PalettePictureCase> {};

TEST_P(PalettePictureTest, TakesTheFirstSixteenPixelsSnapped) {
    const PalettePictureCase& c = GetParam();
    QImage picture(c.size, QImage::Format_RGB888);
    for (int y = 0; y < c.size.height(); ++y)
        for (int x = 0; x < c.size.width(); ++x)
            picture.setPixel(x, y, c.colour(x, y));
    const QString path = folder.path("palette.bmp");
    writeFileBytes(path, encoded(picture, "BMP"));

    press(form->Button11, path);

    EXPECT_TRUE(ui.errors().isEmpty()) << ui.errors().join('\n').toStdString();
    // Fatal, because the loop indexes the expected colours by palette position.
    ASSERT_EQ(c.expected.size(), std::size_t(paletteSize));
    for (int i = 0; i < paletteSize; ++i)
        EXPECT_EQ(rgbFromTColor(state->customPalette[i]), c.expected[i]) << i;
    EXPECT_EQ(form->RadioGroup1->ItemIndex(), customPreset);
}

namespace {

// The first count entries are grid colours and the rest black: gridColours(8) describes a picture
// of eight pixels, after which positions 8 to 15 come out black.
std::vector<QRgb> gridColours(int count, int total = paletteSize) {
    std::vector<QRgb> colours;
    for (int i = 0; i < total; ++i)
        colours.push_back(i < count ? gridColour(i) : qRgb(0, 0, 0));
    return colours;
}

} // namespace

// The cases cover fewer than 16 pixels, 16 pixels over several rows, and more than are needed. In
// the 4 x 4 picture the pixel at (1, 2) is 4 * 2 + 1 = 9 and so becomes custom colour 9. In the 48
// x 48 one the lower rows use numbers from 101 up, so reading a pixel from there would be noticed.
INSTANTIATE_TEST_SUITE_P(
    Pictures, PalettePictureTest,
    ::testing::Values(PalettePictureCase{"EightByOneRestBlack",
                                         {8, 1},
                                         [](int x, int) { return gridColour(x); },
                                         gridColours(8)},
                      PalettePictureCase{"FourByFourInRasterOrder",
                                         {4, 4},
                                         [](int x, int y) { return gridColour(4 * y + x); },
                                         gridColours(16)},
                      PalettePictureCase{"SpritePictureTopRow",
                                         {48, 48},
                                         [](int x, int y) { return gridColour(y == 0 ? x : 100 + x + y); },
                                         gridColours(16)},
                      PalettePictureCase{"OneByOne",
                                         {1, 1},
                                         [](int, int) { return gridColour(5); },
                                         [] {
                                             std::vector<QRgb> colours(paletteSize, qRgb(0, 0, 0));
                                             colours[0] = gridColour(5);
                                             return colours;
                                         }()},
                      PalettePictureCase{"OffGridColoursAreSnapped",
                                         {16, 1},
                                         [](int x, int) {
                                             return x == 0   ? qRgb(250, 10, 100)
                                                    : x == 1 ? qRgb(130, 140, 150)
                                                             : gridColour(x);
                                         },
                                         [] {
                                             std::vector<QRgb> colours = gridColours(16);
                                             // These results are written as plain numbers rather
                                             // than through snapped, so they also pin down the
                                             // rounding: 250 goes up to 255, 10 down to 0 and 100
                                             // up to 109. Position 0 takes the picture's colour
                                             // like the others and is not turned into magenta.
                                             colours[0] = qRgb(255, 0, 109);
                                             colours[1] = qRgb(146, 146, 146);
                                             return colours;
                                         }()}),
    [](const ::testing::TestParamInfo<PalettePictureCase>& info) { return std::string(info.param.name); });
