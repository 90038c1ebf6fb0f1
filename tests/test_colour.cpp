// Tests of the Mega Drive colour model (MdColor and its conversions, bitmap reduction) and of the palette
// presets.
#include "app/EditorState.h"
#include "colour/MdColor.h"
#include "colour/PalettePresets.h"
#include "image/palette.h"
#include "vcl/TBitmap.h"
#include <QList>
#include <QRgb>
#include <array>
#include <climits>
#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// The intensity each 3-bit component stands for, written out in hexadecimal.
constexpr std::array<int, 8> levelHex = {0x00, 0x24, 0x49, 0x6D, 0x92, 0xB6, 0xDB, 0xFF};

// The intensities that reduce to each component, both ends inclusive.
struct IntensityRange {
    // Both bounds belong to the range, so neighbouring ranges may not share a value.
    int low, high, component;
};
// Component k starts at the first whole intensity not below (k - 0.5) * 255 / 7. For k = 1 that is
// 18.2, so 19; for k = 4 it is 127.5, so 128. The ranges follow each other without gap or overlap
// from 0 to 255. They are written out so that the expected values do not come from the formula
// under test.
constexpr std::array<IntensityRange, 8> reductionRanges = {{{0, 18, 0},
                                                            {19, 54, 1},
                                                            {55, 91, 2},
                                                            {92, 127, 3},
                                                            {128, 163, 4},
                                                            {164, 200, 5},
                                                            {201, 236, 6},
                                                            {237, 255, 7}}};

// Takes 0 to 255 only. Any other value records a failure and gives -1, which is no valid index
// into levelHex, so callers mask or bound their values first.
int componentFromRanges(int intensity) {
    for (const IntensityRange& range : reductionRanges)
        if (intensity >= range.low && intensity <= range.high)
            return range.component;
    ADD_FAILURE() << "no range holds " << intensity;
    return -1;
}

// The intensity an 8-bit channel value snaps to.
int snappedIntensity(int intensity) {
    // For example, 64 lies in 55 to 91, so its component is 2 and the result is 0x49, or 73.
    return levelHex[componentFromRanges(intensity)];
}

// Red and blue full, green empty. It reads the same in either byte order, and it is the expected
// colour 0 of presets 0 to 4.
constexpr TColor magenta = 0xFF00FF;

// ---------------------------------------------------------------------------------------------------------
// roundHalfUp, expandComponent, reduceComponent

