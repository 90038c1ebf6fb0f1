// The console's colour model: rounding, components and intensities, snapping colours and pictures, and the
// colour word the ROM stores.
#include "core/model/MdColour.h"
#include <QImage>
#include <array>
#include <climits>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace vortigan;

namespace {

// The intensity each 3-bit component stands for, written out in hexadecimal.
constexpr std::array<int, 8> levelHex = {0x00, 0x24, 0x49, 0x6D, 0x92, 0xB6, 0xDB, 0xFF};

// The intensities that reduce to each component, both ends inclusive.
struct IntensityRange {
    int low, high, component;
};
// Each boundary lies where intensity * 7 / 255 crosses a half. Component 4 starts at 3.5 * 255 / 7
// = 127.5, so 127 still belongs to 3 and 128 is the first to give 4. Neighbouring ranges meet
// without gap or overlap.
constexpr std::array<IntensityRange, 8> reductionRanges = {{{0, 18, 0},
                                                            {19, 54, 1},
                                                            {55, 91, 2},
                                                            {92, 127, 3},
                                                            {128, 163, 4},
                                                            {164, 200, 5},
                                                            {201, 236, 6},
                                                            {237, 255, 7}}};

// Looks the answer up instead of calculating it, so it can check the arithmetic under test. The
// argument must lie within 0 to 255.
int componentFromRanges(int intensity) {
    for (const IntensityRange& range : reductionRanges)
        if (intensity >= range.low && intensity <= range.high)
            return range.component;
    ADD_FAILURE() << "no range holds " << intensity;
    return -1;
}

// The intensity an 8-bit channel value snaps to.
int snappedIntensity(int intensity) {
    // Goes down to the component and back up to its level: 128 falls in 128..163, component 4, and
    // comes back as 0x92.
    return levelHex[componentFromRanges(intensity)];
}

// ---------------------------------------------------------------------------------------------------------
// roundHalfUp, expandComponent, reduceComponent

TEST(RoundHalfUp, RoundsHalvesTowardsPositiveInfinity) {
    struct Case {
        float x;
        std::int32_t expected;
    };
    // The negative halves separate this rule from rounding away from zero: -2.5 gives -2, where
    // std::round gives -3. The positive ones separate it from rounding to even: 2.5 gives 3, not
    // 2.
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

TEST(ExpandComponent, GivesTheEightConsoleIntensitiesOfTheRoundedScaling) {
    for (int c = 0; c < 8; ++c) {
        SCOPED_TRACE("component " + std::to_string(c));
        EXPECT_EQ(mdLevels[c], levelHex[c]);
        EXPECT_EQ(expandComponent(static_cast<std::uint8_t>(c)), levelHex[c]);
        // The product is formed in double and narrowed to float just before rounding. Component 3
        // gives 3 / 7 * 255 = 109.29, which rounds to 109, or 0x6D.
        EXPECT_EQ(expandComponent(static_cast<std::uint8_t>(c)),
                  roundHalfUp(static_cast<float>(c * (1.0 / 7) * 255)));
        EXPECT_EQ(reduceComponent(expandComponent(static_cast<std::uint8_t>(c))), c);
    }
}

TEST(ReduceComponent, MapsEveryIntensityToItsRangeAsTheRoundedScalingDoes) {
    for (int v = 0; v < 256; ++v) {
        SCOPED_TRACE("intensity " + std::to_string(v));
        EXPECT_EQ(reduceComponent(v), componentFromRanges(v));
        // The scaled value never lands on an exact half, because 14 * v is even while 255 times an
        // odd number is odd, so the tie rule decides nothing here. 127 scales to 3.486 and gives
        // 3, 128 to 3.514 and gives 4.
        EXPECT_EQ(reduceComponent(v), roundHalfUp(static_cast<float>(v * (1.0 / 255) * 7)));
    }
}

TEST(ReduceComponent, UsesOnlyTheLowEightBits) {
    EXPECT_EQ(reduceComponent(0x1FF), 7);
    EXPECT_EQ(reduceComponent(0x100), 0);
    EXPECT_EQ(reduceComponent(-1), 7);   // low byte 0xFF
    EXPECT_EQ(reduceComponent(-256), 0); // low byte 0x00
    for (int v = 0; v < 256; ++v) {
        SCOPED_TRACE("intensity " + std::to_string(v));
        const int expected = componentFromRanges(v);
        // The four masks set bit 8 alone, bits 8 to 15, bits 8 to 30, and the sign bit alone.
        // Clamping the argument, or scaling it before masking, would fail on these.
        EXPECT_EQ(reduceComponent(v | 0x100), expected);
        EXPECT_EQ(reduceComponent(v | 0xFF00), expected);
        EXPECT_EQ(reduceComponent(v | 0x7FFFFF00), expected);
        EXPECT_EQ(reduceComponent(v | INT_MIN), expected);
    }
}

// ---------------------------------------------------------------------------------------------------------
// MdColour

TEST(MdColour, SettersAndConstructorIgnoreValuesOfEightOrMore) {
    // Three different non-zero components tell an ignored call from one that clears, masks or
    // clamps: 9 masked to three bits would be 1 and clamped would be 7, but red has to stay 3.
    MdColour md(3, 4, 5);
    for (std::uint8_t tooLarge : {std::uint8_t{8}, std::uint8_t{9}, std::uint8_t{128}, std::uint8_t{255}}) {
        SCOPED_TRACE("value " + std::to_string(tooLarge));
        md.setRed(tooLarge);
        md.setGreen(tooLarge);
        md.setBlue(tooLarge);
        EXPECT_EQ(md, MdColour(3, 4, 5));
        // A refused constructor argument leaves its component at 0, while the valid 7 beside it is
        // still taken.
        EXPECT_EQ(MdColour(tooLarge, 7, tooLarge), MdColour(0, 7, 0));
    }
}

TEST(MdColour, SettersStoreEachComponentOnItsOwn) {
    MdColour md(3, 0, 0);
    md.setRed(7);
    EXPECT_EQ(md, MdColour(7, 0, 0));
    md.setGreen(7);
    EXPECT_EQ(md, MdColour(7, 7, 0));
    md.setBlue(1);
    md.setRed(0);
    EXPECT_EQ(md.red(), 0);
    EXPECT_EQ(md.green(), 7);
    EXPECT_EQ(md.blue(), 1);
}

TEST(MdColour, FromLevelsRoundsEachLevelHalfUp) {
    EXPECT_EQ(mdColourFromLevels(2.5f, 6.4999f, 0.5f), MdColour(3, 6, 1));
    // A level that rounds outside 0..7 leaves its component at 0.
    EXPECT_EQ(mdColourFromLevels(-1.0f, 8.0f, 7.5f), MdColour(0, 0, 0));
}

TEST(MdColour, FromLevelsOfTheFourBitPresetLevels) {
    // Preset data gives each channel as a 4-bit intensity n, on the 0..7 scale n * 7 / 15.
    constexpr std::array<int, 16> expected = {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7};
    // n = 1 scales to 0.467 and rounds to 0, n = 2 scales to 0.933 and rounds to 1, so each
    // component is reached from two neighbouring values of n. No n hits an exact half.
    for (int n = 0; n < 16; ++n) {
        SCOPED_TRACE("n = " + std::to_string(n));
        const float level = static_cast<float>(n * 7.0 / 15);
        // Green runs backwards so that it differs from red and blue on each pass: n = 7 gives
        // components 3, 4 and 3, and a swapped channel shows.
        const MdColour md = mdColourFromLevels(level, static_cast<float>((15 - n) * 7.0 / 15), level);
        EXPECT_EQ(md.red(), expected[n]);
        EXPECT_EQ(md.green(), expected[15 - n]);
        EXPECT_EQ(md.blue(), expected[n]);
    }
}

TEST(MdColour, ToRgbPutsEachComponentInItsOwnChannelOpaque) {
    EXPECT_EQ(toRgb(MdColour(1, 2, 3)), 0xFF24496Du);
    EXPECT_EQ(toRgb(MdColour(7, 0, 0)), 0xFFFF0000u);
    EXPECT_EQ(toRgb(MdColour(0, 0, 7)), 0xFF0000FFu);
}

TEST(MdColour, RgbAndBackCoversTheWholeGrid) {
    for (int r = 0; r < 8; ++r)
        for (int g = 0; g < 8; ++g)
            for (int b = 0; b < 8; ++b) {
                const MdColour md(static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                                  static_cast<std::uint8_t>(b));
                const QRgb colour = toRgb(md);
                ASSERT_EQ(colour, qRgb(levelHex[r], levelHex[g], levelHex[b])) << r << "," << g << "," << b;
                ASSERT_EQ(toMdColour(colour), md) << r << "," << g << "," << b;
            }
}

// ---------------------------------------------------------------------------------------------------------
// toMdColour and snapToMd

TEST(SnapToMd, SnapsEachChannelToTheNearestLevelAndIgnoresAlpha) {
    struct Case {
        const char* name;
        QRgb input;
        MdColour md;
        QRgb expected;
    };
    // The two range rows pin both sides of three boundaries: 0x37, 0x80 and 0xA4 are 55, 128 and
    // 164 and open the ranges of 2, 4 and 5, while the values one lower close the ranges before
    // them. Where alpha is below 255 the colour is snapped as stored, not blended, even at alpha
    // 0.
    const std::vector<Case> cases = {
        {"white stays white", qRgb(0xFF, 0xFF, 0xFF), {7, 7, 7}, qRgb(0xFF, 0xFF, 0xFF)},
        {"black stays black", qRgb(0, 0, 0), {0, 0, 0}, qRgb(0, 0, 0)},
        {"mid grey 128", qRgb(0x80, 0x80, 0x80), {4, 4, 4}, qRgb(0x92, 0x92, 0x92)},
        {"red 170", qRgb(0xAA, 0, 0), {5, 0, 0}, qRgb(0xB6, 0, 0)},
        {"grey 160", qRgb(0xA0, 0xA0, 0xA0), {4, 4, 4}, qRgb(0x92, 0x92, 0x92)},
        {"grey 64", qRgb(0x40, 0x40, 0x40), {2, 2, 2}, qRgb(0x49, 0x49, 0x49)},
        {"cyan 224", qRgb(0, 0xE0, 0xE0), {0, 6, 6}, qRgb(0, 0xDB, 0xDB)},
        {"distinct channels", qRgb(0x12, 0x40, 0xE0), {0, 2, 6}, qRgb(0, 0x49, 0xDB)},
        {"lowest intensity of a range", qRgb(0x37, 0x80, 0xA4), {2, 4, 5}, qRgb(0x49, 0x92, 0xB6)},
        {"highest intensity of a range", qRgb(0x36, 0x7F, 0xA3), {1, 3, 4}, qRgb(0x24, 0x6D, 0x92)},
        {"transparent comes back opaque", qRgba(0x12, 0x13, 0xED, 0), {0, 1, 7}, qRgb(0, 0x24, 0xFF)},
        {"half transparent black", qRgba(0, 0, 0, 0x80), {0, 0, 0}, qRgb(0, 0, 0)},
        {"nearly transparent white", qRgba(0xFF, 0xFF, 0xFF, 1), {7, 7, 7}, qRgb(0xFF, 0xFF, 0xFF)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(toMdColour(c.input), c.md);
        EXPECT_EQ(snapToMd(c.input), c.expected);
    }
}

// Every intensity in each channel, against a spread of values in the other two and in alpha.
TEST(SnapToMd, SnapsEachChannelOnItsOwnAndSnappingAgainChangesNothing) {
    // The count is tested only in the outermost loop, so a channel that has started runs to its
    // end; the limit of ten just keeps the next channel from starting.
    int failures = 0;
    for (int channel = 0; channel < 3 && failures < 10; ++channel)
        for (int v = 0; v < 256; ++v)
            for (int other = 0; other < 256; other += 17)
                for (int alpha = 0; alpha < 256; alpha += 17) {
                    // The channel under test overwrites its slot after the array is filled. Alpha
                    // doubles as the green value and 255 - other as the blue, which varies the
                    // neighbours without further loops. A step of 17 takes in both 0 and 255,
                    // since 15 * 17 = 255.
                    std::array<int, 3> in{other, alpha, 255 - other};
                    in[channel] = v;
                    const QRgb colour = qRgba(in[0], in[1], in[2], alpha);
                    const QRgb expected =
                        qRgb(snappedIntensity(in[0]), snappedIntensity(in[1]), snappedIntensity(in[2]));
                    const QRgb once = snapToMd(colour);
                    // Each level reduces to its own component, so a second snap has to return the
                    // same colour: 0x92 is 146, inside 128..163.
                    if (once != expected || snapToMd(once) != once) {
                        ++failures;
                        ADD_FAILURE() << std::hex << "colour 0x" << colour << ": 0x" << once
                                      << ", expected 0x" << expected;
                    }
                }
    EXPECT_EQ(failures, 0);
}

// ---------------------------------------------------------------------------------------------------------
// Colour words

TEST(ColourWord, HoldsBlueGreenRedInBitsNineFiveAndOne) {
    struct Case {
        MdColour md;
        std::uint16_t word;
    };
    // {1, 2, 3} gives 1 << 1 = 0x002, 2 << 5 = 0x040 and 3 << 9 = 0x600, together 0x0642.
    const std::vector<Case> cases = {
        {{0, 0, 0}, 0x0000}, {{1, 2, 3}, 0x0642}, {{7, 0, 0}, 0x000E},
        {{0, 7, 0}, 0x00E0}, {{0, 0, 7}, 0x0E00}, {{7, 7, 7}, 0x0EEE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(toColourWord(c.md), c.word);
        EXPECT_EQ(fromColourWord(c.word), c.md);
    }
    // Bits outside the three components are not read.
    EXPECT_EQ(fromColourWord(0xF111), MdColour(0, 0, 0));
    EXPECT_EQ(fromColourWord(0xFFFF), MdColour(7, 7, 7));
    for (int w = 0; w < 512; ++w) {
        // Takes w apart into three 3-bit fields, red lowest. The top field needs no mask because w
        // stays below 512, so w >> 6 is at most 7.
        const MdColour md(static_cast<std::uint8_t>(w & 7), static_cast<std::uint8_t>(w >> 3 & 7),
                          static_cast<std::uint8_t>(w >> 6));
        ASSERT_EQ(fromColourWord(toColourWord(md)), md) << w;
    }
}

// ---------------------------------------------------------------------------------------------------------
// snappedToMd

// The expected pixel of a snapped picture: a straight (not premultiplied) colour snapped channel by channel,
// alpha kept.
QRgb snappedPixel(QRgb p) {
    // Differs from snapToMd in passing alpha through. A premultiplied pixel has to be converted
    // before it comes here, or its darkened channels would land in lower ranges.
    return qRgba(snappedIntensity(qRed(p)), snappedIntensity(qGreen(p)), snappedIntensity(qBlue(p)),
                 qAlpha(p));
}

TEST(SnappedToMd, SnapsEveryIntensityInEveryChannelAndKeepsAlpha) {
    QImage picture(256, 3, QImage::Format_ARGB32);
    // Row y puts intensity x into channel y and arbitrary values into the other two and alpha.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 256; ++x) {
            std::array<int, 3> channels;
            // The mask applies to the second branch alone; x is already below 256. Because 37 is
            // odd, x * 37 modulo 256 takes each byte value once over a row, as x * 5 does for
            // alpha below.
            for (int c = 0; c < 3; ++c)
                channels[c] = c == y ? x : (x * 37 + c * 91) & 0xFF;
            picture.setPixel(x, y, qRgba(channels[0], channels[1], channels[2], (x * 5) & 0xFF));
        }
    const QImage snapped = snappedToMd(picture);
    ASSERT_EQ(snapped.format(), QImage::Format_ARGB32);
    ASSERT_EQ(snapped.size(), picture.size());
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 256; ++x)
            ASSERT_EQ(snapped.pixel(x, y), snappedPixel(picture.pixel(x, y))) << x << "," << y;
}

TEST(SnappedToMd, ReadsOtherFormatsAsQtDoes) {
    // A width of 7 gives rows of 7 bytes here and 21 bytes in the 24-bit picture. QImage pads rows
    // to a multiple of four bytes, so padding has to be stepped over.
    QImage indexed(7, 3, QImage::Format_Indexed8);
    indexed.setColorTable({qRgb(0x12, 0x40, 0xE0), qRgb(128, 128, 128), qRgba(170, 0, 0, 0x40)});
    // The colour table is set first because setPixel on an indexed picture takes a table index,
    // which must already exist.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 7; ++x)
            indexed.setPixel(x, y, static_cast<uint>((x + y) % 3));
    QImage premultiplied(7, 3, QImage::Format_ARGB32_Premultiplied);
    // Stored premultiplied: red 72 at half alpha is red 143 (colour 4), not 72 (colour 2).
    premultiplied.fill(qRgba(72, 36, 0, 128));
    QImage rgb(7, 3, QImage::Format_RGB888);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 7; ++x)
            rgb.setPixel(x, y, qRgb(x * 40, y * 90, 200 - x * 20));

    struct Case {
        const char* name;
        QImage picture;
    };
    for (const Case& c :
         {Case{"8-bit", indexed}, Case{"premultiplied", premultiplied}, Case{"24-bit", rgb}}) {
        SCOPED_TRACE(c.name);
        const QImage snapped = snappedToMd(c.picture);
        ASSERT_EQ(snapped.format(), QImage::Format_ARGB32);
        ASSERT_EQ(snapped.size(), c.picture.size());
        // Qt's own conversion supplies the straight colours, so the expected pixels do not depend
        // on how snappedToMd reads each format.
        const QImage straight = c.picture.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 7; ++x)
                ASSERT_EQ(snapped.pixel(x, y), snappedPixel(straight.pixel(x, y))) << x << "," << y;
    }
    // A fixed number backs up the loop, whose expected values come from Qt: component 4 is 0x92,
    // where snapping the stored red would leave 0x49.
    EXPECT_EQ(qRed(snappedToMd(premultiplied).pixel(0, 0)), 0x92);
}

TEST(SnappedToMd, NullPictureGivesNull) {
    EXPECT_TRUE(snappedToMd(QImage()).isNull());
}

} // namespace
