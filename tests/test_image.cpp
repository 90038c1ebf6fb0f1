// Tests of the palette, the indexed image and the sprite tile codec.
#include "image/IndexedImage.h"
#include "image/SpriteCodec.h"
#include "image/palette.h"
#include "vcl/TBitmap.h"
#include <QList>
#include <QRgb>
#include <climits>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using Indices = std::vector<std::int32_t>;

// Pixel x of a 24-bit row is the bytes blue, green, red from byte 3 * x on.
TColor pixelAt(const TBitmap& bitmap, int x, int y) {
    // ScanLine is asked for each row again instead of stepping on from row 0, because rows can
    // carry padding after their last pixel.
    const std::uint8_t* p = bitmap.ScanLine(y) + 3 * x;
    // A TColor keeps red in its lowest byte and blue in bits 16 to 23, so the row bytes 12, 34, 56
    // (hex) read back as 0x123456. The top byte of the result is zero, whatever colour was
    // written.
    return static_cast<TColor>(p[2] | p[1] << 8 | p[0] << 16);
}

// The inverse of pixelAt for the low three bytes. The narrowing casts drop everything else, so
// 0xFF123456 is stored just like 0x123456.
void setPixel(TBitmap& bitmap, int x, int y, TColor colour) {
    std::uint8_t* p = bitmap.ScanLine(y) + 3 * x;
    p[0] = static_cast<std::uint8_t>(colour >> 16);
    p[1] = static_cast<std::uint8_t>(colour >> 8);
    p[2] = static_cast<std::uint8_t>(colour);
}

