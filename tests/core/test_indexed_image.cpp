// Pictures of palette indices: their cells, drawing them through a palette, and turning pictures into
// indices.
#include "core/model/IndexedImage.h"
#include "core/model/MdColour.h"
#include "core/model/PalettePresets.h"
#include <QColor>
#include <QImage>
#include <algorithm>
#include <climits>
#include <cstdint>
#include <gtest/gtest.h>
#include <random>
#include <set>
#include <string>
#include <vector>

using namespace vortigan;

namespace {

// Sixteen distinct colours, no two channels alike, none black.
Palette sixteenColours() {
    Palette palette;
    // Red falls from 240 to 165, green rises from 128 to 173 and blue from 16 to 31, so no channel
    // leaves the range of a byte, and blue alone tells the sixteen apart.
    for (int i = 0; i < paletteSize; ++i)
        palette.setColour(i, qRgb(0xF0 - 5 * i, 0x80 + 3 * i, 0x10 + i));
    return palette;
}

// An image whose every pixel has a known index.
IndexedImage patterned(int width, int height) {
    IndexedImage image(width, height);
    // Three and sixteen share no factor, so sixteen neighbouring pixels of a row hold sixteen
    // different indices, and one row down adds 5: pixel (2, 1) holds 11. A cell read or drawn one
    // pixel off therefore shows.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setIndex(x, y, static_cast<std::uint8_t>((x * 3 + y * 5) % 16));
    return image;
}

// The seed fixes the sprite, so a failure comes back the same on the next run.
SpriteIndices randomSprite(unsigned seed) {
    std::mt19937 random(seed);
    SpriteIndices sprite;
    for (std::uint8_t& index : sprite)
        index = static_cast<std::uint8_t>(random() & 0xFF); // high bits too: only the low four count
    return sprite;
}

// Takes 64-bit coordinates because a cell's corner may lie at INT_MAX, where the corner plus an
// offset no longer fits an int.
bool inside(const IndexedImage& image, std::int64_t x, std::int64_t y) {
    return x >= 0 && y >= 0 && x < image.width() && y < image.height();
}

// ---------------------------------------------------------------------------------------------------------
// Construction and indices

TEST(IndexedImage, NewImagesHoldIndexZeroAndNegativeSizesCountAsZero) {
    const IndexedImage image(3, 2);
    EXPECT_EQ(image.width(), 3);
    EXPECT_EQ(image.height(), 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(image.index(x, y), 0);
    // One negative side is enough to leave no pixels. The check is on the product, so it does not
    // settle what the other side reports.
    for (const IndexedImage& empty : {IndexedImage(), IndexedImage(-1, 5), IndexedImage(5, -1)}) {
        EXPECT_EQ(empty.width() * empty.height(), 0);
        // An image without pixels renders as Qt's null image, and a caller that draws the result
        // has to expect that.
        EXPECT_TRUE(empty.render(sixteenColours()).isNull());
    }
}

TEST(IndexedImage, SetIndexKeepsTheLowFourBitsInRowOrder) {
    IndexedImage image(3, 2);
    // 0x1F is stored as 15: the bits above the low four are dropped, and the value is not refused.
    image.setIndex(2, 1, 0x1F);
    image.setIndex(0, 1, 7);
    EXPECT_EQ(image.index(2, 1), 15);
    // Reads both rows through the pointer to row 0, which works only while rows follow one another
    // without padding. Pixel (2, 1) is then at 1 * 3 + 2 = 5.
    const std::vector<std::uint8_t> rows(image.row(0), image.row(0) + 6);
    EXPECT_EQ(rows, (std::vector<std::uint8_t>{0, 0, 0, 7, 0, 15}));
}

// ---------------------------------------------------------------------------------------------------------
// Cells

TEST(IndexedImage, SpriteCellsReadZeroAndDropPixelsOutsideThePicture) {
    struct Case {
        const char* name;
        int width, height, left, top;
    };
    // At (90, 40) ten columns and twenty rows of the cell fall on the 100 x 60 picture; at (-5,
    // -7) the picture's first pixel is the cell's pixel (5, 7). The ends of int catch a sum of
    // corner and offset worked out in int.
    const std::vector<Case> cases = {
        {"the whole of a sprite-sized picture", 48, 48, 0, 0},
        {"inside a larger picture", 100, 60, 10, 5},
        {"over the top left corner", 100, 60, -5, -7},
        {"over the bottom right corner", 100, 60, 90, 40},
        {"a picture smaller than a cell", 10, 3, 0, 0},
        {"wholly outside", 100, 60, 200, 200},
        {"at the ends of int", 100, 60, INT_MIN, INT_MAX},
        {"an empty picture", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const IndexedImage image = patterned(c.width, c.height);
        const SpriteIndices read = image.sprite(c.left, c.top);
        for (int y = 0; y < spriteSide; ++y)
            for (int x = 0; x < spriteSide; ++x) {
                // INT_MAX + 1 would overflow an int, hence the 64 bits. The casts back to int are
                // reached only for a pixel inside the picture, where the values fit.
                const std::int64_t px = std::int64_t(c.left) + x, py = std::int64_t(c.top) + y;
                const int expected = inside(image, px, py) ? image.index(int(px), int(py)) : 0;
                ASSERT_EQ(read[y * spriteSide + x], expected) << x << "," << y;
            }

        // Drawn on a copy, so image still supplies the indices expected outside the cell.
        IndexedImage written = image;
        const SpriteIndices sprite = randomSprite(3);
        written.setSprite(c.left, c.top, sprite);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                // The way back from picture to cell. With the left edge at INT_MIN even 0 - left
                // does not fit an int.
                const std::int64_t sx = x - std::int64_t(c.left), sy = y - std::int64_t(c.top);
                const bool inCell = sx >= 0 && sy >= 0 && sx < spriteSide && sy < spriteSide;
                // The random sprite has high bits set, so the expected value is cut to four bits.
                // A pixel outside the cell has to keep its old index.
                const int expected = inCell ? sprite[sy * spriteSide + sx] & 15 : image.index(x, y);
                ASSERT_EQ(written.index(x, y), expected) << x << "," << y;
            }
    }
}

// ---------------------------------------------------------------------------------------------------------
// render

TEST(IndexedImage, RenderPaintsEveryPixelThroughThePalette) {
    const Palette palette = sixteenColours();
    // The widths 1 and 47 are not multiples of four or eight, so drawing that works on groups of
    // pixels also has to get the remainder right.
    for (const auto& [width, height] :
         std::vector<std::pair<int, int>>{{1, 1}, {47, 3}, {48, 48}, {432, 240}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        const IndexedImage image = patterned(width, height);
        const QImage rendered = image.render(palette);
        ASSERT_EQ(rendered.format(), QImage::Format_RGB32);
        ASSERT_EQ(rendered.size(), QSize(width, height));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                ASSERT_EQ(rendered.pixel(x, y), palette.colour(image.index(x, y))) << x << "," << y;
    }
}

TEST(IndexedImage, RenderDrawsEveryColourOpaque) {
    Palette palette = sixteenColours();
    // Alpha 0 goes in with the colour and must not come out in the picture.
    palette.setColour(1, qRgba(0x12, 0x34, 0x56, 0));
    IndexedImage image(2, 1);
    image.setIndex(1, 0, 1);
    const QImage rendered = image.render(palette);
    // Reads the stored word itself. For RGB32, pixel() reports full alpha whatever the top byte
    // holds, so it could not show a colour drawn with alpha 0.
    EXPECT_EQ(reinterpret_cast<const QRgb*>(rendered.constScanLine(0))[1], qRgb(0x12, 0x34, 0x56));
}

// ---------------------------------------------------------------------------------------------------------
// matchColours

QImage solid(QRgb colour, int width = 3, int height = 2) {
    // RGB32 carries no alpha, so these pixels cannot count as transparent. The fill is needed
    // because a new QImage starts with undefined contents.
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

// Under the black preset: colour 0 is the magenta backdrop, the grey {2,2,2} sits at 1, 4 and 13, black at 3
// and 14, grey {1,1,1} at 2 and 5.
TEST(MatchColours, SnapsEachColourAndTakesTheLowestIndexHoldingIt) {
    const Palette black = builtInPalette(PalettePreset::Black);
    struct Case {
        const char* name;
        QRgb colour;
        int index; // -1: not in the palette
    };
    // 80, 70 and 75 all go to 0x49, the grey held at 1, 4 and 13, and the lowest of these is the
    // answer. Black gives 3 for the same reason, though 14 holds it too.
    const std::vector<Case> cases = {
        {"the backdrop", qRgb(0xFF, 0x00, 0xFF), 0},
        {"a repeated grey", qRgb(0x49, 0x49, 0x49), 1},
        {"an off-grid grey snapping onto colour 1", qRgb(80, 70, 75), 1},
        {"an off-grid grey snapping onto colour 12", qRgb(200, 190, 170), 12},
        {"black", qRgb(0, 0, 0), 3},
        {"a grey the palette lacks", qRgb(130, 140, 150), -1},
        {"pure blue, which it lacks too", qRgb(0, 0, 0xFF), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ColourMatch match = matchColours(solid(c.colour), black);
        ASSERT_EQ(match.image.width(), 3);
        ASSERT_EQ(match.image.height(), 2);
        // An unmatched pixel gets 0, which is also the backdrop's index. The indices alone
        // therefore do not show that a pixel found no match; unmatchedPixels does.
        const int expected = c.index < 0 ? 0 : c.index;
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(match.image.index(x, y), expected);
        // Pixels are counted one by one, 3 x 2 = 6, while their colour is listed once and in its
        // snapped form.
        EXPECT_EQ(match.unmatchedPixels, c.index < 0 ? 6 : 0);
        EXPECT_EQ(match.unmatchedColours,
                  c.index < 0 ? std::vector<QRgb>{snapToMd(c.colour)} : std::vector<QRgb>{});
    }
}

TEST(MatchColours, ListsEachUnmatchedColourOnceAfterSnappingInTheOrderFirstSeen) {
    const Palette palette = builtInPalette(PalettePreset::Black);
    QImage picture(4, 2, QImage::Format_RGB32);
    // 0xF0 and 0xEE in blue both snap to 0xFF. Read row by row the picture is blue, grey, blue, a
    // match, then grey, blue, a match, blue: six unmatched pixels in two colours, blue first.
    const QRgb row0[4] = {qRgb(0, 0, 0xFF), qRgb(130, 140, 150), qRgb(0, 0, 0xF0), qRgb(0xFF, 0, 0xFF)};
    const QRgb row1[4] = {qRgb(0x92, 0x92, 0x92), qRgb(0, 0, 0xFF), qRgb(0x49, 0x49, 0x49), qRgb(0, 0, 0xEE)};
    for (int x = 0; x < 4; ++x) {
        picture.setPixel(x, 0, row0[x]);
        picture.setPixel(x, 1, row1[x]);
    }
    const ColourMatch match = matchColours(picture, palette);
    EXPECT_EQ(match.unmatchedPixels, 6);
    // 130,140,150 snaps to 0x92 grey: the same colour as the grey met later.
    EXPECT_EQ(match.unmatchedColours, (std::vector<QRgb>{qRgb(0, 0, 0xFF), qRgb(0x92, 0x92, 0x92)}));
    EXPECT_EQ(match.image.index(3, 0), 0);
    // A match between two unmatched pixels keeps its own index and does not take on the 0 of its
    // neighbours.
    EXPECT_EQ(match.image.index(2, 1), 1);
}

// Many colours in many places, so that colours share slots of whatever the matching remembers.
TEST(MatchColours, AgreesWithAPlainLookUpOfEveryPixel) {
    std::mt19937 random(5);
    std::vector<QRgb> colours;
    // The top byte is 0 here, but the RGB32 pictures below keep no alpha, so these pixels are not
    // taken as transparent.
    for (int i = 0; i < 700; ++i)
        colours.push_back(random() & 0xFFFFFF);
    Palette palette;
    // Uses colours 0, 3 and so on up to 45 of the list, so that some pixels have a match. Two of
    // them may snap alike, and then matchColours has to choose the same index as indexOf.
    for (int i = 0; i < paletteSize; ++i)
        palette.setColour(i, snapToMd(colours[i * 3]));
    for (const auto& [width, height] : std::vector<std::pair<int, int>>{{432, 240}, {47, 5}, {1, 1}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        QImage picture(width, height, QImage::Format_RGB32);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                picture.setPixel(x, y, colours[random() % colours.size()]);
        const ColourMatch match = matchColours(picture, palette);
        ASSERT_EQ(match.image.width(), width);
        ASSERT_EQ(match.image.height(), height);
        // The expected result is worked out one pixel at a time, row by row, since the order in
        // which unmatched colours are first seen is part of what is compared.
        std::int64_t unmatched = 0;
        std::vector<QRgb> listed;
        // Only tells whether a colour has been met. A set keeps its entries sorted, so the order
        // of first sight has to be held in listed.
        std::set<QRgb> seen;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const QRgb snapped = snapToMd(picture.pixel(x, y));
                const int index = palette.indexOf(snapped);
                if (index < 0) {
                    ++unmatched;
                    if (seen.insert(snapped).second)
                        listed.push_back(snapped);
                }
                ASSERT_EQ(match.image.index(x, y), index < 0 ? 0 : index) << x << "," << y;
            }
        EXPECT_EQ(match.unmatchedPixels, unmatched);
        EXPECT_EQ(match.unmatchedColours, listed);
    }
}

// Each pixel's colour is what Qt reads, not premultiplied. A pixel whose alpha is 0 is colour 0 and matched,
// whatever its colour; any other alpha plays no part.
TEST(MatchColours, ReadsEveryFormatsOwnColoursAndTakesTransparentPixelsAsColourZero) {
    // A picture's colours are snapped before they are looked up, so the four entries set here are
    // on the console's grid: 170 goes to 0xB6, 220 to 0xDB and 30 to 0x24.
    Palette palette = sixteenColours();
    palette.setColour(2, qRgb(0xB6, 0x00, 0x00));
    palette.setColour(3, qRgb(0x92, 0x00, 0x00));
    palette.setColour(5, qRgb(0x49, 0x00, 0x00));
    palette.setColour(7, qRgb(0x00, 0xDB, 0x24));

    QImage indexed(3, 1, QImage::Format_Indexed8);
    // Entry 1 has alpha 0x40 and still counts as its colour. The table has to be set before the
    // pixels, because setPixel takes an index here and refuses one the table lacks.
    indexed.setColorTable({qRgb(170, 0, 0), qRgba(0, 220, 30, 0x40)});
    indexed.setPixel(0, 0, 1);
    indexed.setPixel(1, 0, 0);
    indexed.setPixel(2, 0, 1);
    // A change to one table entry makes both outer pixels transparent, and working on a copy
    // leaves the opaque case as it was.
    QImage indexedTransparent = indexed;
    indexedTransparent.setColor(1, qRgba(0, 0, 250, 0)); // a blue the palette lacks
    QImage rgb(3, 1, QImage::Format_RGB888);
    rgb.fill(QColor(0, 220, 30));
    rgb.setPixel(1, 0, qRgb(170, 0, 0));
    QImage halfTransparent(3, 1, QImage::Format_ARGB32);
    // Alpha 1 is as near to transparent as a pixel can be and still be matched by its colour.
    halfTransparent.fill(qRgba(0, 220, 30, 1));
    halfTransparent.setPixel(1, 0, qRgba(170, 0, 0, 0x80));
    QImage transparent = halfTransparent;
    // One outer pixel hides a colour the palette lacks and the other a colour it holds; with alpha
    // 0 both become index 0.
    transparent.setPixel(0, 0, qRgba(0, 0, 250, 0));
    transparent.setPixel(2, 0, qRgba(0, 220, 30, 0));
    // fill stores the number as it stands, while setPixel would premultiply it first. Undoing the
    // alpha gives 72 * 255 / 128, about 143.
    QImage premultiplied(3, 1, QImage::Format_ARGB32_Premultiplied);
    // Red 72 stored at half alpha is red 143, which snaps to 0x92 (colour 3), not to 0x49 (colour 5).
    premultiplied.fill(qRgba(72, 0, 0, 128));
    QImage mono(3, 1, QImage::Format_Mono); // two colours: never the palette itself
    // Bit 1 stands for the transparent entry and bit 0 for the red, so after the fill only the
    // middle pixel has a colour to match.
    mono.setColorTable({qRgb(170, 0, 0), qRgba(0, 0, 250, 0)});
    mono.fill(1);
    mono.setPixel(1, 0, 0);

    struct Case {
        const char* name;
        QImage picture;
        std::vector<int> indices;
    };
    const std::vector<Case> cases = {
        {"8-bit", indexed, {7, 2, 7}},
        {"8-bit with a transparent entry", indexedTransparent, {0, 2, 0}},
        {"24-bit", rgb, {7, 2, 7}},
        {"all but transparent", halfTransparent, {7, 2, 7}},
        {"transparent", transparent, {0, 2, 0}},
        {"premultiplied", premultiplied, {3, 3, 3}},
        {"1-bit with a transparent entry", mono, {0, 2, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ColourMatch match = matchColours(c.picture, palette);
        ASSERT_EQ(match.image.width(), 3);
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(match.image.index(x, 0), c.indices[x]) << x;
        // Transparent pixels are not reported as unmatched, even where the colour under them is a
        // blue the palette lacks.
        EXPECT_EQ(match.unmatchedPixels, 0);
        EXPECT_TRUE(match.unmatchedColours.empty());
    }
}

// An indexed picture whose colour table begins with the palette, entry for entry after snapping, keeps its
// indices: the red preset's repeated colours (6 to 10 are one colour) come back as they were. Any other
// table sends the picture through colour matching, where each repeated colour becomes its lowest index.
TEST(MatchColours, IndexedPictureCarryingThePaletteKeepsItsIndices) {
    const Palette red = builtInPalette(PalettePreset::Red);
    // The cases below rest on this repeat: without repeated colours, keeping the indices and
    // matching by colour would give the same answer for the plain palette.
    ASSERT_EQ(red.indexOf(red.colour(10)), 6);
    const QVector<QRgb> table(red.colours().begin(), red.colours().end());
    const QRgb blue = qRgb(0, 0, 0xFF), green = qRgb(0, 0xFF, 0); // neither is in the red palette
    // A picture one pixel high whose pixel x holds index x.
    auto picture = [](const QVector<QRgb>& colours, int width = paletteSize) {
        // In an indexed image setPixel stores an index. The table has to be set first and hold at
        // least width entries, or Qt refuses the pixel.
        QImage image(width, 1, QImage::Format_Indexed8);
        image.setColorTable(colours);
        for (int x = 0; x < width; ++x)
            image.setPixel(x, 0, x);
        return image;
    };
    // Takes the list by value, so asIndexed and byColour stay unchanged and calls can be nested,
    // as the swapped case does.
    auto with = [](std::vector<int> indices, int at, int index) {
        indices[at] = index;
        return indices;
    };
    const std::vector<int> asIndexed = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    // Through the colours: 7..10 are 6's colour, 13 is 4's.
    const std::vector<int> byColour = {0, 1, 2, 3, 4, 5, 6, 6, 6, 6, 6, 11, 12, 4, 14, 15};

    QVector<QRgb> offGrid = table; // 8-bit colours as a paint program might keep them, each snapping back
    // A shift of 8 is less than half the distance of about 36 between two levels, so 0x49 moved to
    // 65 still snaps back to 73. The clamps keep a channel of 0 or 255 from leaving the range.
    for (QRgb& colour : offGrid)
        colour = qRgb(std::max(qRed(colour) - 8, 0), std::min(qGreen(colour) + 8, 255), qBlue(colour));
    // Alpha 0 means colour 0 whatever the colour beneath, so this black entry does not stop the
    // table from counting as the palette.
    QVector<QRgb> transparentZero = table;
    transparentZero[0] = qRgba(0, 0, 0, 0);
    // Only entry 1 loses its alpha. The table still counts as the palette and the repeated colours
    // keep their indices, but a pixel holding 1 becomes 0.
    QVector<QRgb> transparentOne = table;
    transparentOne[1] &= 0xFFFFFFu;
    // Entry 17 snaps onto 16's blue; entry 19 is transparent. None is in the palette.
    const QVector<QRgb> longer =
        table + QVector<QRgb>{blue, qRgb(0x10, 0x10, 0xF0), green, qRgba(0, 0, 0xFF, 0)};
    // The table holds the same colours, but not entry for entry, so the indices cannot be kept: 1
    // shows colour 2 and becomes 2, 2 becomes 1, and repeated colours fall to their lowest index.
    QVector<QRgb> swapped = table;
    std::swap(swapped[1], swapped[2]);

    struct Case {
        const char* name;
        QImage picture;
        std::vector<int> indices;
        std::int64_t unmatched;
        std::vector<QRgb> unmatchedColours;
    };
    const std::vector<Case> cases = {
        {"the palette", picture(table), asIndexed, 0, {}},
        {"the palette off the console's grid", picture(offGrid), asIndexed, 0, {}},
        {"the palette with a transparent black entry 0", picture(transparentZero), asIndexed, 0, {}},
        {"the palette with a transparent entry 1", picture(transparentOne), with(asIndexed, 1, 0), 0, {}},
        {"the palette and more: 16 and over match by colour, the transparent one as colour 0",
         picture(longer, 20),
         [&] {
             // The first sixteen pixels keep their indices. The four after them become 0, three
             // for want of a match and one as transparent; only the three are counted, and the two
             // blues are listed as one colour.
             std::vector<int> indices = asIndexed;
             indices.insert(indices.end(), 4, 0);
             return indices;
         }(),
         3,
         {blue, green}},
        {"a 256-entry table: index 200 holds the colour of entry 11, 201 off the grid that of 13 (as 4)",
         [&] {
             // Beginning with the palette settles only the indices below 16. 200 and 201 are
             // matched by colour, so 201 becomes 4, the lowest index with 13's colour, and 255
             // stays blue and finds no match.
             QVector<QRgb> full = table + QVector<QRgb>(256 - paletteSize, blue);
             full[200] = red.colour(11);
             full[201] = offGrid[13];
             QImage image(3, 1, QImage::Format_Indexed8);
             image.setColorTable(full);
             image.setPixel(0, 0, 200);
             image.setPixel(1, 0, 201);
             image.setPixel(2, 0, 255);
             return image;
         }(),
         {11, 4, 0},
         1,
         {blue}},
        {"two entries swapped", picture(swapped), with(with(byColour, 1, 2), 2, 1), 0, {}},
        {"fifteen entries", picture(table.mid(0, 15), 15), {byColour.begin(), byColour.end() - 1}, 0, {}},
        {"the same colours, not indexed",
         picture(table).convertToFormat(QImage::Format_RGB32),
         byColour,
         0,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ColourMatch match = matchColours(c.picture, red);
        // Stops the case on a different width, since the loop below indexes c.indices by the width
        // of the image.
        ASSERT_EQ(match.image.width(), int(c.indices.size()));
        for (int x = 0; x < match.image.width(); ++x)
            EXPECT_EQ(match.image.index(x, 0), c.indices[x]) << x;
        EXPECT_EQ(match.unmatchedPixels, c.unmatched);
        EXPECT_EQ(match.unmatchedColours, c.unmatchedColours);
    }
}

TEST(MatchColours, EmptyPictureGivesAnEmptyImage) {
    // Both are null images to Qt, as a width of 0 leaves no picture and the height of 5 is not
    // carried over. The result therefore equals a default IndexedImage.
    for (const QImage& picture : {QImage(), QImage(0, 5, QImage::Format_RGB32)}) {
        const ColourMatch match = matchColours(picture, sixteenColours());
        EXPECT_EQ(match.image, IndexedImage());
        EXPECT_EQ(match.unmatchedPixels, 0);
        EXPECT_TRUE(match.unmatchedColours.empty());
    }
}

} // namespace
