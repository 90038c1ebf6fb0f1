// Sprites and sprite sheets as pictures: saved through the chosen palette (24-bit BMP or indexed PNG),
// opened back into the ROM with their colours snapped and matched, and the pictures and failures that must
// leave the ROM, the target file and the undo copy as they were. Expectations come from the ROM's bytes on
// disk and from Qt's own reading of the files written.
#include "EditorFixture.h"
#include "core/model/IndexedImage.h"
#include "core/model/SpriteSheet.h"
#include <QFile>
#include <QtEndian>
#include <functional>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace vortigan;
using Status = Outcome::Status;

namespace {

constexpr QRgb magenta = qRgb(255, 0, 255);

int bmpBitCount(const QByteArray& file) {
    return qFromLittleEndian<quint16>(file.constData() + 28);
}

void putLe32(QByteArray& bytes, int at, quint32 value) {
    qToLittleEndian(value, bytes.data() + at);
}

SpriteIndices spriteIn(const QByteArray& romBytes, int car, int sprite) {
    return decodeSprite(reinterpret_cast<const std::uint8_t*>(romBytes.constData() + spriteAt(car, sprite)));
}

// A car's sprites as the sheet lays them out: sprite i in column i % 9 of row i / 9.
IndexedImage sheetIn(const QByteArray& romBytes, int car) {
    IndexedImage sheet(432, 240);
    for (int i = 0; i < spritesPerCar; ++i)
        sheet.setSprite(48 * (i % 9), 48 * (i / 9), spriteIn(romBytes, car, i));
    return sheet;
}

IndexedImage spritePicture(const SpriteIndices& sprite) {
    IndexedImage picture(spriteSide, spriteSide);
    picture.setSprite(0, 0, sprite);
    return picture;
}

// "" when picture shows indices drawn through palette, else where it first differs.
std::string differenceFrom(const QImage& picture, const IndexedImage& indices, const Palette& palette) {
    if (picture.size() != QSize(indices.width(), indices.height()))
        return "sizes differ";
    for (int y = 0; y < indices.height(); ++y)
        for (int x = 0; x < indices.width(); ++x)
            if ((picture.pixel(x, y) & 0xFFFFFF) != (palette.colour(indices.index(x, y)) & 0xFFFFFF))
                return "first difference at " + std::to_string(x) + "," + std::to_string(y);
    return "";
}

// "" when picture is indexed with palette's 16 colours in order and holds exactly indices.
std::string indexedDifferenceFrom(const QImage& picture, const IndexedImage& indices,
                                  const Palette& palette) {
    if (picture.format() != QImage::Format_Indexed8)
        return "not indexed";
    if (picture.size() != QSize(indices.width(), indices.height()))
        return "sizes differ";
    const QVector<QRgb> expectedTable(palette.colours().begin(), palette.colours().end());
    if (picture.colorTable() != expectedTable)
        return "colour table differs";
    for (int y = 0; y < indices.height(); ++y)
        for (int x = 0; x < indices.width(); ++x)
            if (picture.pixelIndex(x, y) != indices.index(x, y))
                return "first difference at " + std::to_string(x) + "," + std::to_string(y);
    return "";
}

// Qt's BMP writer stores every true-colour picture with 24 bits a pixel; a 32-bit file is put together
// here from Qt's own 32-bit rows (blue, green, red, unused) behind a plain 40-byte info header.
QByteArray bmp32Of(const QImage& picture) {
    const QImage rows = picture.convertToFormat(QImage::Format_RGB32);
    const int rowBytes = rows.width() * 4;
    QByteArray file(54, '\0');
    file[0] = 'B';
    file[1] = 'M';
    putLe32(file, 2, 54 + rowBytes * rows.height());
    putLe32(file, 10, 54);
    putLe32(file, 14, 40);
    putLe32(file, 18, rows.width());
    putLe32(file, 22, rows.height());
    qToLittleEndian<quint16>(1, file.data() + 26);
    qToLittleEndian<quint16>(32, file.data() + 28);
    for (int y = rows.height() - 1; y >= 0; --y)
        file.append(reinterpret_cast<const char*>(rows.constScanLine(y)), rowBytes);
    return file;
}

// How a saved picture is stored again before it is opened, as a paint program might.
enum class Storage { AsSavedBmp, AsSavedPng, Bmp4, Bmp8, Bmp32, RgbPng };

// Stores the picture saved at saved as storage asks and returns the file to open.
QString storedAs(const QString& saved, Storage storage, const TestFolder& folder) {
    const QImage picture(saved);
    EXPECT_FALSE(picture.isNull());
    QImage indexed = picture.convertToFormat(QImage::Format_Indexed8); // exact: at most 16 colours
    const QString path = folder.path(QStringLiteral("stored"));
    switch (storage) {
    case Storage::AsSavedBmp:
    case Storage::AsSavedPng:
        return saved;
    case Storage::Bmp4:
        writeFileBytes(path, encoded(indexed, "BMP")); // up to 16 colours: Qt writes 4 bits a pixel
        EXPECT_EQ(bmpBitCount(readFileBytes(path)), 4);
        return path;
    case Storage::Bmp8:
        indexed.setColorCount(256); // more than 16 colours in the table: Qt writes 8 bits a pixel
        writeFileBytes(path, encoded(indexed, "BMP"));
        EXPECT_EQ(bmpBitCount(readFileBytes(path)), 8);
        return path;
    case Storage::Bmp32:
        writeFileBytes(path, bmp32Of(picture));
        return path;
    case Storage::RgbPng:
        writeFileBytes(path, encoded(picture.convertToFormat(QImage::Format_RGB888), "PNG"));
        return path;
    }
    return {};
}

} // namespace