// A 24-bit bitmap whose pixel (x, y) is colourOf(x, y).
void make24(TBitmap& bitmap, int width, int height, const std::function<TColor(int, int)>& colourOf) {
    // setPixel steps three bytes per pixel, so the bitmap must be 24-bit before the loops below
    // write to it.
    bitmap.SetPixelFormat(pf24bit);
    // Width and height may both be 0: the loops then do nothing and colourOf is not called.
    bitmap.SetSize(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            setPixel(bitmap, x, y, colourOf(x, y));
}

// Sixteen distinct colours, no two channels alike, none black.
std::vector<TColor> sixteenColours() {
    // Red rises by 1, green by 3 and blue falls by 5 with each step: i = 0 gives 0xF08010 and i =
    // 15 gives 0xA5AD1F. Other tests rely on the ranges: red stays within 0x10 to 0x1F and blue
    // does not drop below 0xA5, so colours such as 0x010101 are certain to be missing.
    std::vector<TColor> colours;
    for (int i = 0; i < 16; ++i)
        colours.push_back(static_cast<TColor>((0x10 + i) | (0x80 + 3 * i) << 8 | (0xF0 - 5 * i) << 16));
    return colours;
}

// Replaces the whole list, so a palette that already holds colours can be passed. Positions follow
// the vector and repeats stay, which the indexOf tests need.
void fillPalette(palette& p, const std::vector<TColor>& colours) {
    p.clearColours();
    for (TColor c : colours)
        p.appendColour(c);
}

// Reads the list back through colourCount and colourAt, so that one comparison covers the count,
// the order and the repeats.
std::vector<TColor> coloursOf(const palette& p) {
    std::vector<TColor> colours;
    for (int i = 0; i < p.colourCount(); ++i)
        colours.push_back(p.colourAt(i));
    return colours;
}

// The C++ standard fixes the output of std::mt19937 for a given seed, and the generator is local,
// so a seed gives the same sprite bytes on every call and a failure can be repeated.
Bytes randomBytes(unsigned seed) {
    std::mt19937 random(seed);
    Bytes bytes(spriteBytes);
    for (std::uint8_t& b : bytes)
        b = static_cast<std::uint8_t>(random() & 0xFF);
    return bytes;
}

// Puts a 48 x 48 picture of the given indices into image.
void setSpritePicture(IndexedImage& image, const Indices& indices) {
    // The three fields are set directly and must agree: the indices passed in have to number width
    // times height. The palette is left as it was.
    image.width = spriteSide;
    image.height = spriteSide;
    image.pixels = indices;
}

// Row-major position in a picture 48 pixels wide: at(0, 1) is 48 and at(47, 47) is 2303. It does
// not fit pictures of another width.
int at(int x, int y) {
    return y * spriteSide + x;
}

// ---------------------------------------------------------------------------------------------------------
// palette

TEST(Palette, NewPaletteIsEmpty) {
    palette p;
    EXPECT_EQ(p.colourCount(), 0);
    // Reading from an empty palette gives black, yet indexOf(0) below gives -1: the black is a
    // fallback value and not an entry.
    EXPECT_EQ(p.colourAt(0), 0u);
    EXPECT_EQ(p.indexOf(0), -1);
    EXPECT_EQ(p.indexOf(0xFFFFFF), -1);
}

TEST(Palette, ColourAtOutsideTheListIsBlack) {
    palette p;
    fillPalette(p, sixteenColours());
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(p.colourAt(i), sixteenColours()[i]);
    // 16 is the first position past the end of a list of sixteen. The two extreme values would
    // expose a range check that does arithmetic on the index and overflows.
    for (int i : {-1, 16, 17, 1000, INT_MIN, INT_MAX}) {
        SCOPED_TRACE("index " + std::to_string(i));
        EXPECT_EQ(p.colourAt(i), 0u);
    }
}

TEST(Palette, IndexOfFindsTheLowestPosition) {
    const TColor a = 0x112233, b = 0x445566, c = 0x778899;
    palette p;
    fillPalette(p, {a, b, a, c, b});
    EXPECT_EQ(p.colourCount(), 5);
    // The list is a, b, a, c, b, so a is found at 0 rather than 2 and b at 1 rather than 4.
    EXPECT_EQ(p.indexOf(a), 0);
    EXPECT_EQ(p.indexOf(b), 1);
    EXPECT_EQ(p.indexOf(c), 3);
    // A colour that is absent gives -1, and black gets no special treatment.
    EXPECT_EQ(p.indexOf(0x000000), -1);
    // The list becomes c, b, a, c, b. The first a is now at 2, and c is found at 0 ahead of its
    // older entry at 3, so a lookup has to reflect colours changed in place.
    p.setColour(0, c);
    EXPECT_EQ(p.indexOf(a), 2);
    EXPECT_EQ(p.indexOf(c), 0);
}

TEST(Palette, IndexOfComparesAllThirtyTwoBits) {
    palette p;
    // The two entries differ only in the top byte, which rendering ignores but indexOf does not. A
    // masked comparison would return 0 for both and would also find 0x02FF0000.
    fillPalette(p, {0x01FF0000, 0x00FF0000});
    EXPECT_EQ(p.indexOf(0x00FF0000), 1);
    EXPECT_EQ(p.indexOf(0x01FF0000), 0);
    EXPECT_EQ(p.indexOf(0x02FF0000), -1);
}

TEST(Palette, AppendSetAndClear) {
    palette p;
    // Appending does not merge equal colours: the second 0x0000FF takes a position of its own,
    // which keeps the positions of later colours predictable.
    p.appendColour(0x0000FF);
    p.appendColour(0x0000FF);
    p.appendColour(0x00FF00);
    EXPECT_EQ(coloursOf(p), (std::vector<TColor>{0x0000FF, 0x0000FF, 0x00FF00}));
    // Setting a colour replaces one entry and moves none of the others.
    p.setColour(1, 0xFF0000);
    EXPECT_EQ(coloursOf(p), (std::vector<TColor>{0x0000FF, 0xFF0000, 0x00FF00}));
    p.clearColours();
    EXPECT_EQ(p.colourCount(), 0);
    EXPECT_EQ(p.indexOf(0x0000FF), -1);
    // After clearing, appending starts again at position 0, with nothing left of the earlier list.
    p.appendColour(0x123456);
    EXPECT_EQ(coloursOf(p), (std::vector<TColor>{0x123456}));
}

// ---------------------------------------------------------------------------------------------------------
// IndexedImage: construction and renderBitmap

TEST(IndexedImage, NewImageRendersNothing) {
    IndexedImage image;
    EXPECT_EQ(image.width, 0);
    EXPECT_EQ(image.height, 0);
    EXPECT_EQ(image.imagePalette.colourCount(), 0);
    EXPECT_EQ(image.bitmap.PixelFormat(), pf24bit);
    // The result is a reference to the image's own bitmap, not a copy, so a later render or
    // palette strip on the same image paints over what the caller holds.
    TBitmap& rendered = image.renderBitmap();
    EXPECT_EQ(&rendered, &image.bitmap);
    EXPECT_EQ(rendered.Width(), 0);
    EXPECT_EQ(rendered.Height(), 0);
    EXPECT_EQ(rendered.PixelFormat(), pf24bit);
}

TEST(IndexedImage, RenderWritesBlueGreenRedBytes) {
    IndexedImage image;
    // Black at position 0 is not used by the picture. A render that ignored the indices and took
    // the colours in order would therefore fail.
    fillPalette(image.imagePalette, {0x000000, 0x123456, 0xABCDEF});
    image.width = 2;
    image.height = 1;
    image.pixels = {1, 2};
    const TBitmap& rendered = image.renderBitmap();
    const std::uint8_t* row = rendered.ScanLine(0);
    // A colour's highest used byte comes first in memory: 0x123456 is stored as 12, 34, 56, which
    // is blue, green, red.
    EXPECT_EQ(row[0], 0x12); // blue
    EXPECT_EQ(row[1], 0x34); // green
    EXPECT_EQ(row[2], 0x56); // red
    EXPECT_EQ(row[3], 0xAB);
    EXPECT_EQ(row[4], 0xCD);
    EXPECT_EQ(row[5], 0xEF);
}

TEST(IndexedImage, RenderPaintsEveryPixelThroughThePalette) {
    struct Case {
        int width, height;
    };
    // A row of 47 pixels takes 141 bytes and one of 49 takes 147. Neither is a multiple of four,
    // so these rows are padded, while 48 and 432 fill theirs exactly. Code that treats the bitmap
    // as one unbroken block passes on the latter and fails on the former.
    const std::vector<Case> cases = {{1, 1}, {47, 3}, {48, 48}, {49, 2}, {432, 240}};
    const std::vector<TColor> colours = sixteenColours();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        IndexedImage image;
        fillPalette(image.imagePalette, colours);
        image.width = c.width;
        image.height = c.height;
        // The cast comes before the multiplication, so the product is computed as std::size_t and
        // not as int.
        image.pixels.assign(static_cast<std::size_t>(c.width) * c.height, 0);
        // The index moves by 3 along a row and by 5 down a column, so swapped axes or a shifted
        // row change the colours. Pixel (2, 1), for example, has index 6 + 5 = 11.
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                image.pixels[static_cast<std::size_t>(y) * c.width + x] = (x * 3 + y * 5) % 16;
        const TBitmap& rendered = image.renderBitmap();
        // The size and format are asserted, not just expected, because pixelAt below would read
        // outside the rows of a smaller bitmap.
        ASSERT_EQ(rendered.Width(), c.width);
        ASSERT_EQ(rendered.Height(), c.height);
        ASSERT_EQ(rendered.PixelFormat(), pf24bit);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                ASSERT_EQ(pixelAt(rendered, x, y), colours[(x * 3 + y * 5) % 16])
                    << "pixel " << x << "," << y;
    }
}