TEST(RoundHalfUp, RoundsHalvesTowardsPositiveInfinity) {
    struct Case {
        float x;
        std::int32_t expected;
    };
    // The halves are the telling cases, and a float holds them exactly. Here -1.5 gives -1, where
    // std::round would give -2, and 2.5 gives 3, where rounding to even would give 2. The values
    // just beside a half show that the limit is not shifted.
    const std::vector<Case> cases = {
        {0.0f, 0},  {0.5f, 1},   {1.5f, 2},   {2.5f, 3},   {2.4999f, 2},  {0.4999f, 0},
        {-0.5f, 0}, {-1.5f, -1}, {-2.5f, -2}, {-2.6f, -3}, {-2.4f, -2},   {-0.1f, 0},
        {7.0f, 7},  {6.99f, 7},  {3.2f, 3},   {-7.0f, -7}, {255.5f, 256}, {-255.5f, -255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("x = " + std::to_string(c.x));
        EXPECT_EQ(roundHalfUp(c.x), c.expected);
    }
}

TEST(ExpandComponent, GivesTheEightMegaDriveIntensities) {
    for (int c = 0; c < 8; ++c) {
        SCOPED_TRACE("component " + std::to_string(c));
        // The table and the function are compared separately with the handwritten levels, so that
        // the two cannot drift apart unnoticed.
        EXPECT_EQ(mdLevels[c], levelHex[c]);
        EXPECT_EQ(expandComponent(static_cast<std::uint8_t>(c)), levelHex[c]);
    }
}

TEST(ExpandComponent, AgreesWithTheRoundedScaling) {
    for (int c = 0; c < 8; ++c) {
        SCOPED_TRACE("component " + std::to_string(c));
        // Component 1 scales to 36.43 and rounds to 36, which is 0x24; component 4 scales to
        // 145.71 and rounds to 146, which is 0x92. The product is worked out in double and
        // narrowed at the end, since roundHalfUp is tested on floats.
        const float scaled = static_cast<float>(c * (1.0 / 7) * 255);
        EXPECT_EQ(expandComponent(static_cast<std::uint8_t>(c)), roundHalfUp(scaled));
    }
}

TEST(ReduceComponent, MapsEveryIntensityToItsRange) {
    for (int v = 0; v < 256; ++v) {
        SCOPED_TRACE("intensity " + std::to_string(v));
        EXPECT_EQ(reduceComponent(v), componentFromRanges(v));
    }
}

TEST(ReduceComponent, UsesOnlyTheLowEightBits) {
    EXPECT_EQ(reduceComponent(0x1FF), 7);
    EXPECT_EQ(reduceComponent(0x100), 0);
    EXPECT_EQ(reduceComponent(-1), 7);   // low byte 0xFF
    EXPECT_EQ(reduceComponent(-256), 0); // low byte 0x00
    // Each mask sets bits above the low byte and leaves the byte itself as it was. With v = 64, v
    // | 0x100 is 320 and must still give 2. INT_MIN makes the value negative, so neither a large
    // number nor a sign may affect the result.
    for (int v = 0; v < 256; ++v) {
        SCOPED_TRACE("intensity " + std::to_string(v));
        const int expected = componentFromRanges(v);
        EXPECT_EQ(reduceComponent(v | 0x100), expected);
        EXPECT_EQ(reduceComponent(v | 0xFF00), expected);
        EXPECT_EQ(reduceComponent(v | 0x7FFFFF00), expected);
        EXPECT_EQ(reduceComponent(v | INT_MIN), expected);
    }
}

TEST(ReduceComponent, AgreesWithTheRoundedScaling) {
    // These are the two ends of every range, plus two values above 255: 0x1FF counts as 255 and
    // gives 7, and 0x1234 counts as 0x34, or 52, and gives 1.
    for (int v : {0, 1, 18, 19, 54, 55, 91, 92, 127, 128, 163, 164, 200, 201, 236, 237, 255, 0x1FF, 0x1234}) {
        SCOPED_TRACE("value " + std::to_string(v));
        const float scaled = static_cast<float>((v & 255) * (1.0 / 255) * 7);
        EXPECT_EQ(reduceComponent(v), roundHalfUp(scaled));
    }
    // No intensity lands exactly on a half, because 14 * v would then have to be an odd multiple
    // of 255, and 14 * v is even. The way halves round therefore cannot change a result here.
    for (int v = 0; v < 256; ++v) {
        SCOPED_TRACE("intensity " + std::to_string(v));
        EXPECT_EQ(reduceComponent(v), roundHalfUp(static_cast<float>(v * (1.0 / 255) * 7)));
    }
}

TEST(ReduceComponent, UndoesExpandComponent) {
    // Holds in this direction only. Component 3 expands to 109, which lies in 92 to 127 and comes
    // back as 3, but an intensity such as 100 would come back as 109.
    for (int c = 0; c < 8; ++c) {
        SCOPED_TRACE("component " + std::to_string(c));
        EXPECT_EQ(reduceComponent(expandComponent(static_cast<std::uint8_t>(c))), c);
    }
}

// ---------------------------------------------------------------------------------------------------------
// MdColor

TEST(MdColor, SettersIgnoreValuesOfEightOrMore) {
    MdColor md;
    md.setRed(3);
    md.setGreen(4);
    md.setBlue(5);
    // The start values 3, 4 and 5 are chosen so that keeping only the low three bits would show: 8
    // and 128 would become 0, 9 would become 1 and 255 would become 7, none of which matches a
    // stored component.
    for (std::uint8_t tooLarge : {std::uint8_t{8}, std::uint8_t{9}, std::uint8_t{128}, std::uint8_t{255}}) {
        SCOPED_TRACE("value " + std::to_string(tooLarge));
        md.setRed(tooLarge);
        md.setGreen(tooLarge);
        md.setBlue(tooLarge);
        EXPECT_EQ(md.red(), 3);
        EXPECT_EQ(md.green(), 4);
        EXPECT_EQ(md.blue(), 5);
    }
}

TEST(MdColor, SettersStoreEachComponentOnItsOwn) {
    MdColor md;
    md.setRed(3);
    md.setGreen(0);
    md.setBlue(0);
    // Red is overwritten while both neighbours are 0, and later cleared while green is 7. Old bits
    // left in place or bits spilling into a neighbour would show in one of these steps.
    md.setRed(7);
    EXPECT_EQ(md.red(), 7);
    EXPECT_EQ(md.green(), 0);
    EXPECT_EQ(md.blue(), 0);
    md.setGreen(7);
    md.setBlue(0);
    EXPECT_EQ(md.red(), 7);
    EXPECT_EQ(md.green(), 7);
    EXPECT_EQ(md.blue(), 0);
    md.setBlue(1);
    md.setRed(0);
    EXPECT_EQ(md.red(), 0);
    EXPECT_EQ(md.green(), 7);
    EXPECT_EQ(md.blue(), 1);
}

TEST(MdColor, FromLevelsRoundsEachLevelHalfUp) {
    // Red and blue sit exactly on a half and go up, to 3 and 1. Green lies just below one and goes
    // down to 6.
    const MdColor md = fromLevels(2.5f, 6.4999f, 0.5f);
    EXPECT_EQ(md.red(), 3);
    EXPECT_EQ(md.green(), 6);
    EXPECT_EQ(md.blue(), 1);
}

TEST(MdColor, FromLevelsOfTheFourBitPresetLevels) {
    // Preset data gives each channel as a 4-bit intensity n, on the 0..7 scale n * 7 / 15.
    constexpr std::array<int, 16> expected = {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7};
    // The sixteen levels fall in pairs onto the eight components, so the result equals n / 2 in
    // whole numbers. For n = 5 the level is 2.33 and gives 2; for n = 8 it is 3.73 and gives 4.
    for (int n = 0; n < 16; ++n) {
        SCOPED_TRACE("n = " + std::to_string(n));
        const float level = static_cast<float>(n * 7.0 / 15);
        // Green runs the opposite way, so its expected component is read from the other end of the
        // table and differs from that of red and blue for every n.
        const MdColor md = fromLevels(level, static_cast<float>((15 - n) * 7.0 / 15), level);
        EXPECT_EQ(md.red(), expected[n]);
        EXPECT_EQ(md.green(), expected[15 - n]);
        EXPECT_EQ(md.blue(), expected[n]);
    }
}

TEST(MdColor, ToTColorPutsRedLowAndBlueHigh) {
    MdColor md;
    md.setRed(1);
    md.setGreen(2);
    md.setBlue(3);
    // Components 1, 2 and 3 expand to 0x24, 0x49 and 0x6D. With blue in the highest of the three
    // bytes this reads 0x6D4924.
    EXPECT_EQ(toTColor(md), 0x6D4924u);
    md.setRed(7);
    md.setGreen(0);
    md.setBlue(0);
    EXPECT_EQ(toTColor(md), 0x0000FFu);
    md.setRed(0);
    md.setBlue(7);
    EXPECT_EQ(toTColor(md), 0xFF0000u);
}

TEST(MdColor, ToTColorCoversTheWholeGrid) {
    // All 512 colours are tried. Turning each back with fromTColor also proves that no two of them
    // share a TColor. ASSERT stops at the first mismatch instead of reporting hundreds.
    for (int r = 0; r < 8; ++r)
        for (int g = 0; g < 8; ++g)
            for (int b = 0; b < 8; ++b) {
                MdColor md;
                md.setRed(static_cast<std::uint8_t>(r));
                md.setGreen(static_cast<std::uint8_t>(g));
                md.setBlue(static_cast<std::uint8_t>(b));
                const TColor colour = toTColor(md);
                const TColor expected =
                    static_cast<TColor>(levelHex[b] << 16 | levelHex[g] << 8 | levelHex[r]);
                ASSERT_EQ(colour, expected) << r << "," << g << "," << b;
                const MdColor back = fromTColor(colour);
                ASSERT_EQ(back.red(), r);
                ASSERT_EQ(back.green(), g);
                ASSERT_EQ(back.blue(), b);
            }
}

// ---------------------------------------------------------------------------------------------------------
// fromTColor and quantiseColour

TEST(QuantiseColour, SnapsEachChannelToTheNearestLevel) {
    struct Case {
        const char* name;
        TColor input;         // 0xBBGGRR, top byte as given
        int red, green, blue; // components
        TColor expected;
    };
    // In "distinct channels" 0xE04012 splits into blue 224, green 64 and red 18, giving components
    // 6, 2 and 0 and the colour 0xDB4900. The two range cases differ by one in every channel, for
    // instance blue 164 against 163, and so fall into neighbouring components, 5 and 4.
    const std::vector<Case> cases = {
        {"white stays white", 0xFFFFFF, 7, 7, 7, 0xFFFFFF},
        {"black stays black", 0x000000, 0, 0, 0, 0x000000},
        {"mid grey 128", 0x808080, 4, 4, 4, 0x929292},
        {"red 170", 0x0000AA, 5, 0, 0, 0x0000B6},
        {"grey 160", 0xA0A0A0, 4, 4, 4, 0x929292},
        {"grey 64", 0x404040, 2, 2, 2, 0x494949},
        {"cyan 224", 0xE0E000, 0, 6, 6, 0xDBDB00},
        {"distinct channels", 0xE04012, 0, 2, 6, 0xDB4900},
        {"lowest intensity of a range", 0xA48037, 2, 4, 5, 0xB69249},
        {"highest intensity of a range", 0xA37F36, 1, 3, 4, 0x926D24},
        {"top byte set is ignored and cleared", 0xFFED1312, 0, 1, 7, 0x00FF2400},
        {"top byte alone", 0x80000000, 0, 0, 0, 0x000000},
        {"top byte with white", 0x01FFFFFF, 7, 7, 7, 0xFFFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MdColor md = fromTColor(c.input);
        EXPECT_EQ(md.red(), c.red);
        EXPECT_EQ(md.green(), c.green);
        EXPECT_EQ(md.blue(), c.blue);
        EXPECT_EQ(quantiseColour(c.input), c.expected);
    }
}

TEST(QuantiseColour, IsIdempotentAndChannelwiseOverAllColours) {
    // Channels do not influence each other, so a table of 256 results is enough to predict any of
    // the 16,777,216 colours by three lookups. Filling it once keeps the large loop cheap.
    std::array<int, 256> snapped{};
    for (int v = 0; v < 256; ++v)
        snapped[v] = snappedIntensity(v);
    // Neighbouring colours mostly snap to the same colour: a snapped colour is quantised again only when it
    // differs from the previous one.
    int failures = 0;
    // No correct result has its top byte set, so this value matches none and the first colour is
    // really quantised twice.
    TColor previous = 0xFFFFFFFF;
    // Stops after ten failures, since a broken conversion would otherwise print a message for
    // millions of colours.
    for (TColor c = 0; c < 0x1000000u && failures < 10; ++c) {
        const TColor once = quantiseColour(c);
        const TColor expected = static_cast<TColor>(snapped[(c >> 16) & 0xFF] << 16 |
                                                    snapped[(c >> 8) & 0xFF] << 8 | snapped[c & 0xFF]);
        // If the result equals the one before, its second pass has already been checked, and
        // repeating it would tell nothing new.
        const TColor twice = once == previous ? once : quantiseColour(once);
        previous = once;
        if (once != expected || twice != once) {
            ++failures;
            ADD_FAILURE() << std::hex << "colour 0x" << c << ": once 0x" << once << ", twice 0x" << twice
                          << ", expected 0x" << expected;
        }
    }
    EXPECT_EQ(failures, 0);
}

// ---------------------------------------------------------------------------------------------------------
// reduceBitmapToMd

// A 24-bit bitmap of the given size; every byte of the row memory, padding included, is filled by fill.
template <typename Fill> void fillRows(TBitmap& bitmap, Fill fill) {
    // The fill function gets a byte index, not a pixel index, and it runs past the last pixel:
    // where rows are rounded up to four bytes, a 24-bit row 47 pixels wide has 141 pixel bytes and
    // 3 more of padding.
    const int rowBytes = bitmap.image().bytesPerLine();
    for (int y = 0; y < bitmap.Height(); ++y) {
        std::uint8_t* row = bitmap.ScanLine(y);
        for (int i = 0; i < rowBytes; ++i)
            row[i] = fill(i, y);
    }
}

TEST(ReduceBitmapToMd, SnapsTheBytesOfOnePixel) {
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(1, 1);
    std::uint8_t* pixel = bitmap.ScanLine(0);
    pixel[0] = 0xE0; // blue
    pixel[1] = 0x40; // green
    pixel[2] = 0x12; // red
    reduceBitmapToMd(bitmap);
    // The row is fetched again after the call, so the test does not rely on the bitmap keeping the
    // same memory.
    const std::uint8_t* after = bitmap.ScanLine(0);
    EXPECT_EQ(after[0], 0xDB);
    EXPECT_EQ(after[1], 0x49);
    EXPECT_EQ(after[2], 0x00);
    EXPECT_EQ(bitmap.PixelFormat(), pf24bit);
}

TEST(ReduceBitmapToMd, SnapsEveryIntensityInEveryChannel) {
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(256, 3);
    // Row y puts intensity x into channel y and arbitrary values into the other two.
    for (int y = 0; y < 3; ++y) {
        // Each row moves one channel through all 256 intensities while the others hold scattered
        // values, so a result that depended on a neighbouring channel would show.
        std::uint8_t* row = bitmap.ScanLine(y);
        for (int x = 0; x < 256; ++x)
            for (int channel = 0; channel < 3; ++channel)
                row[3 * x + channel] =
                    static_cast<std::uint8_t>(channel == y ? x : (x * 37 + channel * 91) & 0xFF);
    }
    reduceBitmapToMd(bitmap);
    for (int y = 0; y < 3; ++y) {
        const std::uint8_t* row = bitmap.ScanLine(y);
        for (int x = 0; x < 256; ++x)
            for (int channel = 0; channel < 3; ++channel) {
                // The reduction has overwritten the input, so the same formula works it out again.
                // At x = 10 in channel 1 of row 0 it gives 461, masked to 205, which must have
                // become 0xDB.
                const int original = channel == y ? x : (x * 37 + channel * 91) & 0xFF;
                ASSERT_EQ(row[3 * x + channel], snappedIntensity(original))
                    << "row " << y << " pixel " << x << " channel " << channel;
            }
    }
}

TEST(ReduceBitmapToMd, LeavesTheRowPaddingAlone) {
    // Rows of 3, 141, 144 and 147 pixel bytes. Rounded up to four, 48 pixels leave no padding and
    // the other widths leave one or three bytes, so both situations are covered.
    for (int width : {1, 47, 48, 49}) {
        SCOPED_TRACE("width " + std::to_string(width));
        TBitmap bitmap;
        bitmap.SetPixelFormat(pf24bit);
        bitmap.SetSize(width, 4);
        const int pixelBytes = 3 * width;
        const int rowBytes = bitmap.image().bytesPerLine();
        ASSERT_GE(rowBytes, pixelBytes);
        // Padding gets 0x5A, which would snap to 0x49 if it were treated as a pixel byte.
        fillRows(bitmap, [&](int i, int y) {
            return static_cast<std::uint8_t>(i < pixelBytes ? (i * 13 + y * 7) & 0xFF : 0x5A);
        });
        reduceBitmapToMd(bitmap);
        ASSERT_EQ(bitmap.Width(), width);
        ASSERT_EQ(bitmap.Height(), 4);
        for (int y = 0; y < 4; ++y) {
            const std::uint8_t* row = bitmap.ScanLine(y);
            for (int i = 0; i < rowBytes; ++i) {
                // Pixel bytes must be snapped and padding must keep its filler. Byte 5 of row 2
                // held 79 and becomes 0x49, the same value snapped padding would have, so the
                // message gives row and byte to tell the two apart.
                const int expected = i < pixelBytes ? snappedIntensity((i * 13 + y * 7) & 0xFF) : 0x5A;
                ASSERT_EQ(row[i], expected) << "row " << y << " byte " << i;
            }
        }
    }
}

TEST(ReduceBitmapToMd, ConvertsAnEightBitBitmapAndSnapsIt) {
    // qRgb takes red first, while a TColor has red in its lowest byte, so the entries read the
    // other way round in the list of expected colours. Entry 0 is red 0x12, green 0x40 and blue
    // 0xE0, and appears there as 0xDB4900.
    const QList<QRgb> colourTable = {qRgb(0x12, 0x40, 0xE0), qRgb(128, 128, 128), qRgb(255, 255, 255),
                                     qRgb(170, 0, 0), qRgb(0, 224, 224)};
    // The same colours as TColor (0xBBGGRR), snapped.
    const std::vector<TColor> snapped = {0xDB4900, 0x929292, 0xFFFFFF, 0x0000B6, 0xDBDB00};
    for (int width : {47, 48, 49}) {
        SCOPED_TRACE("width " + std::to_string(width));
        TBitmap bitmap;
        bitmap.SetPixelFormat(pf8bit);
        bitmap.SetSize(width, 3);
        ASSERT_EQ(bitmap.PixelFormat(), pf8bit);
        // The pixels of an 8-bit bitmap are only indices, so they have no colour without this
        // table. The conversion must look them up before it snaps; snapping the index bytes
        // themselves would give wrong colours.
        bitmap.image().setColorTable(colourTable);
        for (int y = 0; y < 3; ++y) {
            std::uint8_t* row = bitmap.ScanLine(y);
            // The index moves on by one per pixel and per row, so neighbouring pixels differ and a
            // shift sideways or between rows is noticed.
            for (int x = 0; x < width; ++x)
                row[x] = static_cast<std::uint8_t>((x + y) % colourTable.size());
        }
        reduceBitmapToMd(bitmap);
        ASSERT_EQ(bitmap.PixelFormat(), pf24bit);
        ASSERT_EQ(bitmap.Width(), width);
        ASSERT_EQ(bitmap.Height(), 3);
        for (int y = 0; y < 3; ++y) {
            const std::uint8_t* row = bitmap.ScanLine(y);
            for (int x = 0; x < width; ++x) {
                const TColor expected = snapped[(x + y) % snapped.size()];
                // After the conversion a pixel is three bytes, blue first. Red at offset 2 goes
                // into the low byte and blue at offset 0 is shifted up by 16, which makes the
                // value comparable with a TColor.
                const TColor actual =
                    static_cast<TColor>(row[3 * x + 2] | row[3 * x + 1] << 8 | row[3 * x] << 16);
                ASSERT_EQ(actual, expected) << "pixel " << x << "," << y;
            }
        }
    }
}

TEST(ReduceBitmapToMd, LeavesAPictureOnTheGridUnchanged) {
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(8, 8);
    // Here i / 3 is the pixel and i % 3 the channel, so every byte is already one of the eight
    // levels. Byte 7 of row 1 uses level (2 + 1 + 1) % 8 = 4, which is 0x92. Eight pixels take 24
    // bytes, the range the check below covers.
    fillRows(bitmap,
             [](int i, int y) { return static_cast<std::uint8_t>(levelHex[(i / 3 + y + i % 3) % 8]); });
    reduceBitmapToMd(bitmap);
    for (int y = 0; y < 8; ++y)
        for (int i = 0; i < 24; ++i)
            ASSERT_EQ(bitmap.ScanLine(y)[i], levelHex[(i / 3 + y + i % 3) % 8])
                << "row " << y << " byte " << i;
}

TEST(ReduceBitmapToMd, EmptyBitmapsOnlyChangeFormat) {
    struct Case {
        const char* name;
        int width, height;
        TPixelFormat format;
    };
    const std::vector<Case> cases = {
        {"0 x 0, 24-bit", 0, 0, pf24bit}, {"0 x 5", 0, 5, pf24bit},         {"5 x 0", 5, 0, pf24bit},
        {"0 x 0, 8-bit", 0, 0, pf8bit},   {"0 x 0, 32-bit", 0, 0, pf32bit},
    };
    // There are no rows to read, so ScanLine is not called here. A size with one zero side must be
    // kept as it is: 5 x 0 stays 5 wide and does not collapse to 0 x 0. The 8-bit and 32-bit cases
    // must still end as 24-bit.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TBitmap bitmap;
        bitmap.SetPixelFormat(c.format);
        bitmap.SetSize(c.width, c.height);
        EXPECT_NO_THROW(reduceBitmapToMd(bitmap));
        EXPECT_EQ(bitmap.Width(), c.width);
        EXPECT_EQ(bitmap.Height(), c.height);
        EXPECT_EQ(bitmap.PixelFormat(), pf24bit);
    }
}

// ---------------------------------------------------------------------------------------------------------
// Palette presets

// All seven palettes, colour by colour (0xBBGGRR), before colour 0 of presets 0..4 is replaced. Columns:
// black, blue, red, green, yellow, import colours, default custom palette.
constexpr std::array<std::array<TColor, 7>, paletteSize> presetTable = {{
    {0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0x009200, 0xFFFFFF},
    {0x494949, 0xDB926D, 0x4924DB, 0x00B600, 0x00DBFF, 0x0000FF, 0x000092},
    {0x242424, 0xDB4949, 0x0000B6, 0x006D00, 0x006DB6, 0x0000B6, 0x0000FF},
    {0x000000, 0xB62424, 0x000092, 0x002400, 0x002492, 0x000049, 0x009200},
    {0x494949, 0x494949, 0x494949, 0x494949, 0x494949, 0xDBDB00, 0x009292},
    {0x242424, 0x242424, 0x242424, 0x242424, 0x242424, 0xDB0000, 0x0092FF},
    {0x496D00, 0x496D00, 0x496D00, 0x496D00, 0x496D00, 0x920092, 0x00FF00},
    {0x496D00, 0x496D00, 0x496D00, 0x496D00, 0x496D00, 0x920092, 0x00FF92},
    {0x496D00, 0x496D00, 0x496D00, 0x496D00, 0x496D00, 0x920092, 0x00FFFF},
    {0x496D00, 0x496D00, 0x496D00, 0x496D00, 0x496D00, 0x920092, 0xFF0000},
    {0x496D00, 0x496D00, 0x496D00, 0x496D00, 0x496D00, 0x920092, 0xFF0092},
    {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xDBDBDB, 0xFF00FF},
    {0xB6B6B6, 0xB6B6B6, 0xB6B6B6, 0xB6B6B6, 0xB6B6B6, 0x929292, 0xFF9200},
    {0x494949, 0x494949, 0x494949, 0x494949, 0x494949, 0x494949, 0xFF9292},
    {0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0xFFFF00},
    {0x0000DB, 0x0000B6, 0x0000DB, 0x0000DB, 0x0000DB, 0x00FFFF, 0x000000},
}};

// The table has one line per colour and one column per palette, so the indices are swapped
// compared with presetColours. Colour 0 comes back as listed; tests of presets 0 to 4 put magenta
// there themselves.
PaletteColours presetColumn(int preset) {
    PaletteColours colours{};
    for (int i = 0; i < paletteSize; ++i)
        colours[i] = presetTable[i][preset];
    return colours;
}

// A vector carries its length, so one comparison catches both a wrong count and a wrong colour.
std::vector<TColor> coloursOf(const palette& p) {
    std::vector<TColor> colours;
    for (int i = 0; i < p.colourCount(); ++i)
        colours.push_back(p.colourAt(i));
    return colours;
}

// Gives the expected colours the same type as coloursOf, so that the two can be compared directly.
std::vector<TColor> asVector(const PaletteColours& colours) {
    return {colours.begin(), colours.end()};
}

// A custom palette unlike the default, so that a test can tell which one was read.
PaletteColours someCustomPalette() {
    // Every colour is built from the eight levels and so lies on the grid. Colour 0 is 0xFF0000
    // and colour 9 is 0xDB9224. As colour 0 is neither white nor magenta, a test can see that it
    // was neither taken from the default nor replaced.
    PaletteColours colours{};
    for (int i = 0; i < paletteSize; ++i)
        colours[i] =
            static_cast<TColor>(levelHex[i % 8] | levelHex[(i / 2) % 8] << 8 | levelHex[7 - i % 8] << 16);
    return colours;
}

TEST(PalettePresets, BuiltInColoursMatchTheTable) {
    for (int preset = 0; preset < builtInPresetCount; ++preset)
        for (int i = 0; i < paletteSize; ++i)
            EXPECT_EQ(presetColours[preset][i], presetTable[i][preset])
                << "preset " << preset << " colour " << i;
    // The last column of the table describes the default custom palette, which is stored apart
    // from the built-in presets and needs its own loop.
    for (int i = 0; i < paletteSize; ++i)
        EXPECT_EQ(defaultCustomPalette[i], presetTable[i][customPreset]) << "custom colour " << i;
}

TEST(PalettePresets, EveryColourLiesOnTheGrid) {
    // A colour that quantising leaves unchanged is on the grid. The backdrop is added to the list
    // because it replaces colour 0 on installing and does not need to occur in any of the
    // palettes.
    std::vector<TColor> all(defaultCustomPalette.begin(), defaultCustomPalette.end());
    for (const PaletteColours& preset : presetColours)
        all.insert(all.end(), preset.begin(), preset.end());
    all.push_back(presetBackdrop);
    for (TColor colour : all) {
        SCOPED_TRACE(std::to_string(colour));
        EXPECT_EQ(quantiseColour(colour), colour);
    }
}

TEST(PalettePresets, InstallGivesTheSixteenColoursOfEachType) {
    const PaletteColours custom = someCustomPalette();
    struct Case {
        int type;
        PaletteColours expected;
    };
    std::vector<Case> cases;
    // Only types 0 to 4 have colour 0 replaced, so only their expected palettes are altered. Type
    // 5 keeps its listed colours in full.
    for (int type = 0; type <= 4; ++type) {
        PaletteColours expected = presetColumn(type);
        expected[0] = magenta;
        cases.push_back({type, expected});
    }
    cases.push_back({5, presetColumn(5)}); // colour 0 stays green
    // Type 6 is the custom choice, and every number outside 0 to 5 is treated the same way,
    // negative ones included. The extremes make sure that no such type is used as an index into
    // the presets.
    for (int type : {6, -1, 7, 100, INT_MIN, INT_MAX})
        cases.push_back({type, custom}); // the custom palette, colour 0 as it is
    for (const Case& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type));
        palette target;
        installPalettePreset(target, c.type, custom);
        EXPECT_EQ(coloursOf(target), asVector(c.expected));
    }
}