class PictureOperationsTest : public EditorTest {
  protected:
    QString writePicture(const QString& name, const QImage& picture, const char* format = "BMP") {
        const QString path = folder.path(name);
        writeFileBytes(path, encoded(picture, format));
        return path;
    }
    // An import that works, so that there is an undo copy a later failure must keep.
    void importMagentaSprite() {
        ASSERT_TRUE(hasStatus(
            editor.openSprite(writePicture(QStringLiteral("magenta.bmp"), solidPicture(48, 48, magenta))),
            Status::Done));
        ASSERT_NE(firstDifference(romBytes(), original), -1);
    }
};

// ---------------------------------------------------------------------------------------------------------
// Saving

TEST_F(PictureOperationsTest, SavedSpriteIsTheCurrentSpriteThroughThePaletteIn24BitBmp) {
    editor.chooseCar(3);
    editor.chooseSprite(5);
    for (PalettePreset preset : {PalettePreset::Red, PalettePreset::Custom}) {
        SCOPED_TRACE(int(preset));
        editor.choosePalette(preset);
        const QString path = folder.path(QStringLiteral("sprite.bmp"));
        EXPECT_TRUE(hasStatus(editor.saveSprite(path), Status::Done));
        const QByteArray file = readFileBytes(path);
        ASSERT_TRUE(file.startsWith("BM"));
        EXPECT_EQ(bmpBitCount(file), 24);
        EXPECT_EQ(differenceFrom(QImage(path), spritePicture(spriteIn(original, 3, 5)), editor.palette()),
                  "");
    }
    EXPECT_EQ(editor.sprite(), 5);
    EXPECT_EQ(firstDifference(romBytes(), original), -1);
}

TEST_F(PictureOperationsTest, SavedSheetHoldsEachSpriteInItsCell) {
    editor.chooseCar(1);
    editor.chooseSprite(17);
    const QString path = folder.path(QStringLiteral("sheet.bmp"));
    EXPECT_TRUE(hasStatus(editor.saveSpriteSheet(path), Status::Done));
    EXPECT_EQ(bmpBitCount(readFileBytes(path)), 24);
    EXPECT_EQ(differenceFrom(QImage(path), sheetIn(original, 1), editor.palette()), "");
    EXPECT_EQ(editor.sprite(), 17);
    EXPECT_EQ(firstDifference(romBytes(), original), -1);
}