TEST(IndexedImage, IndicesOutsideThePaletteRenderBlack) {
    IndexedImage image;
    fillPalette(image.imagePalette, sixteenColours());
    // Only the last two entries, 0 and 15, lie inside the palette of sixteen, at its two ends. 16
    // is the nearest value outside it.
    const Indices indices = {16, 1000, -1, INT_MIN, INT_MAX, 17, 0, 15};
    image.width = 4;
    image.height = 2;
    image.pixels = indices;
    const TBitmap& rendered = image.renderBitmap();
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE("index " + std::to_string(indices[i]));
        // Black is expected for an index outside the palette, and no colour of sixteenColours is
        // black, so a clamped or wrapped index would show.
        const TColor expected = indices[i] == 0    ? sixteenColours()[0]
                                : indices[i] == 15 ? sixteenColours()[15]
                                                   : 0;
        EXPECT_EQ(pixelAt(rendered, i % 4, i / 4), expected);
        // Rendering and colourAt must agree on indices outside the palette, so a change to the
        // fallback in one has to be made in the other.
        EXPECT_EQ(image.imagePalette.colourAt(indices[i]), expected);
    }
}

TEST(IndexedImage, EmptyPaletteRendersBlack) {
    IndexedImage image;
    image.width = 3;
    image.height = 1;
    // With no colours at all, even index 0 lies outside the palette and takes the black fallback.
    image.pixels = {0, 1, 2};
    const TBitmap& rendered = image.renderBitmap();
    for (int x = 0; x < 3; ++x)
        EXPECT_EQ(pixelAt(rendered, x, 0), 0u);
}

TEST(IndexedImage, ColourWithTopByteSetRendersItsLowThreeBytes) {
    IndexedImage image;
    fillPalette(image.imagePalette, {0xFF123456, 0x80FFFFFF});
    image.width = 2;
    image.height = 1;
    image.pixels = {0, 1};
    const TBitmap& rendered = image.renderBitmap();
    EXPECT_EQ(pixelAt(rendered, 0, 0), 0x123456u);
    EXPECT_EQ(pixelAt(rendered, 1, 0), 0xFFFFFFu);
    // The strip is painted into the same bitmap that rendered refers to, so the checks on the
    // rendered picture have to come before this call.
    const TBitmap& strip = image.paletteStrip();
    EXPECT_EQ(pixelAt(strip, 0, 0), 0x123456u);
    EXPECT_EQ(pixelAt(strip, 1, 0), 0xFFFFFFu);
}

TEST(IndexedImage, RenderFollowsTheLatestIndices) {
    IndexedImage image;
    fillPalette(image.imagePalette, sixteenColours());
    image.width = 2;
    image.height = 2;
    image.pixels = {0, 1, 2, 3};
    // This first render leaves a 2 x 2 bitmap behind. The next one has to resize it and repaint it
    // from the new fields, as nothing tells the image that its indices have changed.
    image.renderBitmap();
    image.width = 3;
    image.height = 1;
    // Width, height and indices are public and are changed one by one. They need to agree again
    // only by the time renderBitmap is called.
    image.pixels = {5, 6, 7};
    const TBitmap& rendered = image.renderBitmap();
    ASSERT_EQ(rendered.Width(), 3);
    ASSERT_EQ(rendered.Height(), 1);
    for (int x = 0; x < 3; ++x)
        EXPECT_EQ(pixelAt(rendered, x, 0), sixteenColours()[5 + x]);
}

// ---------------------------------------------------------------------------------------------------------
// IndexedImage::fromBitmap

TEST(FromBitmap, LooksEachPixelUpInThePalette) {
    const TColor a = 0x0000FF, b = 0x00FF00, c = 0xFF0000, missing1 = 0x010203, missing2 = 0xFFFFFF;
    // Eight pixels laid out as two rows of four: a, b, c, missing1 and then missing2, a, b, b.
    const std::vector<TColor> source = {a, b, c, missing1, missing2, a, b, b};
    struct Case {
        const char* name;
        int defaultIndex;
        Indices expected;
    };
    // b is in the palette twice: the lower position wins.
    const std::vector<Case> cases = {
        {"default 0", 0, {0, 1, 2, 0, 0, 0, 1, 1}},
        {"default 7", 7, {0, 1, 2, 7, 7, 0, 1, 1}},
        {"default -1", -1, {0, 1, 2, -1, -1, 0, 1, 1}},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.name);
        IndexedImage image;
        fillPalette(image.imagePalette, {a, b, c, b});
        TBitmap bitmap;
        make24(bitmap, 4, 2, [&](int x, int y) { return source[y * 4 + x]; });
        // The default is stored exactly as given, even when it lies outside the palette, as 7 and
        // -1 do here with four colours.
        image.fromBitmap(bitmap, cs.defaultIndex);
        EXPECT_EQ(image.width, 4);
        EXPECT_EQ(image.height, 2);
        EXPECT_EQ(image.pixels, cs.expected);
        EXPECT_EQ(coloursOf(image.imagePalette), (std::vector<TColor>{a, b, c, b}))
            << "palette must not change";
    }
}

