// Palettes as pictures one pixel high and as palette files (GIMP, JASC, Adobe colour tables, the console's
// colour words): saving the chosen palette, and opening a file as the custom palette. Neither needs a ROM,
// so these run on an editor that has none.
#include "EditorFixture.h"
#include "core/model/MdColour.h"
#include "editor/CarSlots.h"
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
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

// A colour on the console's grid, a different one for each n below 500, and never black.
QRgb gridColour(int n) {
    const int m = n + 9;
    return qRgb(mdLevels[m % 8], mdLevels[m / 8 % 8], mdLevels[m / 64 % 8]);
}

// Colours 0..count-1 from the grid, the rest black.
Palette gridPalette(int count) {
    Palette palette;
    for (int i = 0; i < paletteSize; ++i)
        palette.setColour(i, i < count ? gridColour(i) : qRgb(0, 0, 0));
    return palette;
}

} // namespace

class PaletteOperationsTest : public ::testing::Test {
  protected:
    QString writePicture(const QImage& picture, const char* format = "BMP") {
        const QString path = folder.path(QStringLiteral("palette.") + QString::fromLatin1(format).toLower());
        writeFileBytes(path, encoded(picture, format));
        return path;
    }

    TestFolder folder;
    CarEditor editor;
};

// Right after start the red palette is chosen; colour 0 of the colour presets shows as magenta.
TEST_F(PaletteOperationsTest, SavedPaletteIsAStripOfTheChosenPalettesColours) {
    const QString path = folder.path(QStringLiteral("palette.bmp"));
    ASSERT_TRUE(hasStatus(editor.savePalette(path), Status::Done));
    EXPECT_EQ(qFromLittleEndian<quint16>(readFileBytes(path).constData() + 28), 24);
    const QImage red(path);
    ASSERT_EQ(red.size(), QSize(16, 1));
    EXPECT_EQ(red.pixel(0, 0), magenta);
    EXPECT_EQ(red.pixel(1, 0), qRgb(0xDB, 0x24, 0x49));
    EXPECT_EQ(red.pixel(15, 0), qRgb(0xDB, 0x00, 0x00));

    for (int preset = 0; preset < palettePresetCount; ++preset) {
        SCOPED_TRACE(preset);
        editor.choosePalette(PalettePreset(preset));
        const Palette expected = presetPalette(PalettePreset(preset), defaultCustomPalette());
        ASSERT_TRUE(hasStatus(editor.savePalette(path), Status::Done));
        const QImage strip(path);
        ASSERT_EQ(strip.size(), QSize(16, 1));
        for (int i = 0; i < paletteSize; ++i)
            EXPECT_EQ(strip.pixel(i, 0), expected.colour(i)) << i;
    }
}

TEST_F(PaletteOperationsTest, SavedPngPaletteIsIndexedColourByColour) {
    const QString path = folder.path(QStringLiteral("palette.png"));
    ASSERT_TRUE(hasStatus(editor.savePalette(path), Status::Done));
    const QImage strip(path);
    ASSERT_EQ(strip.format(), QImage::Format_Indexed8);
    ASSERT_EQ(strip.size(), QSize(16, 1));
    const Palette palette = editor.palette();
    EXPECT_EQ(strip.colorTable(), QVector<QRgb>(palette.colours().begin(), palette.colours().end()));
    for (int i = 0; i < paletteSize; ++i)
        EXPECT_EQ(strip.pixelIndex(i, 0), i);
}

// A strip saved under one palette and opened under another brings back the first palette's colours, in
// order, as the custom palette, which is then chosen.
TEST_F(PaletteOperationsTest, SavedStripOpensBackAsTheCustomPalette) {
    for (const char* name : {"palette.bmp", "palette.png"}) {
        SCOPED_TRACE(name);
        editor.choosePalette(PalettePreset::Red);
        const Palette red = editor.palette();
        const QString path = folder.path(QString::fromLatin1(name));
        ASSERT_TRUE(hasStatus(editor.savePalette(path), Status::Done));
        editor.choosePalette(PalettePreset::Black);

        EXPECT_TRUE(hasStatus(editor.openPalette(path), Status::Done));
        EXPECT_EQ(editor.paletteChoice(), PalettePreset::Custom);
        EXPECT_EQ(editor.customPalette(), red);
        EXPECT_EQ(editor.palette(), red);
    }
}

