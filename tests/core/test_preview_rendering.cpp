// The enlarged, optionally mirrored preview of a sprite, and the general enlarge and mirror it stands for.
#include "core/model/IndexedImage.h"
#include "core/model/PreviewRendering.h"
#include <QImage>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

using namespace vortigan;

namespace {

// Blue rises by one per entry, so no two entries share a colour and a pixel drawn with the wrong
// index shows. Entry 0 is (240, 128, 16) and entry 15 is (165, 173, 31).
Palette sixteenColours() {
    Palette palette;
    for (int i = 0; i < paletteSize; ++i)
        palette.setColour(i, qRgb(0xF0 - 5 * i, 0x80 + 3 * i, 0x10 + i));
    return palette;
}

// The standard fixes the output of mt19937 for a given seed, so a failing sprite comes back on
// every run and platform.
SpriteIndices randomSprite(unsigned seed) {
    std::mt19937 random(seed);
    SpriteIndices sprite;
    for (std::uint8_t& index : sprite)
        index = static_cast<std::uint8_t>(random() % 16);
    return sprite;
}

// "" when picture is the preview of sprite, else where it first differs.
std::string previewDifference(const QImage& picture, const SpriteIndices& sprite, const Palette& palette,
                              bool mirrored) {
    // This has to come first: the loops below read each row as 192 four-byte pixels, which holds
    // only for this size and format.
    if (picture.size() != QSize(192, 192) || picture.format() != QImage::Format_RGB32)
        return "not a 192 x 192 RGB32 picture";
    for (int y = 0; y < 192; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < 192; ++x) {
            // Four neighbouring target columns share one sprite column. At x = 6 that is column 1,
            // or 47 - 1 = 46 when mirrored; x = 188 to 191 mirrored gives column 0.
            const int sx = mirrored ? 47 - x / 4 : x / 4;
            // The whole 32-bit word is compared, so a wrong top byte counts as a difference even
            // where the visible colour matches.
            if (row[x] != palette.colour(sprite[(y / 4) * spriteSide + sx]))
                return "first difference at " + std::to_string(x) + "," + std::to_string(y);
        }
    }
    return "";
}

// A picture whose every pixel has its own colour.
QImage distinct(int width, int height, QImage::Format format = QImage::Format_RGB32) {
    // The colours stay distinct up to 256 pixels each way, because qRgb keeps the low eight bits
    // of x and y; the blue sum may wrap without harm.
    QImage picture(width, height, format);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, qRgb(x, y, x * 7 + y));
    return picture;
}

TEST(RenderPreview, EnlargesEveryPixelFourTimesAndMirrorsWhenAsked) {
    const SpriteIndices sprite = randomSprite(1);
    const Palette palette = sixteenColours();
    IndexedImage image(spriteSide, spriteSide);
    image.setSprite(0, 0, sprite);
    for (bool mirrored : {false, true}) {
        SCOPED_TRACE(mirrored ? "mirrored" : "as it is");
        QImage target;
        renderPreview(sprite, palette, mirrored, target);
        EXPECT_EQ(previewDifference(target, sprite, palette, mirrored), "");
        // The same as the general forms, in either order.
        const QImage rendered = image.render(palette);
        EXPECT_EQ(target, enlarged(mirrored ? mirroredLeftRight(rendered) : rendered, previewZoom));
        // Both orders must agree because the source column is the same: for x = 6, 47 - 6 / 4 and
        // (191 - 6) / 4 are both 46.
        EXPECT_EQ(target, mirrored ? mirroredLeftRight(enlarged(rendered, previewZoom))
                                   : enlarged(rendered, previewZoom));
    }
}

TEST(RenderPreview, DrawsEveryColourOpaque) {
    Palette palette;
    // The entry is given alpha 0, so an alpha carried through to the picture would show in the top
    // byte.
    palette.setColour(3, qRgba(0x12, 0x34, 0x56, 0));
    SpriteIndices sprite{};
    sprite[0] = 3;
    QImage target;
    renderPreview(sprite, palette, false, target);
    // Pixel (3, 3) is the last one of the block drawn for sprite[0]. It is read from the raw row
    // because QImage::pixel reports RGB32 pixels as opaque whatever their top byte holds.
    EXPECT_EQ(reinterpret_cast<const QRgb*>(target.constScanLine(3))[3], qRgb(0x12, 0x34, 0x56));
}

TEST(RenderPreview, ReusesATargetOfItsOwnSizeAndFormat) {
    const Palette palette = sixteenColours();
    QImage target;
    renderPreview(randomSprite(1), palette, false, target);
    // constBits does not detach, so taking the address cannot itself move the pixels.
    const uchar* memory = target.constBits();
    // The second call changes both the sprite and the mirroring, so pixels left over from the
    // first would be found.
    const SpriteIndices next = randomSprite(2);
    renderPreview(next, palette, true, target);
    EXPECT_EQ(target.constBits(), memory);
    EXPECT_EQ(previewDifference(target, next, palette, true), "");
}