TEST(FromBitmap, MissingColoursBecomeTheDefaultAndRenderAsColourZero) {
    IndexedImage image;
    fillPalette(image.imagePalette, sixteenColours());
    TBitmap bitmap;
    // Red is x and green is y, so all 2304 colours differ. Blue is 0, while it is at least 0xA5 in
    // each palette colour, so no pixel can match.
    make24(bitmap, 48, 48, [](int x, int y) { return static_cast<TColor>(x + 256 * y); });
    image.fromBitmap(bitmap, 0);
    ASSERT_EQ(image.pixels.size(), 2304u);
    for (std::int32_t index : image.pixels)
        ASSERT_EQ(index, 0);
    // Once converted, a missing colour cannot be told from a real index 0: it renders as the first
    // palette colour, and the original is lost.
    const TBitmap& rendered = image.renderBitmap();
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x)
            ASSERT_EQ(pixelAt(rendered, x, y), sixteenColours()[0]);
}

TEST(FromBitmap, PaletteColourWithTopByteDoesNotMatchAPixel) {
    IndexedImage image;
    // Pixels come from three bytes and so have a zero top byte, while indexOf compares all 32
    // bits. 0x123456 therefore misses the entry at position 1 and takes the default 0.
    fillPalette(image.imagePalette, {0x000000, 0xFF123456});
    TBitmap bitmap;
    make24(bitmap, 1, 1, [](int, int) { return TColor{0x123456}; });
    image.fromBitmap(bitmap, 0);
    EXPECT_EQ(image.pixels, Indices{0});
}

TEST(FromBitmap, TakesAnySizeAndReplacesTheOldIndices) {
    const std::vector<TColor> colours = sixteenColours();
    struct Case {
        int width, height;
    };
    const std::vector<Case> cases = {{432, 240}, {47, 5}, {49, 1}, {2, 2}, {1, 1}, {0, 0}};
    // One image serves all the cases, so each conversion also has to replace the size and indices
    // left by the case before it, down to the empty 0 x 0 bitmap at the end.
    IndexedImage image;
    fillPalette(image.imagePalette, colours);
    // Gives the image 48 x 48 old indices to replace. The palette has to be filled first, because
    // decoding into an empty one adds black to it.
    image.decodeSprite(randomBytes(1).data());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        // Every seventh pixel has a colour the palette lacks.
        auto colourOf = [&](int x, int y) {
            // 0x010101 is certain to be missing, since the smallest red in the palette is 0x10.
            // Pixel (6, 0) is the first to get it.
            return (x + y) % 7 == 6 ? TColor{0x010101} : colours[(x + 2 * y) % 16];
        };
        TBitmap bitmap;
        make24(bitmap, c.width, c.height, colourOf);
        image.fromBitmap(bitmap, 0);
        ASSERT_EQ(image.width, c.width);
        ASSERT_EQ(image.height, c.height);
        ASSERT_EQ(image.pixels.size(), static_cast<std::size_t>(c.width) * c.height);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                // For example, pixel (3, 2) has the sum 5, so it is found at index 3 + 4 = 7,
                // while (4, 2) has the sum 6 and gets the default 0.
                const int expected = (x + y) % 7 == 6 ? 0 : (x + 2 * y) % 16;
                ASSERT_EQ(image.pixels[static_cast<std::size_t>(y) * c.width + x], expected) << x << "," << y;
            }
    }
}

TEST(FromBitmap, ConvertsTheSourceTo24Bit) {
    const std::vector<TColor> colours = {0x0000FF, 0x00FF00, 0xFF0000, 0x808080};
    struct Case {
        const char* name;
        TPixelFormat format;
    };
    const std::vector<Case> cases = {{"8-bit", pf8bit}, {"32-bit", pf32bit}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TBitmap bitmap;
        bitmap.SetPixelFormat(c.format);
        bitmap.SetSize(5, 3);
        // Makes sure the source really starts in the other format; otherwise the conversion below
        // would have nothing to do and the test would prove nothing.
        ASSERT_EQ(bitmap.PixelFormat(), c.format);
        if (c.format == pf8bit) {
            // An 8-bit pixel is a position in the colour table, so the table lists the same four
            // colours in the same order as colours above. qRgb takes red first: qRgb(255, 0, 0) is
            // the TColor 0x0000FF.
            bitmap.image().setColorTable(
                QList<QRgb>{qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(128, 128, 128)});
            // One byte per pixel here, so x indexes the row directly, without the factor of 3 that
            // the 24-bit helpers use.
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 5; ++x)
                    bitmap.ScanLine(y)[x] = static_cast<std::uint8_t>((x + y) % 4);
        } else {
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 5; ++x) {
                    // The channels are taken apart and passed by name because QRgb and TColor hold
                    // red and blue at opposite ends.
                    const TColor colour = colours[(x + y) % 4];
                    bitmap.image().setPixel(x, y, qRgb(redOf(colour), greenOf(colour), blueOf(colour)));
                }
        }
        IndexedImage image;
        // White comes first and does not occur in the source. A pixel that fails to match gets 0,
        // while the four real colours sit at 1 to 4, so a miss cannot pass for a hit.
        fillPalette(image.imagePalette, {0xFFFFFF, 0x0000FF, 0x00FF00, 0xFF0000, 0x808080});
        image.fromBitmap(bitmap, 0);
        // The conversion is done on the caller's bitmap itself, which stays 24-bit afterwards. Its
        // size and colours must survive that.
        EXPECT_EQ(bitmap.PixelFormat(), pf24bit);
        EXPECT_EQ(bitmap.Width(), 5);
        EXPECT_EQ(bitmap.Height(), 3);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x) {
                EXPECT_EQ(image.pixels[y * 5 + x], 1 + (x + y) % 4) << x << "," << y;
                EXPECT_EQ(pixelAt(bitmap, x, y), colours[(x + y) % 4]) << x << "," << y;
            }
    }
}