TEST(PalettePresets, ImportColoursKeepGreenAsColourZero) {
    palette target;
    // The custom palette passed along has white as colour 0, so green can only have come from
    // preset 5 itself.
    installPalettePreset(target, 5, defaultCustomPalette);
    EXPECT_EQ(target.colourAt(0), 0x009200u);
}

TEST(PalettePresets, BlackPresetAfterReplacement) {
    palette target;
    installPalettePreset(target, 0, defaultCustomPalette);
    // Written out in full without the table helpers, so it also guards against a mistake in those.
    // Only the black at index 0 has turned magenta; the blacks at indices 3 and 14 stay.
    const std::vector<TColor> expected = {0xFF00FF, 0x494949, 0x242424, 0x000000, 0x494949, 0x242424,
                                          0x496D00, 0x496D00, 0x496D00, 0x496D00, 0x496D00, 0xFFFFFF,
                                          0xB6B6B6, 0x494949, 0x000000, 0x0000DB};
    EXPECT_EQ(coloursOf(target), expected);
}

TEST(PalettePresets, InstallReplacesWhateverThePaletteHeld) {
    // Starts from an empty palette, a partly filled one, an exactly full one and one that is too
    // long. Installing must replace the contents: appending to 3 colours would leave 19, and
    // overwriting 16 of 40 would leave 40.
    for (int before : {0, 3, 16, 40}) {
        for (int type : {0, 5, 6}) {
            SCOPED_TRACE("held " + std::to_string(before) + " colours, type " + std::to_string(type));
            palette target;
            for (int i = 0; i < before; ++i)
                target.appendColour(0x123456u + static_cast<TColor>(i));
            installPalettePreset(target, type, defaultCustomPalette);
            EXPECT_EQ(target.colourCount(), paletteSize);
            const std::vector<TColor> first = coloursOf(target);
            installPalettePreset(target, type, defaultCustomPalette);
            EXPECT_EQ(coloursOf(target), first) << "a second selection must give the same palette";
        }
    }
}