TEST(RenderPreview, ReplacesAnyOtherTargetAndLeavesItsCopiesAlone) {
    const Palette palette = sixteenColours();
    const SpriteIndices sprite = randomSprite(3);
    QImage held(192, 192, QImage::Format_RGB32);
    held.fill(qRgb(1, 2, 3));
    struct Case {
        const char* name;
        QImage target;
    };
    const std::vector<Case> cases = {
        {"null", QImage()},
        {"sprite-sized", QImage(48, 48, QImage::Format_RGB32)},
        {"another format", QImage(192, 192, QImage::Format_ARGB32)},
        {"shared with another picture", held},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // QImage copies share their pixels until one is written to. In the last case this target
        // still shares with held, so drawing without detaching would change held too.
        QImage target = c.target;
        renderPreview(sprite, palette, false, target);
        EXPECT_EQ(previewDifference(target, sprite, palette, false), "");
    }
    EXPECT_EQ(held.pixel(0, 0), qRgb(1, 2, 3));
    EXPECT_EQ(held.pixel(191, 191), qRgb(1, 2, 3));
}

// A target over memory of its own with wider rows: rows are found through bytesPerLine, and the bytes
// between them are not written.
TEST(RenderPreview, StepsRowsByTheTargetsRowLength) {
    const Palette palette = sixteenColours();
    const SpriteIndices sprite = randomSprite(4);
    // Each row takes 768 bytes of pixels and 64 of padding, 832 in all, which keeps rows on the
    // four-byte boundary that RGB32 needs.
    constexpr int rowBytes = 192 * 4 + 64;
    std::vector<uchar> memory(std::size_t(rowBytes) * 192, 0x5A);
    // The image draws straight into memory without owning it, so the vector is declared first and
    // outlives it.
    QImage target(memory.data(), 192, 192, rowBytes, QImage::Format_RGB32);
    renderPreview(sprite, palette, true, target);
    // An unchanged address shows that the target was not swapped for a fresh image, which would
    // leave the padding untouched and make the check below prove nothing.
    EXPECT_EQ(target.constBits(), memory.data());
    EXPECT_EQ(previewDifference(target, sprite, palette, true), "");
    for (int y = 0; y < 192; ++y)
        for (int i = 192 * 4; i < rowBytes; ++i)
            ASSERT_EQ(memory[std::size_t(y) * rowBytes + i], 0x5A) << "row " << y << " byte " << i;
}

TEST(Enlarged, RepeatsEveryPixelAsABlock) {
    struct Case {
        int width, height, factor;
        QImage::Format format;
    };
    // The sizes include unequal sides, which expose swapped axes, and factor 1, a plain copy. The
    // RGB888 picture has three-byte pixels, 15 bytes a row padded to 16, and must still come out
    // as RGB32.
    const std::vector<Case> cases = {
        {48, 48, 4, QImage::Format_RGB32}, {3, 5, 3, QImage::Format_RGB32},  {1, 1, 2, QImage::Format_RGB32},
        {7, 2, 1, QImage::Format_RGB32},   {5, 4, 2, QImage::Format_RGB888},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " times " +
                     std::to_string(c.factor));
        const QImage picture = distinct(c.width, c.height, c.format);
        const QImage result = enlarged(picture, c.factor);
        ASSERT_EQ(result.format(), QImage::Format_RGB32);
        ASSERT_EQ(result.size(), picture.size() * c.factor);
        // Each result pixel is traced back by integer division: with factor 3, pixel (4, 7) comes
        // from (1, 2).
        for (int y = 0; y < result.height(); ++y)
            for (int x = 0; x < result.width(); ++x)
                ASSERT_EQ(result.pixel(x, y), picture.pixel(x / c.factor, y / c.factor)) << x << "," << y;
    }
}

// A null image is the answer to input that cannot be enlarged. The last factor fits an int by
// itself, but 3 * 2^30 = 3221225472 exceeds 2147483647.
TEST(Enlarged, GivesNothingForNoPictureOrNoFactor) {
    EXPECT_TRUE(enlarged(QImage(), 4).isNull());
    EXPECT_TRUE(enlarged(distinct(3, 3), 0).isNull());
    EXPECT_TRUE(enlarged(distinct(3, 3), -2).isNull());
    EXPECT_TRUE(enlarged(distinct(3, 3), 1 << 30).isNull()); // the size would not fit an int
}

TEST(MirroredLeftRight, SwapsColumnsAndTwiceGivesThePictureBack) {
    // Odd widths have a middle column that stays in place, such as column 24 of 49, while in an
    // even width every column moves. Width 1 must come back unchanged.
    for (int width : {1, 47, 48, 49}) {
        SCOPED_TRACE("width " + std::to_string(width));
        const QImage picture = distinct(width, 3);
        const QImage mirrored = mirroredLeftRight(picture);
        ASSERT_EQ(mirrored.format(), QImage::Format_RGB32);
        ASSERT_EQ(mirrored.size(), picture.size());
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < width; ++x)
                ASSERT_EQ(mirrored.pixel(x, y), picture.pixel(width - 1 - x, y)) << x << "," << y;
        // The picture is already RGB32, so the second mirroring can equal it in format as well as
        // in pixels.
        EXPECT_EQ(mirroredLeftRight(mirrored), picture);
    }
}

} // namespace