// ---------------------------------------------------------------------------------------------------------
// IndexedImage::paletteStrip and paletteFromBitmap

TEST(PaletteStrip, PaintsOneRowOfThePaletteAndLeavesThePictureAlone) {
    IndexedImage image;
    fillPalette(image.imagePalette, sixteenColours());
    image.width = 3;
    image.height = 2;
    image.pixels = {0, 1, 2, 3, 4, 5};
    TBitmap& strip = image.paletteStrip();
    // The strip shares the bitmap with renderBitmap: painting it overwrites the last rendered
    // picture, but not the width, height and indices that describe that picture.
    EXPECT_EQ(&strip, &image.bitmap);
    ASSERT_EQ(strip.Width(), 16);
    ASSERT_EQ(strip.Height(), 1);
    EXPECT_EQ(strip.PixelFormat(), pf24bit);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(pixelAt(strip, i, 0), sixteenColours()[i]) << "colour " << i;
    EXPECT_EQ(image.width, 3);
    EXPECT_EQ(image.height, 2);
    EXPECT_EQ(image.pixels, (Indices{0, 1, 2, 3, 4, 5}));

    // The picture can be brought back from the indices alone, so code that shows the strip has to
    // render again before it uses the bitmap as the picture.
    const TBitmap& rendered = image.renderBitmap();
    ASSERT_EQ(rendered.Width(), 3);
    ASSERT_EQ(rendered.Height(), 2);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(pixelAt(rendered, i % 3, i / 3), sixteenColours()[i]);
}

TEST(PaletteStrip, EmptyPaletteGivesAZeroByOneBitmap) {
    IndexedImage image;
    image.width = 2;
    image.height = 1;
    image.pixels = {4, 5};
    const TBitmap& strip = image.paletteStrip();
    // The width is the number of colours and the height is fixed at 1, so an empty palette gives a
    // bitmap with one row and no columns.
    EXPECT_EQ(strip.Width(), 0);
    EXPECT_EQ(strip.Height(), 1);
    EXPECT_EQ(image.width, 2);
    EXPECT_EQ(image.height, 1);
    EXPECT_EQ(image.pixels, (Indices{4, 5}));
}

TEST(PaletteFromBitmap, ReadsPixelsInRasterOrder) {
    const TColor tl = 0x0000FF, tr = 0x00FF00, bl = 0xFF0000, br = 0x123456;
    IndexedImage image;
    // Sixteen old colours are put in first, so that the result shows the palette being replaced
    // and not extended: only the four pixels remain.
    fillPalette(image.imagePalette, sixteenColours());
    TBitmap bitmap;
    make24(bitmap, 2, 2, [&](int x, int y) { return y == 0 ? (x == 0 ? tl : tr) : (x == 0 ? bl : br); });
    image.paletteFromBitmap(bitmap);
    EXPECT_EQ(coloursOf(image.imagePalette), (std::vector<TColor>{tl, tr, bl, br}));
}

TEST(PaletteFromBitmap, KeepsRepeatsAndHasNoLimit) {
    const TColor a = 0x0000FF, b = 0x00FF00;
    IndexedImage image;
    TBitmap bitmap;
    // Gives the pixels a, a, b. Dropping the repeat would move b from position 2 to 1 and break
    // any index that counts on the pixel's place.
    make24(bitmap, 3, 1, [&](int x, int) { return x == 2 ? b : a; });
    image.paletteFromBitmap(bitmap);
    EXPECT_EQ(coloursOf(image.imagePalette), (std::vector<TColor>{a, a, b}));
    EXPECT_EQ(image.imagePalette.indexOf(b), 2);

    // Rows of 47 pixels are padded in memory; the colours still follow one another row by row.
    TBitmap wide;
    // Each colour holds its own place, with the row in blue and the column in red. Pixel (5, 2) is
    // 0x020005 and must end up at position 2 * 47 + 5 = 99; padding bytes read as colours would
    // shift everything after the first row.
    make24(wide, 47, 3, [](int x, int y) { return static_cast<TColor>(0x10000 * y + x); });
    image.paletteFromBitmap(wide);
    ASSERT_EQ(image.imagePalette.colourCount(), 47 * 3);
    for (int i = 0; i < 47 * 3; ++i)
        ASSERT_EQ(image.imagePalette.colourAt(i), static_cast<TColor>(0x10000 * (i / 47) + i % 47)) << i;
}