// Pixels are taken row by row, snapped to the console's colours; a picture of fewer than 16 leaves the rest
// black.
TEST_F(PaletteOperationsTest, OpenPaletteTakesTheFirstSixteenPixelsSnapped) {
    struct Case {
        const char* name;
        QSize size;
        std::function<QRgb(int x, int y)> colour;
        Palette expected;
    };
    const std::vector<Case> cases = {
        {"eight by one, the rest black", {8, 1}, [](int x, int) { return gridColour(x); }, gridPalette(8)},
        {"four by four in raster order",
         {4, 4},
         [](int x, int y) { return gridColour(4 * y + x); },
         gridPalette(16)},
        {"a sprite picture's top row",
         {48, 48},
         [](int x, int y) { return gridColour(y == 0 ? x : 100 + x + y); },
         gridPalette(16)},
        {"one by one", {1, 1}, [](int, int) { return gridColour(0); }, gridPalette(1)},
        {"off-grid colours snapped",
         {16, 1},
         [](int x, int) {
             return x == 0 ? qRgb(250, 10, 100) : x == 1 ? qRgb(130, 140, 150) : gridColour(x);
         },
         [] {
             Palette palette = gridPalette(16);
             palette.setColour(0, qRgb(255, 0, 109));
             palette.setColour(1, qRgb(146, 146, 146));
             return palette;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        editor.choosePalette(PalettePreset::Red);
        QImage picture(c.size, QImage::Format_RGB888);
        for (int y = 0; y < c.size.height(); ++y)
            for (int x = 0; x < c.size.width(); ++x)
                picture.setPixel(x, y, c.colour(x, y));
        EXPECT_TRUE(hasStatus(editor.openPalette(writePicture(picture)), Status::Done));
        EXPECT_EQ(editor.paletteChoice(), PalettePreset::Custom);
        for (int i = 0; i < paletteSize; ++i)
            EXPECT_EQ(editor.customPalette().colour(i), c.expected.colour(i)) << i;
    }
}

// A PNG of a few kilobytes may describe a picture of hundreds of megabytes; only the rows that hold the
// first 16 pixels are decoded, so it opens even with the reader's allocation limit far below the whole.
TEST_F(PaletteOperationsTest, OpenPaletteDecodesOnlyTheRowsItNeeds) {
    QImage huge(8000, 8000, QImage::Format_Mono);
    huge.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    huge.fill(0);
    Palette expected;
    for (int i = 0; i < paletteSize; ++i) {
        huge.setPixel(i, 0, i % 3 == 0 ? 1 : 0);
        expected.setColour(i, i % 3 == 0 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    }
    huge.setPixel(paletteSize, 0, 1); // the first pixel not taken
    const QString path = writePicture(huge, "PNG");
    ASSERT_LT(QFileInfo(path).size(), 20000);

    const int savedLimit = QImageReader::allocationLimit();
    QImageReader::setAllocationLimit(16); // the whole picture would take 244 MB at 32 bits a pixel
    const Outcome outcome = editor.openPalette(path);
    QImageReader::setAllocationLimit(savedLimit);
    EXPECT_TRUE(hasStatus(outcome, Status::Done));
    EXPECT_EQ(editor.paletteChoice(), PalettePreset::Custom);
    EXPECT_EQ(editor.customPalette(), expected);
}

TEST_F(PaletteOperationsTest, UnreadablePalettePictureChangesNothing) {
    struct Case {
        const char* name;
        std::function<void(const QString& path)> make;
    };
    const std::vector<Case> cases = {
        {"missing file", [](const QString&) {}},
        {"empty file", [](const QString& p) { writeFileBytes(p, {}); }},
        {"text file", [](const QString& p) { writeFileBytes(p, "not a picture at all\n"); }},
        {"BMP cut short",
         [](const QString& p) {
             writeFileBytes(p, encoded(solidPicture(16, 16, magenta), "BMP").chopped(100));
         }},
        // Neither may hang or fill the memory: a FIFO without a writer, and a device that never ends.
        {"FIFO", [](const QString& p) { makeFifo(p); }}, // where there are FIFOs: else a missing file
        {"/dev/zero through a link", [](const QString& p) { linkToDevice(p); }}, // Windows: NUL stands in
        {"folder", [](const QString& p) { ASSERT_TRUE(QDir().mkdir(p)); }},      // last: it stays
    };
    editor.choosePalette(PalettePreset::Green);
    const QString path = folder.path(QStringLiteral("palette.bmp"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path);
        c.make(path);
        const Outcome outcome = editor.openPalette(path);
        EXPECT_TRUE(hasStatus(outcome, Status::Refused));
        EXPECT_TRUE(outcome.reason.contains(path)) << outcome.reason.toStdString();
        EXPECT_EQ(editor.paletteChoice(), PalettePreset::Green);
        EXPECT_EQ(editor.customPalette(), defaultCustomPalette());
    }
}

// ---------------------------------------------------------------------------------------------------------
// Palette files

namespace {

QByteArray bigEndianWords(std::initializer_list<quint16> words) {
    QByteArray bytes;
    for (quint16 word : words) {
        bytes += char(word >> 8);
        bytes += char(word & 0xFF);
    }
    return bytes;
}

// An Adobe colour table of 256 triples, colour i being (i, 255 - i, 3 * i), and, when count is given, the
// four-byte trailer: how many colours are used, and no transparent one.
QByteArray adobeColourTable(std::optional<quint16> count) {
    QByteArray bytes;
    for (int i = 0; i < 256; ++i) {
        bytes += char(i);
        bytes += char(255 - i);
        bytes += char(3 * i);
    }
    if (count)
        bytes += bigEndianWords({*count, 0xFFFF});
    return bytes;
}

// The colours given, the rest black.
Palette paletteOf(std::initializer_list<QRgb> colours) {
    Palette palette = gridPalette(0);
    int i = 0;
    for (QRgb colour : colours)
        palette.setColour(i++, colour);
    return palette;
}

} // namespace

// Each format, chosen by the file's extension in any case, gives back the palette saved in it, under each
// of the seven palettes.
// GIMP lists palettes by the name inside the file: each names its car and palette.
TEST_F(PaletteOperationsTest, GimpPalettesAreNamedAfterTheCarAndThePalette) {
    const QString path = folder.path(QStringLiteral("palette.gpl"));
    editor.chooseCar(1);
    editor.choosePalette(PalettePreset::Red);
    ASSERT_TRUE(hasStatus(editor.savePalette(path), Status::Done));
    EXPECT_TRUE(readFileBytes(path).contains("\nName: " + carSlotCaptions().at(1).toUtf8() + " - red\n"));
    editor.chooseCar(0);
    editor.choosePalette(PalettePreset::Custom);
    ASSERT_TRUE(hasStatus(editor.savePalette(path), Status::Done));
    EXPECT_TRUE(
        readFileBytes(path).contains("\nName: " + carSlotCaptions().at(0).toUtf8() + " - custom colors\n"));
}

TEST_F(PaletteOperationsTest, EachPaletteFileFormatGivesBackThePaletteSavedInIt) {
    struct Format {
        const char* name;
        std::function<bool(const QByteArray&)> looksRight;
    };
    const std::vector<Format> formats = {
        {"palette.gpl", [](const QByteArray& f) { return f.startsWith("GIMP Palette\n"); }},
        {"palette.pal", [](const QByteArray& f) { return f.startsWith("JASC-PAL\r\n0100\r\n16\r\n"); }},
        {"palette.ACT", [](const QByteArray& f) { return f.size() == 772; }},
        {"palette.bin", [](const QByteArray& f) { return f.size() == 32; }},
    };
    for (const Format& format : formats)
        for (int preset = 0; preset < palettePresetCount; ++preset) {
            SCOPED_TRACE(std::string(format.name) + ", palette " + std::to_string(preset));
            editor.choosePalette(PalettePreset(preset));
            const Palette saved = editor.palette();
            const QString path = folder.path(QString::fromLatin1(format.name));
            ASSERT_TRUE(hasStatus(editor.savePalette(path), Status::Done));
            EXPECT_TRUE(format.looksRight(readFileBytes(path)));

            editor.choosePalette(preset == 0 ? PalettePreset::Blue : PalettePreset::Black);
            EXPECT_TRUE(hasStatus(editor.openPalette(path), Status::Done));
            EXPECT_EQ(editor.paletteChoice(), PalettePreset::Custom);
            EXPECT_EQ(editor.customPalette(), saved);
        }
}

// Files as other programs write them: comments, names and other line ends, more colours than 16, a colour
// table with its count, fewer colours than 16. Colours are snapped; missing ones are black.
TEST_F(PaletteOperationsTest, PaletteFilesOfOtherProgramsGiveTheirFirstSixteenColoursSnapped) {
    QByteArray jascOfTwenty = "JASC-PAL\r\n0100\r\n20\r\n";
    for (int i = 0; i < 20; ++i)
        jascOfTwenty += QByteArray::number(i * 12) + " 0 " + QByteArray::number(255 - i * 12) + "\r\n";
    Palette jascExpected;
    for (int i = 0; i < paletteSize; ++i)
        jascExpected.setColour(i, snapToMd(qRgb(i * 12, 0, 255 - i * 12)));
    Palette actExpected, actOfEightExpected;
    for (int i = 0; i < paletteSize; ++i) {
        actExpected.setColour(i, snapToMd(qRgb(i, 255 - i, 3 * i)));
        actOfEightExpected.setColour(i, i < 8 ? actExpected.colour(i) : qRgb(0, 0, 0));
    }

    struct Case {
        const char* name;
        const char* file;
        QByteArray bytes;
        Palette expected;
    };
    const std::vector<Case> cases = {
        {"GIMP palette with comments, names and CRLF line ends", "car.gpl",
         "GIMP Palette\r\nName: Kestrane body\r\nColumns: 4\r\n#\r\n# the body colours\r\n255   0 "
         "255\tBackdrop\r\n"
         " 10  20 250\tWindow blue\r\n\r\n# a grey\r\n146 146 146\tUntitled\r\n",
         paletteOf({qRgb(255, 0, 255), qRgb(0, 36, 255), qRgb(146, 146, 146)})},
        {"JASC palette of twenty colours", "car.pal", jascOfTwenty, jascExpected},
        {"Adobe colour table of 772 bytes saying 8 colours", "car.act", adobeColourTable(8),
         actOfEightExpected},
        {"Adobe colour table of 772 bytes saying 256 colours", "car.act", adobeColourTable(256), actExpected},
        {"Adobe colour table of 768 bytes", "car.act", adobeColourTable(std::nullopt), actExpected},
        {"two colour words", "car.bin", bigEndianWords({0x0E0E, 0x048C}),
         paletteOf({qRgb(255, 0, 255), qRgb(219, 146, 73)})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        editor.choosePalette(PalettePreset::Red);
        const QString path = folder.path(QString::fromLatin1(c.file));
        writeFileBytes(path, c.bytes);
        EXPECT_TRUE(hasStatus(editor.openPalette(path), Status::Done));
        EXPECT_EQ(editor.paletteChoice(), PalettePreset::Custom);
        EXPECT_EQ(editor.customPalette(), c.expected);
    }
}

// A file that is not what its extension says, or is cut short, is refused with its name and the reason, and
// neither the chosen palette nor the custom one changes.
TEST_F(PaletteOperationsTest, DamagedPaletteFilesAreRefusedAndChangeNothing) {
    editor.choosePalette(PalettePreset::Yellow);
    const QString saved = folder.path(QStringLiteral("saved"));
    auto savedAs = [&](const char* extension) {
        EXPECT_TRUE(hasStatus(editor.savePalette(saved + QLatin1String(extension)), Status::Done));
        return readFileBytes(saved + QLatin1String(extension));
    };
    const QByteArray gimp = savedAs(".gpl"), jasc = savedAs(".pal"), act = savedAs(".act"),
                     words = savedAs(".bin");
    struct Case {
        const char* file;
        QByteArray bytes;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"car.gpl", jasc, "not a GIMP palette"},
        {"car.gpl", gimp.left(gimp.size() - 12), "not a GIMP palette: line 20"},
        {"car.pal", gimp, "not a JASC or RIFF palette"},
        {"car.pal", jasc.left(jasc.lastIndexOf('\n', jasc.size() - 2) + 1), "ends after 15"},
        {"car.act", act.left(770), "not an Adobe colour table"},
        {"car.act", QByteArray(), "not an Adobe colour table"},
        {"car.bin", words.left(31), "not a file of colour words"},
        {"car.bin", "GIMP Palette\n", "not a file of colour words"},
        {"car.bin", patternBytes(2 * 1024 * 1024, 3), "car.bin"}, // a ROM, larger than any palette file
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + ": " + c.reason);
        const QString path = folder.path(QString::fromLatin1(c.file));
        writeFileBytes(path, c.bytes);
        const Outcome outcome = editor.openPalette(path);
        EXPECT_TRUE(hasStatus(outcome, Status::Refused));
        EXPECT_TRUE(outcome.reason.contains(path)) << outcome.reason.toStdString();
        EXPECT_TRUE(outcome.reason.contains(QString::fromLatin1(c.reason))) << outcome.reason.toStdString();
        EXPECT_EQ(editor.paletteChoice(), PalettePreset::Yellow);
        EXPECT_EQ(editor.customPalette(), defaultCustomPalette());
    }
}
