// Pictures in indexed colour, as paint programs keep sprites: a PNG saved here carries the palette and
// comes back index for index under every palette, where a 24-bit BMP comes back colour by colour; indexed
// pictures other programs wrote are taken by index when their colour table is the palette and by colour
// when it is not; transparent pixels are colour 0.
#include "EditorFixture.h"
#include "core/model/IndexedImage.h"
#include "core/model/PalettePresets.h"
#include "core/model/SpriteSheet.h"
#include <QProcess>
#include <array>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace vortigan;
using Status = Outcome::Status;

namespace {

// For each index, the lowest index holding its colour: what matching by colour makes of it.
std::array<int, paletteSize> lowestIndices(const Palette& palette) {
    std::array<int, paletteSize> lowest{};
    for (int i = 0; i < paletteSize; ++i)
        lowest[i] = palette.indexOf(palette.colour(i));
    return lowest;
}

IndexedImage mapped(IndexedImage sheet, const std::function<int(int index)>& map) {
    for (int y = 0; y < sheet.height(); ++y)
        for (int x = 0; x < sheet.width(); ++x)
            sheet.setIndex(x, y, static_cast<std::uint8_t>(map(sheet.index(x, y))));
    return sheet;
}

// The picture of sheet as another program would keep it: indexed, with table as its colour table and each
// index i stored as position[i].
QImage foreignPicture(const IndexedImage& sheet, const QVector<QRgb>& table,
                      const std::array<int, paletteSize>& position) {
    QImage picture(sheet.width(), sheet.height(), QImage::Format_Indexed8);
    picture.setColorTable(table);
    for (int y = 0; y < sheet.height(); ++y)
        for (int x = 0; x < sheet.width(); ++x)
            picture.setPixel(x, y, uint(position[sheet.index(x, y)]));
    return picture;
}

constexpr std::array<int, paletteSize> inOrder = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
constexpr std::array<int, paletteSize> reversed = {15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0};

// table's colours, each index i moved to position[i].
QVector<QRgb> reordered(const Palette& palette, const std::array<int, paletteSize>& position) {
    QVector<QRgb> table(paletteSize);
    for (int i = 0; i < paletteSize; ++i)
        table[position[i]] = palette.colour(i);
    return table;
}

// A python3 with Pillow: the one on the path, else the system's. Empty when there is none.
QString pythonWithPillow() {
    for (const QString& python : {QStringLiteral("python3"), QStringLiteral("/usr/bin/python3")}) {
        QProcess probe;
        probe.start(python, {QStringLiteral("-c"), QStringLiteral("import PIL")});
        if (probe.waitForFinished(-1) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0)
            return python;
    }
    return {};
}

} // namespace

// Car 0's block holds random bytes: every index in every sprite, the repeated colours' included.
class IndexedPicturesTest : public EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        std::mt19937 random(2024);
        auto block = std::make_unique<CarBlock>();
        for (std::uint8_t& byte : *block)
            byte = static_cast<std::uint8_t>(random());
        sheet = sheetOfBlock(*block);
        writeFileBytes(rom, withBytes(original, blockAt(0), bytesOf(*block)));
        before = romBytes();
    }

    // The ROM as it was with car 0's block holding sheet.
    QByteArray romWith(const IndexedImage& indices) const {
        auto block = std::make_unique<CarBlock>();
        storeSheetInBlock(indices, *block);
        return withBytes(before, blockAt(0), bytesOf(*block));
    }

    // Opens picture as car 0's sheet and checks what the block became and that every pixel matched; the
    // ROM is put back afterwards.
    void expectOpened(const QString& picture, const IndexedImage& expected) {
        const Outcome outcome = editor.openSpriteSheet(picture);
        EXPECT_TRUE(hasStatus(outcome, Status::Done));
        EXPECT_EQ(outcome.unmatchedPixels, 0);
        EXPECT_EQ(firstDifference(romBytes(), romWith(expected)), -1);
        writeFileBytes(rom, before);
    }

    IndexedImage sheet;
    QByteArray before;
};

// Through the sheet saved as PNG or as a 24-bit BMP the ROM comes back byte for byte under each of the seven
// palettes: a BMP is matched by colour, and where the palette holds a colour more than once (under red 7 to
// 10 as 6, and 13 as 4) the index the ROM holds at the pixel is kept.
TEST_F(IndexedPicturesTest, SheetRoundTripIsExactThroughPngAndBmp) {
    EXPECT_EQ(lowestIndices(builtInPalette(PalettePreset::Red)),
              (std::array<int, paletteSize>{0, 1, 2, 3, 4, 5, 6, 6, 6, 6, 6, 11, 12, 4, 14, 15}));
    for (int preset = 0; preset < palettePresetCount; ++preset) {
        SCOPED_TRACE(preset);
        editor.choosePalette(PalettePreset(preset));
        const QString png = folder.path(QStringLiteral("sheet.png"));
        ASSERT_TRUE(hasStatus(editor.saveSpriteSheet(png), Status::Done));
        expectOpened(png, sheet);

        const QString bmp = folder.path(QStringLiteral("sheet.bmp"));
        ASSERT_TRUE(hasStatus(editor.saveSpriteSheet(bmp), Status::Done));
        expectOpened(bmp, sheet);
    }
}