TEST(PaletteFromBitmap, ConvertsTheSourceTo24Bit) {
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf8bit);
    bitmap.SetSize(3, 1);
    // Entry 0 has red 0x56, green 0x34 and blue 0x12, which is the TColor 0x123456; entry 1 is
    // pure blue, 0xFF0000. The pixel bytes 1, 0, 1 below then give blue, 0x123456, blue.
    bitmap.image().setColorTable(QList<QRgb>{qRgb(0x56, 0x34, 0x12), qRgb(0, 0, 0xFF)});
    bitmap.ScanLine(0)[0] = 1;
    bitmap.ScanLine(0)[1] = 0;
    bitmap.ScanLine(0)[2] = 1;
    IndexedImage image;
    image.paletteFromBitmap(bitmap);
    EXPECT_EQ(bitmap.PixelFormat(), pf24bit);
    EXPECT_EQ(coloursOf(image.imagePalette), (std::vector<TColor>{0xFF0000, 0x123456, 0xFF0000}));
}

TEST(PaletteFromBitmap, ReadsBackAStrip) {
    std::vector<TColor> colours = sixteenColours();
    colours.push_back(colours[3]); // a repeat, and more than 16
    IndexedImage image;
    fillPalette(image.imagePalette, colours);
    TBitmap copy;
    // Takes the strip into a separate bitmap, so that this half of the test does not read from the
    // bitmap that image owns.
    copy.Assign(image.paletteStrip());
    IndexedImage other;
    other.paletteFromBitmap(copy);
    EXPECT_EQ(coloursOf(other.imagePalette), colours);
    // Straight from the strip bitmap too, into the image that painted it.
    image.paletteFromBitmap(image.paletteStrip());
    // Here the source was image.bitmap itself. That works because the strip is fully painted
    // before the palette is replaced, and refilling the palette must not repaint the bitmap while
    // it is being read.
    EXPECT_EQ(coloursOf(image.imagePalette), colours);
}

// ---------------------------------------------------------------------------------------------------------
// Sprite codec

// The pixel that the high nibble of byte b feeds, found by walking rows of 8 pixels down a strip of 24
// rows, strip by strip to the right, and wrapping into the bottom half after 48 columns.
std::pair<int, int> leftPixelOfByte(int b) {
    // Each byte holds two pixels, so 2 * b is the pixel's number in one endless strip 8 pixels
    // wide. Byte 575 gives 1150, which is row 143, column 6.
    int y = 2 * b / 8, x = 2 * b % 8;
    // Each 24 rows move the pixel one strip to the right. Row 143 takes five steps and ends at row
    // 23, column 46. This has to finish before the wrap below, which needs the final column.
    while (y >= 24) {
        y -= 24;
        x += 8;
    }
    // Byte 576 arrives here at column 48, row 0 and wraps to (0, 24). The last byte, 1151, arrives
    // at column 94, so one wrap is enough for a sprite.
    while (x >= 48) {
        x -= 48;
        y += 24;
    }
    return {x, y};
}

TEST(SpriteCodec, BytesFeedTheseTwoPixels) {
    struct Case {
        int offset;
        int leftX, leftY, rightX, rightY;
    };
    // The offsets sit at the edges of the layout: 4 starts the second row, 32 the ninth, 96 the
    // second strip of 24 rows and 576 the bottom half, with the last byte before several of these
    // steps as well.
    const std::vector<Case> cases = {
        {0, 0, 0, 1, 0},        {3, 6, 0, 7, 0},        {4, 0, 1, 1, 1},       {32, 0, 8, 1, 8},
        {95, 6, 23, 7, 23},     {96, 8, 0, 9, 0},       {191, 14, 23, 15, 23}, {480, 40, 0, 41, 0},
        {575, 46, 23, 47, 23},  {576, 0, 24, 1, 24},    {671, 6, 47, 7, 47},   {672, 8, 24, 9, 24},
        {1056, 40, 24, 41, 24}, {1151, 46, 47, 47, 47},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("offset " + std::to_string(c.offset));
        Bytes bytes(spriteBytes, 0);
        // The two halves differ, so swapped nibbles show up, and both are non-zero, so they stand
        // out from the rest of the picture.
        bytes[c.offset] = 0xAB;
        IndexedImage image;
        image.decodeSprite(bytes.data());
        ASSERT_EQ(image.pixels.size(), 2304u);
        Indices expected(spritePixels, 0);
        expected[at(c.leftX, c.leftY)] = 0xA;
        expected[at(c.rightX, c.rightY)] = 0xB;
        EXPECT_EQ(image.pixels, expected);

        IndexedImage picture;
        setSpritePicture(picture, expected);
        // Filled with a value that does not belong in the result: encodeSprite has to write every
        // byte, including the zero ones, and not only those with a non-zero pixel.
        Bytes encoded(spriteBytes, 0xEE);
        picture.encodeSprite(encoded.data());
        EXPECT_EQ(encoded, bytes);
    }
}