TEST(PalettePresets, SwitchingBetweenPresetsLeavesNothingBehind) {
    palette target;
    installPalettePreset(target, 2, defaultCustomPalette);
    // The custom palette has white as colour 0, so the magenta expected after the next switch must
    // be put there anew and cannot be left over from preset 2.
    installPalettePreset(target, 6, defaultCustomPalette);
    EXPECT_EQ(coloursOf(target), asVector(defaultCustomPalette));
    installPalettePreset(target, 1, defaultCustomPalette);
    PaletteColours blue = presetColumn(1);
    blue[0] = magenta;
    EXPECT_EQ(coloursOf(target), asVector(blue));
}

TEST(SelectPalettePreset, DefaultCustomPaletteRightAfterStart) {
    auto state = std::make_unique<EditorState>();
    // Nothing has set a custom palette on this new state, so the colours must be the defaults. The
    // magenta at index 11 belongs to that palette, while colour 0 stays white because the backdrop
    // is not applied to it.
    selectPalettePreset(*state, 6);
    const palette& p = state->workImage.imagePalette;
    ASSERT_EQ(p.colourCount(), paletteSize);
    EXPECT_EQ(p.colourAt(0), 0xFFFFFFu);
    EXPECT_EQ(p.colourAt(11), magenta);
    EXPECT_EQ(p.colourAt(15), 0x000000u);
    const std::vector<TColor> six = coloursOf(p);
    for (int type : {-1, 7}) {
        SCOPED_TRACE("type " + std::to_string(type));
        selectPalettePreset(*state, type);
        EXPECT_EQ(coloursOf(state->workImage.imagePalette), six);
    }
}