// Qt stands in for another program here: it writes indexed PNGs (8 bits a pixel, with 16 or 256 table
// entries) and BMPs (4 bits for a table of 16, 8 bits for 256). With the palette in order the indices are
// taken; with the same colours in reverse order the picture shows the same sprites, matched by colour, the
// ROM's own indices kept where a colour repeats: the block comes back either way.
TEST_F(IndexedPicturesTest, IndexedPicturesOfOtherProgramsAreTakenByIndexOnlyWhenTheyCarryThePalette) {
    editor.choosePalette(PalettePreset::Red);
    const Palette palette = editor.palette();
    struct Case {
        const char* name;
        const char* format;
        int tableSize;
        std::array<int, paletteSize> position;
        const IndexedImage& expected;
    };
    const Case cases[] = {
        {"PNG, palette in order", "PNG", 16, inOrder, sheet},
        {"PNG of 256 colours, palette in order", "PNG", 256, inOrder, sheet},
        {"PNG, palette reversed", "PNG", 16, reversed, sheet},
        {"4-bit BMP, palette in order", "BMP", 16, inOrder, sheet},
        {"4-bit BMP, palette reversed", "BMP", 16, reversed, sheet},
        {"8-bit BMP, palette in order", "BMP", 256, inOrder, sheet},
        {"8-bit BMP, palette reversed", "BMP", 256, reversed, sheet},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage picture = foreignPicture(sheet, reordered(palette, c.position), c.position);
        picture.setColorCount(c.tableSize);
        for (int i = paletteSize; i < c.tableSize; ++i)
            picture.setColor(i, qRgb(i, i, i)); // opaque greys, unused
        const QString path =
            folder.path(QStringLiteral("foreign.") + QString::fromLatin1(c.format).toLower());
        writeFileBytes(path, encoded(picture, c.format));
        expectOpened(path, c.expected);
    }
}

// The same through Pillow, when this machine has it: PNGs of 4 and 8 bits a pixel and an 8-bit BMP, with
// the palette in order and reversed, and a PNG whose entry 0 is transparent black, as paint programs keep
// a sprite's background: it still carries the palette.
TEST_F(IndexedPicturesTest, IndexedPicturesWrittenByPillowAreTakenTheSameWay) {
    const QString python = pythonWithPillow();
    if (python.isEmpty())
        GTEST_SKIP() << "python3 with Pillow (Debian: python3-pil) is not installed; nothing written by it "
                        "is tried";
    editor.choosePalette(PalettePreset::Red);
    const Palette palette = editor.palette();

    // Writes the sheet in each format with the palette's colours in the order given ("in-order" or
    // "reversed", which ends each file's name), and once more with entry 0 transparent black.
    const QString script = QStringLiteral(R"(
import sys
from PIL import Image
folder, order = sys.argv[1], sys.argv[2]
picture = Image.frombytes('P', (432, 240), open(folder + '/pixels', 'rb').read())
picture.putpalette(list(open(folder + '/colours', 'rb').read()))
picture.save(folder + '/pillow4-' + order + '.png', bits=4)
picture.save(folder + '/pillow8-' + order + '.png')
picture.save(folder + '/pillow8-' + order + '.bmp')
colours = picture.getpalette()
picture.putpalette([0, 0, 0] + colours[3:])
picture.save(folder + '/pillow-transparent-' + order + '.png', transparency=0)
)");
    for (const auto& [order, position] : {std::pair{"in-order", inOrder}, std::pair{"reversed", reversed}}) {
        const QImage picture = foreignPicture(sheet, reordered(palette, position), position);
        QByteArray pixels, colours;
        for (int y = 0; y < picture.height(); ++y)
            pixels.append(reinterpret_cast<const char*>(picture.constScanLine(y)), picture.width());
        for (QRgb colour : picture.colorTable()) {
            colours += char(qRed(colour));
            colours += char(qGreen(colour));
            colours += char(qBlue(colour));
        }
        writeFileBytes(folder.path(QStringLiteral("pixels")), pixels);
        writeFileBytes(folder.path(QStringLiteral("colours")), colours);
        QProcess run;
        run.start(python, {QStringLiteral("-c"), script, folder.path(QStringLiteral(".")),
                           QString::fromLatin1(order)});
        ASSERT_TRUE(run.waitForFinished(-1));
        ASSERT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
    }
    struct Case {
        const char* file;
        IndexedImage expected;
    };
    const Case cases[] = {
        {"pillow4-in-order.png", sheet},
        {"pillow8-in-order.png", sheet},
        {"pillow8-in-order.bmp", sheet},
        {"pillow-transparent-in-order.png", sheet},
        {"pillow4-reversed.png", sheet},
        {"pillow8-reversed.png", sheet},
        {"pillow8-reversed.bmp", sheet},
        // Entry 0 holds colour 15 there: its pixels are transparent, colour 0.
        {"pillow-transparent-reversed.png", mapped(sheet, [](int index) { return index == 15 ? 0 : index; })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        expectOpened(folder.path(QString::fromLatin1(c.file)), c.expected);
    }
}

// Transparent pixels over random colours, most of which the palette lacks, are colour 0 and match.
TEST_F(IndexedPicturesTest, TransparentPixelsOfAPngAreColourZero) {
    editor.choosePalette(PalettePreset::Custom); // sixteen different colours
    const Palette palette = editor.palette();
    std::mt19937 random(77);
    QImage picture(sheet.width(), sheet.height(), QImage::Format_ARGB32);
    IndexedImage expected = sheet;
    for (int y = 0; y < sheet.height(); ++y)
        for (int x = 0; x < sheet.width(); ++x) {
            const bool transparent = random() % 3 == 0;
            picture.setPixel(
                x, y, transparent ? random() & 0x00FFFFFFu : palette.colour(sheet.index(x, y)) | 0xFF000000u);
            if (transparent)
                expected.setIndex(x, y, 0);
        }
    const QString path = folder.path(QStringLiteral("transparent.png"));
    writeFileBytes(path, encoded(picture, "PNG"));
    expectOpened(path, expected);
}