TEST(SpriteCodec, EveryByteFeedsItsOwnPairOfPixels) {
    const Bytes bytes = randomBytes(7);
    IndexedImage image;
    image.decodeSprite(bytes.data());
    ASSERT_EQ(image.pixels.size(), 2304u);
    // Counts how often each pixel is fed. A count of exactly 1 everywhere shows that the bytes
    // cover the whole picture with neither gaps nor overlaps.
    std::vector<int> fed(spritePixels, 0);
    for (int b = 0; b < spriteBytes; ++b) {
        const auto [x, y] = leftPixelOfByte(b);
        ASSERT_EQ(image.pixels[at(x, y)], bytes[b] >> 4) << "byte " << b;
        ASSERT_EQ(image.pixels[at(x + 1, y)], bytes[b] & 15) << "byte " << b;
        ++fed[at(x, y)];
        ++fed[at(x + 1, y)];
    }
    for (int i = 0; i < spritePixels; ++i)
        ASSERT_EQ(fed[i], 1) << "pixel " << i % 48 << "," << i / 48;
}

TEST(SpriteCodec, DecodesTheHighNibbleToTheLeft) {
    Bytes bytes(spriteBytes, 0);
    // 0x12 has the high nibble 1, which goes to the left pixel, and the low nibble 2, which goes
    // to the right.
    bytes[0] = 0x12;
    IndexedImage image;
    image.decodeSprite(bytes.data());
    EXPECT_EQ(image.pixels[at(0, 0)], 1);
    EXPECT_EQ(image.pixels[at(1, 0)], 2);
}

TEST(SpriteCodec, ZeroBytesDecodeToIndexZero) {
    const Bytes bytes(spriteBytes, 0);
    IndexedImage image;
    image.decodeSprite(bytes.data());
    EXPECT_EQ(image.width, 48);
    EXPECT_EQ(image.height, 48);
    EXPECT_EQ(image.pixels, Indices(spritePixels, 0));
}

TEST(SpriteCodec, EncodeAfterDecodeGivesBackTheBytes) {
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const Bytes bytes = randomBytes(seed);
        IndexedImage image;
        image.decodeSprite(bytes.data());
        Bytes encoded(spriteBytes, 0);
        image.encodeSprite(encoded.data());
        EXPECT_EQ(encoded, bytes);
    }
    // The uniform fills cover both ends of the nibble range, 0 and 15, and 0x5A gives each byte
    // two different halves.
    for (std::uint8_t fill : {std::uint8_t{0x00}, std::uint8_t{0xFF}, std::uint8_t{0x5A}}) {
        SCOPED_TRACE("every byte " + std::to_string(fill));
        const Bytes bytes(spriteBytes, fill);
        IndexedImage image;
        image.decodeSprite(bytes.data());
        Bytes encoded(spriteBytes, 0);
        image.encodeSprite(encoded.data());
        EXPECT_EQ(encoded, bytes);
    }
}

TEST(SpriteCodec, DecodeAfterEncodeGivesBackThePicture) {
    for (unsigned seed : {11u, 12u, 13u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        Indices picture(spritePixels);
        // Indices are kept to 0 to 15 because encoding keeps four bits of each; a larger index
        // could not come back from the round trip.
        for (std::int32_t& index : picture)
            index = static_cast<std::int32_t>(random() % 16);
        IndexedImage image;
        setSpritePicture(image, picture);
        Bytes bytes(spriteBytes, 0);
        image.encodeSprite(bytes.data());
        // Decoding goes into a fresh image, so the result cannot come from indices that were
        // already there.
        IndexedImage decoded;
        decoded.decodeSprite(bytes.data());
        EXPECT_EQ(decoded.pixels, picture);
    }
}

TEST(SpriteCodec, EncodeKeepsTheLowFourBitsOfEachIndex) {
    Indices picture(spritePixels, 0);
    picture[at(0, 0)] = 16;
    picture[at(1, 0)] = 17;
    picture[at(2, 0)] = -1;
    picture[at(3, 0)] = 0;
    picture[at(4, 0)] = 1000; // 0x3E8
    picture[at(5, 0)] = INT_MIN;
    picture[at(6, 0)] = -16;
    picture[at(7, 0)] = INT_MAX;
    IndexedImage image;
    setSpritePicture(image, picture);
    Bytes bytes(spriteBytes, 0xEE);
    image.encodeSprite(bytes.data());
    // Pairs of pixels make the bytes: 16 and 17 keep 0 and 1, giving 0x01; -1 and 0 give 0xF0;
    // 1000 and INT_MIN keep 8 and 0, giving 0x80; -16 and INT_MAX keep 0 and 15, giving 0x0F.
    // Values are cut to four bits, not clamped to 15.
    EXPECT_EQ(bytes[0], 0x01);
    EXPECT_EQ(bytes[1], 0xF0);
    EXPECT_EQ(bytes[2], 0x80);
    EXPECT_EQ(bytes[3], 0x0F);
    for (int b = 4; b < spriteBytes; ++b)
        ASSERT_EQ(bytes[b], 0) << "byte " << b;
}

TEST(SpriteCodec, EncodeDoesNotUseThePalette) {
    const Bytes bytes = randomBytes(5);
    for (const std::vector<TColor>& colours :
         {std::vector<TColor>{}, std::vector<TColor>{0xFFFFFF}, sixteenColours()}) {
        SCOPED_TRACE(std::to_string(colours.size()) + " colours");
        IndexedImage image;
        image.decodeSprite(bytes.data());
        // The palette is filled after decoding because decoding puts black into an empty one.
        // fillPalette clears that again, so the first case really encodes with no colours.
        fillPalette(image.imagePalette, colours);
        Bytes encoded(spriteBytes, 0);
        image.encodeSprite(encoded.data());
        EXPECT_EQ(encoded, bytes);
        // Encoding must also leave an empty palette empty, unlike decoding.
        EXPECT_EQ(coloursOf(image.imagePalette), colours);
    }
}

TEST(SpriteCodec, DecodingIntoAnEmptyPalettePutsBlackInIt) {
    const Bytes bytes = randomBytes(3);
    IndexedImage image;
    image.decodeSprite(bytes.data());
    EXPECT_EQ(coloursOf(image.imagePalette), (std::vector<TColor>{0x000000}));
    // Every index of 1 to 15 lies outside that palette and renders black too.
    const TBitmap& rendered = image.renderBitmap();
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x)
            ASSERT_EQ(pixelAt(rendered, x, y), 0u);
    // A second decode leaves the one colour alone.
    image.decodeSprite(bytes.data());
    EXPECT_EQ(coloursOf(image.imagePalette), (std::vector<TColor>{0x000000}));
}