// The red palette holds some colours more than once: the PNG keeps the indices, not just the colours.
TEST_F(PictureOperationsTest, PngIsIndexedWithThePalettesSixteenColoursInOrder) {
    editor.chooseCar(4);
    editor.chooseSprite(9);
    ASSERT_EQ(editor.palette().indexOf(editor.palette().colour(13)), 4); // a repeated colour
    struct Case {
        const char* name;
        std::function<Outcome(const QString&)> save;
        IndexedImage expected;
    };
    const std::vector<Case> cases = {
        {"sprite.png", [&](const QString& p) { return editor.saveSprite(p); },
         spritePicture(spriteIn(original, 4, 9))},
        {"sheet.PNG", [&](const QString& p) { return editor.saveSpriteSheet(p); }, sheetIn(original, 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder.path(QString::fromLatin1(c.name));
        EXPECT_TRUE(hasStatus(c.save(path), Status::Done));
        EXPECT_TRUE(readFileBytes(path).startsWith("\x89PNG"));
        EXPECT_EQ(indexedDifferenceFrom(QImage(path), c.expected, editor.palette()), "");
    }
}

// Never a blank picture over the user's file when the ROM cannot be read.
TEST_F(PictureOperationsTest, SavesFailWithoutTouchingTheTargetWhenTheRomCannotBeRead) {
    const std::vector<std::pair<const char*, std::function<Outcome(const QString&)>>> saves = {
        {"save sprite", [&](const QString& p) { return editor.saveSprite(p); }},
        {"save sheet", [&](const QString& p) { return editor.saveSpriteSheet(p); }},
    };
    const QByteArray precious = patternBytes(5000, 12);
    QFile::remove(rom);
    for (const auto& [operation, save] : saves)
        for (const QString& name : {QStringLiteral("picture.bmp"), QStringLiteral("picture.png")}) {
            SCOPED_TRACE(operation + (", " + name.toStdString()));
            const QString target = folder.path(name);
            writeFileBytes(target, precious);
            EXPECT_TRUE(hasStatus(save(target), Status::Failed));
            EXPECT_EQ(readFileBytes(target), precious);
        }
    EXPECT_FALSE(fileExists(rom));
}

// A save that cannot be written leaves the file it would have replaced as it was, with nothing left beside
// it; one that works replaces a larger old file completely.
TEST_F(PictureOperationsTest, SavesReplaceTheTargetOnlyWithACompletePicture) {
    struct Case {
        const char* name;
        std::function<Outcome(const QString&)> save;
        QSize size;
    };
    const std::vector<Case> cases = {
        {"sprite", [&](const QString& p) { return editor.saveSprite(p); }, {48, 48}},
        {"sheet", [&](const QString& p) { return editor.saveSpriteSheet(p); }, {432, 240}},
        {"palette", [&](const QString& p) { return editor.savePalette(p); }, {16, 1}},
    };
    const QByteArray old = patternBytes(400000, 5); // larger than any of the pictures
    for (const Case& c : cases)
        for (const QString& name : {QStringLiteral("picture.bmp"), QStringLiteral("picture.png")}) {
            SCOPED_TRACE(c.name + (", " + name.toStdString()));
            const QString target = folder.path(name);
            writeFileBytes(target, old);
            const QStringList files = filesInFolder();
            Outcome outcome;
            if (fileSizeLimitsExist()) {
                {
                    FileSizeLimit limit(32); // not even a header fits
                    outcome = c.save(target);
                }
                EXPECT_TRUE(hasStatus(outcome, Status::Refused));
                EXPECT_TRUE(outcome.reason.contains(target)) << outcome.reason.toStdString();
                EXPECT_EQ(readFileBytes(target), old);
                EXPECT_EQ(filesInFolder(), files);
            }

            EXPECT_TRUE(hasStatus(c.save(target), Status::Done));
            const QByteArray file = readFileBytes(target);
            if (name.endsWith(QLatin1String(".bmp"))) {
                EXPECT_EQ(qFromLittleEndian<quint32>(file.constData() + 2),
                          quint32(file.size())); // no old tail
            }
            EXPECT_EQ(QImage(target).size(), c.size);
            EXPECT_EQ(filesInFolder(), files);

            const QString nowhere = folder.path(QStringLiteral("no such folder/") + name);
            outcome = c.save(nowhere);
            EXPECT_TRUE(hasStatus(outcome, Status::Refused));
            EXPECT_TRUE(outcome.reason.contains(nowhere)) << outcome.reason.toStdString();
            EXPECT_FALSE(fileExists(nowhere));
        }
}

// ---------------------------------------------------------------------------------------------------------
// Saved pictures opened back into the ROM

struct RoundTripCase {
    std::string name;
    bool sheet;
    Storage storage;
};

void PrintTo(const RoundTripCase& c, std::ostream* os) {
    *os << c.name;
}

class RoundTripTest : public PictureOperationsTest, public ::testing::WithParamInterface<RoundTripCase> {};

// The sprites of one ROM, saved under a palette of 16 distinct colours and opened into another ROM, arrive
// there byte for byte; only the current sprite (or the car's block) changes; Undo puts the block back.
TEST_P(RoundTripTest, WritesBackTheSavedSpritesAndNothingElse) {
    const RoundTripCase& c = GetParam();
    const QString source = makeRom(QStringLiteral("source.bin"), 21);
    editor.choosePalette(PalettePreset::Custom);
    editor.chooseCar(2);
    editor.chooseSprite(7);
    ASSERT_TRUE(hasStatus(editor.openRom(source), Status::Done));
    const QString saved = folder.path(c.storage == Storage::AsSavedPng ? QStringLiteral("saved.png")
                                                                       : QStringLiteral("saved.bmp"));
    ASSERT_TRUE(hasStatus(c.sheet ? editor.saveSpriteSheet(saved) : editor.saveSprite(saved), Status::Done));
    const QString picture = storedAs(saved, c.storage, folder);

    ASSERT_TRUE(hasStatus(editor.openRom(rom), Status::Done));
    const Outcome outcome = c.sheet ? editor.openSpriteSheet(picture) : editor.openSprite(picture);
    EXPECT_TRUE(hasStatus(outcome, Status::Done));
    EXPECT_EQ(outcome.unmatchedPixels, 0);
    EXPECT_TRUE(outcome.unmatchedColours.empty());
    const QByteArray sourceBytes = readFileBytes(source);
    const QByteArray expected =
        c.sheet ? withBytes(original, blockAt(2), sourceBytes.mid(blockAt(2), carBlockSize))
                : withBytes(original, spriteAt(2, 7), sourceBytes.mid(spriteAt(2, 7), spriteBytes));
    ASSERT_NE(firstDifference(expected, original), -1);
    EXPECT_EQ(firstDifference(romBytes(), expected), -1);

    EXPECT_TRUE(hasStatus(editor.undoImport(), Status::Done));
    EXPECT_EQ(firstDifference(romBytes(), original), -1);
}

namespace {

std::vector<RoundTripCase> roundTripCases() {
    const std::vector<std::pair<std::string, Storage>> storages = {
        {"AsSavedBmp", Storage::AsSavedBmp}, {"AsSavedPng", Storage::AsSavedPng},
        {"Bmp4Bit", Storage::Bmp4},          {"Bmp8Bit", Storage::Bmp8},
        {"Bmp32Bit", Storage::Bmp32},        {"RgbPng", Storage::RgbPng}};
    std::vector<RoundTripCase> cases;
    for (bool sheet : {false, true})
        for (const auto& [name, storage] : storages)
            cases.push_back({(sheet ? "Sheet" : "Sprite") + name, sheet, storage});
    return cases;
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Storages, RoundTripTest, ::testing::ValuesIn(roundTripCases()),
                         [](const ::testing::TestParamInfo<RoundTripCase>& info) { return info.param.name; });

// The black palette holds some colours more than once (its grey at 1, 4 and 13, for one). A picture of
// another ROM's sprite comes back with the index this ROM holds at each pixel where that index has the
// pixel's colour; elsewhere with the lowest index holding it, and the outcome says how many pixels that was.
TEST_F(PictureOperationsTest, RepeatedPaletteColoursKeepTheRomsIndexWhereItHasTheColourElseTheLowest) {
    const int lowest[16] = {0, 1, 2, 3, 1, 2, 6, 6, 6, 6, 6, 11, 12, 1, 3, 15};
    const QString source = makeRom(QStringLiteral("source.bin"), 31);
    editor.choosePalette(PalettePreset::Black);
    editor.chooseSprite(7);
    ASSERT_TRUE(hasStatus(editor.openRom(source), Status::Done));
    const QString saved = folder.path(QStringLiteral("saved.bmp"));
    ASSERT_TRUE(hasStatus(editor.saveSprite(saved), Status::Done));
    ASSERT_TRUE(hasStatus(editor.openRom(rom), Status::Done));
    const Outcome outcome = editor.openSprite(saved);
    EXPECT_TRUE(hasStatus(outcome, Status::Done));

    QByteArray sent = readFileBytes(source).mid(spriteAt(0, 7), spriteBytes);
    const QByteArray before = original.mid(spriteAt(0, 7), spriteBytes);
    int kept = 0, tookLowest = 0;
    const auto arriving = [&](int index, int inRom) {
        if (lowest[index] == lowest[inRom] && index != lowest[index]) {
            ++kept;
            return inRom;
        }
        tookLowest += int(index != lowest[index]);
        return lowest[index] == lowest[inRom] ? inRom : lowest[index];
    };
    for (int i = 0; i < spriteBytes; ++i) {
        const auto b = static_cast<std::uint8_t>(sent[i]), r = static_cast<std::uint8_t>(before[i]);
        sent[i] = static_cast<char>(arriving(b >> 4, r >> 4) << 4 | arriving(b & 15, r & 15));
    }
    ASSERT_GT(kept, 0);
    ASSERT_GT(tookLowest, 0);
    EXPECT_EQ(firstDifference(romBytes(), withBytes(original, spriteAt(0, 7), sent)), -1);
    EXPECT_TRUE(outcome.warning.contains(QStringLiteral("more than one index")))
        << outcome.warning.toStdString();
}

// Every palette the window offers, the built-in ones holding one colour at several indices: a sheet saved and
// stored again by a paint program as plain colours, or indexed with a palette of its own, or with a
// transparent entry put before the palette, opens back into the same ROM without changing a byte; pixels
// painted over land exactly where they were painted.
TEST_F(PictureOperationsTest, UneditedSheetsComeBackByteForByteWithEveryPalette) {
    enum class Kind { Rgb, OwnTable, TransparentFirst };
    for (int p = 0; p < palettePresetCount; ++p) {
        const auto preset = static_cast<PalettePreset>(p);
        for (const Kind kind : {Kind::Rgb, Kind::OwnTable, Kind::TransparentFirst}) {
            SCOPED_TRACE(testing::Message() << "palette " << p << ", kind " << int(kind));
            editor.choosePalette(preset);
            editor.chooseCar(3);
            const QString saved = folder.path(QStringLiteral("saved.png"));
            ASSERT_TRUE(hasStatus(editor.saveSpriteSheet(saved), Status::Done));
            const QImage picture(saved);
            QImage stored;
            switch (kind) {
            case Kind::Rgb:
                stored = picture.convertToFormat(QImage::Format_RGB888);
                break;
            case Kind::OwnTable: // the colours as Qt finds them, repeated ones once
                stored =
                    picture.convertToFormat(QImage::Format_RGB32).convertToFormat(QImage::Format_Indexed8);
                break;
            case Kind::TransparentFirst: {
                QVector<QRgb> table{qRgba(0, 0, 0, 0)};
                table += picture.colorTable();
                stored = QImage(picture.size(), QImage::Format_Indexed8);
                stored.setColorTable(table);
                for (int y = 0; y < picture.height(); ++y)
                    for (int x = 0; x < picture.width(); ++x)
                        stored.setPixel(x, y, uint(picture.pixelIndex(x, y) + 1));
                break;
            }
            }
            const QString path = writePicture(QStringLiteral("stored.png"), stored, "PNG");
            const Outcome outcome = editor.openSpriteSheet(path);
            ASSERT_TRUE(hasStatus(outcome, Status::Done));
            EXPECT_EQ(firstDifference(romBytes(), original), -1);
            EXPECT_TRUE(outcome.warning.isEmpty()) << outcome.warning.toStdString();
        }
    }

    // An edit in plain colours: one pixel painted in a colour the palette holds once, one in a colour it
    // holds at 6 to 10 where the ROM has another colour. Only those two pixels change.
    editor.choosePalette(PalettePreset::Red);
    editor.chooseCar(3);
    const Palette palette = editor.palette();
    ASSERT_EQ(palette.colour(6), palette.colour(10));
    ASSERT_NE(palette.colour(5), palette.colour(6));
    const QString saved = folder.path(QStringLiteral("saved.bmp"));
    ASSERT_TRUE(hasStatus(editor.saveSpriteSheet(saved), Status::Done));
    QImage painted = QImage(saved).convertToFormat(QImage::Format_RGB32);
    IndexedImage expected = sheetIn(original, 3);
    const auto paint = [&](int x, int y, int index) {
        painted.setPixel(x, y, palette.colour(index));
        expected.setIndex(x, y, std::uint8_t(index));
    };
    paint(5, 5, 5);
    expected.index(200, 100) >= 6 && expected.index(200, 100) <= 10 ? paint(200, 100, 5) : paint(200, 100, 6);
    const Outcome outcome = editor.openSpriteSheet(writePicture(QStringLiteral("painted.bmp"), painted));
    ASSERT_TRUE(hasStatus(outcome, Status::Done));
    const QByteArray after = romBytes();
    EXPECT_EQ(firstDifference(after, withBytes(original, blockAt(3), after.mid(blockAt(3), carBlockSize))),
              -1);
    EXPECT_TRUE(sheetIn(after, 3) == expected);
}

// Pictures of one colour: the colour is snapped to the console's colours and then looked up exactly.
TEST_F(PictureOperationsTest, EveryPixelOfASolidPictureGetsItsColoursIndex) {
    struct Case {
        const char* name;
        PalettePreset preset;
        QRgb colour;
        int index;
        bool matched;
    };
    const std::vector<Case> cases = {
        {"magenta under black", PalettePreset::Black, magenta, 0, true},
        {"magenta under blue", PalettePreset::Blue, magenta, 0, true},
        {"magenta under red", PalettePreset::Red, magenta, 0, true},
        {"magenta under green", PalettePreset::Green, magenta, 0, true},
        {"magenta under yellow", PalettePreset::Yellow, magenta, 0, true},
        {"exact colour under custom", PalettePreset::Custom, qRgb(0x92, 0x92, 0xFF), 13, true},
        {"grey missing from black", PalettePreset::Black, qRgb(130, 140, 150), 0, false},
        {"off-grid grey snaps onto colour 1", PalettePreset::Black, qRgb(80, 70, 75), 1, true},
        {"off-grid grey snaps onto colour 12", PalettePreset::Black, qRgb(200, 190, 170), 12, true},
        {"pure blue missing from black", PalettePreset::Black, qRgb(0, 0, 255), 0, false},
    };
    const QString path = folder.path(QStringLiteral("solid.bmp"));
    editor.chooseSprite(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFileBytes(rom, original);
        editor.choosePalette(c.preset);
        writeFileBytes(path, encoded(solidPicture(48, 48, c.colour), "BMP"));
        const Outcome outcome = editor.openSprite(path);
        EXPECT_TRUE(hasStatus(outcome, Status::Done));
        EXPECT_EQ(outcome.unmatchedPixels, c.matched ? 0 : spritePixels);
        // Where the palette holds the colour more than once, a pixel keeps the ROM's index if it is one of
        // them.
        const Palette palette = editor.palette();
        SpriteIndices expected = spriteIn(original, 0, 3);
        for (std::uint8_t& index : expected)
            if (!c.matched || palette.colour(index) != palette.colour(c.index))
                index = static_cast<std::uint8_t>(c.index);
        std::array<std::uint8_t, spriteBytes> bytes{};
        encodeSprite(expected, bytes.data());
        EXPECT_EQ(
            firstDifference(romBytes(),
                            withBytes(original, spriteAt(0, 3),
                                      QByteArray(reinterpret_cast<const char*>(bytes.data()), spriteBytes))),
            -1);
    }
}

// ---------------------------------------------------------------------------------------------------------
// Colours that match no palette colour

class UnmatchedColoursTest : public PictureOperationsTest {
  protected:
    static constexpr QRgb offGridGrey = qRgb(130, 140, 150); // snaps to 146,146,146
    static constexpr QRgb darkGrey = qRgb(36, 36, 36);
    static constexpr int matchedIndex = 5; // 255,146,0 in the default custom palette

    void SetUp() override {
        EditorTest::SetUp();
        editor.choosePalette(PalettePreset::Custom);
        ASSERT_EQ(editor.palette().indexOf(snapToMd(offGridGrey)), -1);
        ASSERT_EQ(editor.palette().indexOf(darkGrey), -1);
    }
    // A picture in palette colour 5 but for 10 pixels of one colour the palette lacks on the top row and
    // 20 of another on the second, and what the import makes of it.
    void makePicture(QSize size, QString* path, IndexedImage* expected) {
        QImage picture = solidPicture(size.width(), size.height(), editor.palette().colour(matchedIndex));
        *expected = IndexedImage(size.width(), size.height());
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                expected->setIndex(x, y, matchedIndex);
        for (int x = 0; x < 20; ++x) {
            if (x < 10) {
                picture.setPixel(x, 0, offGridGrey);
                expected->setIndex(x, 0, 0);
            }
            picture.setPixel(x, 1, darkGrey);
            expected->setIndex(x, 1, 0);
        }
        *path = writePicture(QStringLiteral("unmatched.bmp"), picture);
    }
    void expectCounted(const Outcome& outcome) {
        EXPECT_EQ(outcome.unmatchedPixels, 30);
        EXPECT_EQ(outcome.unmatchedColours, (std::vector<QRgb>{snapToMd(offGridGrey), darkGrey}));
    }
};

TEST_F(UnmatchedColoursTest, BecomeColourZeroAndAreReported) {
    editor.chooseSprite(6);
    for (bool sheet : {false, true}) {
        SCOPED_TRACE(sheet ? "sheet" : "sprite");
        writeFileBytes(rom, original);
        QString path;
        IndexedImage expected;
        makePicture(sheet ? QSize(432, 240) : QSize(48, 48), &path, &expected);
        const Outcome outcome = sheet ? editor.openSpriteSheet(path) : editor.openSprite(path);
        EXPECT_TRUE(hasStatus(outcome, Status::Done));
        expectCounted(outcome);
        CarBlock block{};
        std::copy_n(original.constData() + blockAt(0), carBlockSize, block.begin());
        if (sheet)
            storeSheetInBlock(expected, block);
        else
            setBlockSprite(block, 6, expected.sprite(0, 0));
        EXPECT_EQ(firstDifference(romBytes(), withBytes(original, blockAt(0), bytesOf(block))), -1);
    }
}

TEST_F(UnmatchedColoursTest, RefusedOnRequestWithNothingWritten) {
    importMagentaSprite();
    const QByteArray afterImport = romBytes();
    for (bool sheet : {false, true}) {
        SCOPED_TRACE(sheet ? "sheet" : "sprite");
        QString path;
        IndexedImage expected;
        makePicture(sheet ? QSize(432, 240) : QSize(48, 48), &path, &expected);
        const Outcome outcome = sheet ? editor.openSpriteSheet(path, UnmatchedColours::Refuse)
                                      : editor.openSprite(path, UnmatchedColours::Refuse);
        EXPECT_TRUE(hasStatus(outcome, Status::Refused));
        expectCounted(outcome);
        EXPECT_TRUE(outcome.reason.contains(path)) << outcome.reason.toStdString();
        EXPECT_TRUE(outcome.reason.contains(describeUnmatchedColours(outcome)))
            << outcome.reason.toStdString();
        EXPECT_EQ(firstDifference(romBytes(), afterImport), -1);
    }
    EXPECT_TRUE(hasStatus(editor.undoImport(), Status::Done)); // still the copy from before the import
    EXPECT_EQ(firstDifference(romBytes(), original), -1);
}

TEST(UnmatchedColoursText, GivesTheCountAndUpToEightColours) {
    struct Case {
        std::int64_t pixels;
        std::vector<QRgb> colours;
        const char* text;
    };
    const std::vector<Case> cases = {
        {1, {qRgb(255, 0, 0)}, "1 pixel matches no palette colour (#FF0000)"},
        {12, {qRgb(255, 0, 0), qRgb(0, 255, 0)}, "12 pixels match no palette colour (#FF0000, #00FF00)"},
        {5, {0x00ABCDEFu}, "5 pixels match no palette colour (#ABCDEF)"}, // alpha plays no part
        {100,
         {0x000001, 0x000002, 0x000003, 0x000004, 0x000005, 0x000006, 0x000007, 0x000008, 0x000009},
         "100 pixels match no palette colour (#000001, #000002, #000003, #000004, #000005, #000006, "
         "#000007, #000008, ...)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Outcome outcome;
        outcome.unmatchedPixels = c.pixels;
        outcome.unmatchedColours = c.colours;
        EXPECT_EQ(describeUnmatchedColours(outcome), QString::fromLatin1(c.text));
    }
}

// ---------------------------------------------------------------------------------------------------------
// Pictures that are refused, and writes that fail

namespace {

// A 48 x 48 BMP cut short by bytes.
QByteArray cutSprite(int bytes) {
    return encoded(solidPicture(48, 48, qRgb(0, 255, 0)), "BMP").chopped(bytes);
}

} // namespace

// Neither the ROM nor the undo copy from the import before changes.
TEST_F(PictureOperationsTest, RefusedPicturesChangeNothing) {
    struct Case {
        const char* name;
        bool sheet;
        std::function<void(const QString& path)> make; // writes the file to open (or not)
        QSize wrongSize;                               // the size a WrongSize outcome reports, or none
    };
    const auto solid = [](QSize size) {
        return [size](const QString& p) {
            writeFileBytes(p, encoded(solidPicture(size.width(), size.height(), magenta), "BMP"));
        };
    };
    const std::vector<Case> cases = {
        {"sprite one row short", false, solid({48, 47}), {48, 47}},
        {"sprite one column wide", false, solid({49, 48}), {49, 48}},
        {"sheet opened as a sprite", false, solid({432, 240}), {432, 240}},
        {"sheet one row long", true, solid({432, 241}), {432, 241}},
        {"sheet one column short", true, solid({431, 240}), {431, 240}},
        {"sprite opened as a sheet", true, solid({48, 48}), {48, 48}},
        {"missing file", false, [](const QString&) {}, {}},
        {"empty file", false, [](const QString& p) { writeFileBytes(p, {}); }, {}},
        {"text file", true, [](const QString& p) { writeFileBytes(p, "not a picture at all\n"); }, {}},
        {"FIFO",
         false,
         [](const QString& p) { makeFifo(p); }, // where there are FIFOs: else a missing file
         {}},
        {"/dev/zero through a link",
         true,
         [](const QString& p) { linkToDevice(p); }, // Windows: no link, a missing file
         {}},
        {"sprite with rows missing", false, [](const QString& p) { writeFileBytes(p, cutSprite(200)); }, {}},
        {"sheet with rows missing",
         true,
         [](const QString& p) {
             writeFileBytes(p, encoded(solidPicture(432, 240, magenta), "BMP").chopped(5000));
         },
         {}},
        // The pixel offset points into the headers, so Qt reads the rows from just after them; the file
        // ends 40 bytes before the last row does.
        {"pixel offset inside the header and rows missing",
         false,
         [](const QString& p) {
             QByteArray file = cutSprite(40);
             putLe32(file, 10, 0);
             writeFileBytes(p, file);
         },
         {}},
        // A 1-bit picture whose palette has one colour while its pixels use two.
        {"pixels beyond a one-colour palette",
         false,
         [](const QString& p) {
             QImage mono(48, 48, QImage::Format_Mono);
             mono.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
             mono.fill(0);
             for (int y = 0; y < 48; ++y)
                 for (int x = y % 2; x < 48; x += 2)
                     mono.setPixel(x, y, 1);
             QByteArray file = encoded(mono, "BMP");
             ASSERT_EQ(bmpBitCount(file), 1);
             putLe32(file, 46, 1); // colours used
             writeFileBytes(p, file);
         },
         {}},
        {"PNG cut short",
         false,
         [](const QString& p) {
             writeFileBytes(p, encoded(solidPicture(48, 48, magenta), "PNG").chopped(30));
         },
         {}},
    };
    importMagentaSprite();
    const QByteArray afterImport = romBytes();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder.path(QStringLiteral("refused.bmp"));
        QFile::remove(path);
        c.make(path);
        const Outcome outcome = c.sheet ? editor.openSpriteSheet(path) : editor.openSprite(path);
        if (c.wrongSize.isValid()) {
            EXPECT_TRUE(hasStatus(outcome, Status::WrongSize));
            EXPECT_EQ(outcome.expectedSize, c.sheet ? QSize(432, 240) : QSize(48, 48));
            EXPECT_EQ(outcome.actualSize, c.wrongSize);
        } else {
            EXPECT_TRUE(hasStatus(outcome, Status::Refused));
            EXPECT_TRUE(outcome.reason.contains(QStringLiteral("not a valid picture")))
                << outcome.reason.toStdString();
        }
        EXPECT_EQ(firstDifference(romBytes(), afterImport), -1);
    }
    EXPECT_TRUE(hasStatus(editor.undoImport(), Status::Done));
    EXPECT_EQ(firstDifference(romBytes(), original), -1);
}

// An import whose write into the ROM fails leaves the ROM as it was and keeps the undo copy of the import
// before it; one whose ROM is gone creates none.
TEST_F(PictureOperationsTest, FailedWriteKeepsTheRomAndTheEarlierUndoCopy) {
    if (!fileSizeLimitsExist())
        SKIP_ON_WINDOWS("no file-size limit to make the write fail");
    importMagentaSprite();
    const QByteArray afterFirst = romBytes();
    const QString whiteSprite =
        writePicture(QStringLiteral("white.bmp"), solidPicture(48, 48, qRgb(255, 255, 255)));
    const QString whiteSheet =
        writePicture(QStringLiteral("whitesheet.bmp"), solidPicture(432, 240, qRgb(255, 255, 255)));
    for (bool sheet : {false, true}) {
        SCOPED_TRACE(sheet ? "sheet" : "sprite");
        Outcome outcome;
        {
            FileSizeLimit limit(blockAt(0)); // no write reaches the car's block
            outcome = sheet ? editor.openSpriteSheet(whiteSheet) : editor.openSprite(whiteSprite);
        }
        EXPECT_TRUE(hasStatus(outcome, Status::Failed));
        EXPECT_EQ(firstDifference(romBytes(), afterFirst), -1);
    }
    EXPECT_TRUE(hasStatus(editor.undoImport(), Status::Done));
    EXPECT_EQ(firstDifference(romBytes(), original), -1);

    QFile::remove(rom);
    EXPECT_TRUE(hasStatus(editor.openSprite(whiteSprite), Status::Failed));
    EXPECT_TRUE(hasStatus(editor.openSpriteSheet(whiteSheet), Status::Failed));
    EXPECT_FALSE(fileExists(rom));
}

// Each picture that is written replaces the undo copy: Undo goes back one step, not to the start.
TEST_F(PictureOperationsTest, EachOpenedPictureTakesANewUndoCopy) {
    importMagentaSprite();
    const QByteArray afterFirst = romBytes();
    editor.chooseSprite(1);
    ASSERT_TRUE(hasStatus(editor.openSprite(writePicture(QStringLiteral("white.bmp"),
                                                         solidPicture(48, 48, qRgb(255, 255, 255)))),
                          Status::Done));
    ASSERT_NE(firstDifference(romBytes(), afterFirst), -1);
    EXPECT_TRUE(hasStatus(editor.undoImport(), Status::Done));
    EXPECT_EQ(firstDifference(romBytes(), afterFirst), -1);
}

// The block is read from the ROM just before the sprite goes into it: what another program changed in the
// same block since the ROM was chosen stays, and is what Undo brings back.
TEST_F(PictureOperationsTest, OpeningASpriteReadsTheBlockFromTheRomJustBefore) {
    const QByteArray newSprite45 = patternBytes(spriteBytes, 45);
    const QByteArray changedElsewhere = withBytes(original, spriteAt(0, 44), newSprite45);
    writeFileBytes(rom, changedElsewhere);

    editor.chooseSprite(0);
    EXPECT_TRUE(hasStatus(
        editor.openSprite(writePicture(QStringLiteral("magenta.bmp"), solidPicture(48, 48, magenta))),
        Status::Done));
    EXPECT_EQ(firstDifference(romBytes(),
                              withBytes(changedElsewhere, spriteAt(0, 0), QByteArray(spriteBytes, '\0'))),
              -1);
    ASSERT_TRUE(editor.undoCopy().has_value());
    EXPECT_EQ(editor.undoCopy()->position, blockAt(0));
    EXPECT_EQ(firstDifference(editor.undoCopy()->bytes, changedElsewhere.mid(blockAt(0), carBlockSize)), -1);
    EXPECT_TRUE(hasStatus(editor.undoImport(), Status::Done));
    EXPECT_EQ(firstDifference(romBytes(), changedElsewhere), -1);
}