TEST(SelectPalettePreset, ReadsTheCustomPaletteHeldAtTheTime) {
    auto state = std::make_unique<EditorState>();
    // The custom palette is changed after the state was built, so a copy taken at the start would
    // give the default colours and fail.
    state->customPalette = someCustomPalette();
    for (int type : {6, -1, 7}) {
        SCOPED_TRACE("type " + std::to_string(type));
        selectPalettePreset(*state, type);
        EXPECT_EQ(coloursOf(state->workImage.imagePalette), asVector(someCustomPalette()));
    }
    // A built-in preset must ignore the custom palette that is still held in the state.
    selectPalettePreset(*state, 3);
    PaletteColours green = presetColumn(3);
    green[0] = magenta;
    EXPECT_EQ(coloursOf(state->workImage.imagePalette), asVector(green));
}

TEST(SelectPalettePreset, LeavesThePictureAlone) {
    auto state = std::make_unique<EditorState>();
    IndexedImage& image = state->workImage;
    image.width = 3;
    image.height = 2;
    // The values 16 and -1 lie outside a palette of sixteen colours. They must come through as
    // they are, neither clamped nor wrapped, even though the palette shrinks from 40 entries to
    // 16.
    image.pixels = {0, 1, 2, 15, 16, -1};
    for (int i = 0; i < 40; ++i)
        image.imagePalette.appendColour(static_cast<TColor>(i));
    selectPalettePreset(*state, 4);
    EXPECT_EQ(image.imagePalette.colourCount(), paletteSize);
    EXPECT_EQ(image.imagePalette.colourAt(0), magenta);
    EXPECT_EQ(image.imagePalette.colourAt(1), 0x00DBFFu);
    EXPECT_EQ(image.width, 3);
    EXPECT_EQ(image.height, 2);
    EXPECT_EQ(image.pixels, (std::vector<std::int32_t>{0, 1, 2, 15, 16, -1}));
}

} // namespace