TEST(SpriteCodec, DecodingLeavesAFilledPaletteAlone) {
    for (const std::vector<TColor>& colours :
         {std::vector<TColor>{0xFFFFFF}, std::vector<TColor>{0x0000FF, 0x00FF00, 0xFF0000},
          sixteenColours()}) {
        SCOPED_TRACE(std::to_string(colours.size()) + " colours");
        IndexedImage image;
        fillPalette(image.imagePalette, colours);
        // The temporary vector lives until the end of this full statement, so its data pointer
        // stays valid for the whole call.
        image.decodeSprite(randomBytes(9).data());
        EXPECT_EQ(coloursOf(image.imagePalette), colours);
    }
}

TEST(SpriteCodec, DecodingResizesAnyPictureTo48By48) {
    IndexedImage image;
    fillPalette(image.imagePalette, sixteenColours());
    TBitmap sheet;
    make24(sheet, 432, 240, [](int x, int y) { return sixteenColours()[(x + y) % 16]; });
    image.fromBitmap(sheet, 0);
    ASSERT_EQ(image.pixels.size(), 432u * 240u);
    // Gives the bitmap its 432 x 240 size, which the checks after decoding need in order to show
    // that decodeSprite left it alone.
    image.renderBitmap();

    const Bytes bytes = randomBytes(4);
    image.decodeSprite(bytes.data());
    EXPECT_EQ(image.width, 48);
    EXPECT_EQ(image.height, 48);
    EXPECT_EQ(image.pixels.size(), 2304u);
    // Until the next render the bitmap still shows the old sheet while width and height already
    // say 48, so the two must not be assumed to match after decoding.
    EXPECT_EQ(image.bitmap.Width(), 432) << "decoding does not render";
    EXPECT_EQ(image.bitmap.Height(), 240);
    Bytes encoded(spriteBytes, 0);
    image.encodeSprite(encoded.data());
    EXPECT_EQ(encoded, bytes);
    const TBitmap& rendered = image.renderBitmap();
    EXPECT_EQ(rendered.Width(), 48);
    EXPECT_EQ(rendered.Height(), 48);
}

// The image handed to encodeSprite is always 48 x 48 in the program; one of another size must still be
// encoded without reading outside its indices, and must stay safe to render as the 48 x 48 it becomes.
TEST(SpriteCodec, EncodingAPictureOfAnotherSizeStaysInsideIt) {
    struct Case {
        const char* name;
        int width, height; // -1: a new image, never filled
    };
    const std::vector<Case> cases = {
        {"new image", -1, -1}, {"0 x 0", 0, 0},     {"10 x 10", 10, 10},     {"47 x 48", 47, 48},
        {"48 x 47", 48, 47},   {"49 x 49", 49, 49}, {"432 x 240", 432, 240},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IndexedImage image;
        fillPalette(image.imagePalette, sixteenColours());
        // The -1 case skips fromBitmap and encodes an image whose width, height and indices were
        // never set, while 0 x 0 goes through the conversion first.
        if (c.width >= 0) {
            TBitmap bitmap;
            make24(bitmap, c.width, c.height,
                   [](int x, int y) { return sixteenColours()[(x * 7 + y) % 16]; });
            image.fromBitmap(bitmap, 0);
        }
        Bytes out(spriteBytes, 0);
        image.encodeSprite(out.data());
        // encodeSprite changes the image it encodes: width and height become 48 whatever they
        // were, so a caller cannot count on the old size afterwards.
        EXPECT_EQ(image.width, 48);
        EXPECT_EQ(image.height, 48);
        // A lower bound and not an exact size: 47 x 48 has only 2256 indices and has to grow to
        // 2304, whereas 49 x 49 has 2401 and may keep the surplus. Rendering at 48 x 48 needs at
        // least 2304.
        EXPECT_GE(image.pixels.size(), 2304u);
        const TBitmap& rendered = image.renderBitmap();
        EXPECT_EQ(rendered.Width(), 48);
        EXPECT_EQ(rendered.Height(), 48);
    }
}

} // namespace
