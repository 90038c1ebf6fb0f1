// Drawing on a sprite's indices: each operation on a small picture in the sprite's top-left corner, written
// as rows of hexadecimal indices, and what it must become.
#include "core/model/SpriteDrawing.h"
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace vortigan;

namespace {

using Rows = std::vector<std::string>;

// A sprite of zeros with rows drawn from its top-left corner, one hexadecimal digit a pixel.
SpriteIndices spriteOf(const Rows& rows) {
    // The braces matter: only the pixels named in rows are written below, and cornerOf counts on
    // zeros everywhere else. A row must not be longer than spriteSide, or its end would land in
    // the next row. A character that is no hexadecimal digit makes std::stoi throw.
    SpriteIndices sprite{};
    for (std::size_t y = 0; y < rows.size(); ++y)
        for (std::size_t x = 0; x < rows[y].size(); ++x)
            sprite[y * spriteSide + x] = std::uint8_t(std::stoi(std::string(1, rows[y][x]), nullptr, 16));
    return sprite;
}

// The sprite's top-left corner as large as rows, in the same form; "(other pixels changed)" when a pixel
// outside it is not 0.
Rows cornerOf(const SpriteIndices& sprite, const Rows& like) {
    Rows rows;
    // The width comes from the first row alone, so all rows of an expected picture must be equally
    // long.
    const std::size_t height = like.size(), width = like.empty() ? 0 : like[0].size();
    for (std::size_t y = 0; y < height; ++y) {
        std::string row;
        // The mask keeps the lookup within the 16 digits of the string.
        for (std::size_t x = 0; x < width; ++x)
            row += "0123456789ABCDEF"[sprite[y * spriteSide + x] & 15];
        rows.push_back(row);
    }
    // Each stray pixel adds a row of its own, so the result is longer than like and cannot equal
    // it.
    for (std::size_t y = 0; y < spriteSide; ++y)
        for (std::size_t x = 0; x < spriteSide; ++x)
            if ((y >= height || x >= width) && sprite[y * spriteSide + x] != 0)
                rows.push_back("(other pixels changed)");
    return rows;
}

struct DrawingCase {
    // Also the last part of the test's name, so it must be unique in the suite and made of
    // letters, digits and underscores.
    const char* name;
    Rows before;
    // Takes the sprite by const reference and returns the drawn one, so a case can chain
    // operations, as PencilOutsideDrawsNothing does.
    std::function<SpriteIndices(const SpriteIndices&)> draw;
    Rows after;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// DrawingCase. A failure then shows the case's name instead of its raw bytes.
void PrintTo(const DrawingCase& c, std::ostream* os) {
    *os << c.name;
}

class SpriteDrawing : public testing::TestWithParam<DrawingCase> {};

TEST_P(SpriteDrawing, DrawsWhatItSays) {
    const DrawingCase& c = GetParam();
    // The expected picture is passed twice: it sets how large a corner is read back, and it is
    // what that corner must equal.
    EXPECT_EQ(cornerOf(c.draw(spriteOf(c.before)), c.after), c.after);
}

const Rows blank5{"00000", "00000", "00000", "00000", "00000"};

INSTANTIATE_TEST_SUITE_P(
    Operations, SpriteDrawing,
    testing::Values(DrawingCase{"PencilSetsOnePixel",
                                blank5,
                                [](const SpriteIndices& s) {
                                    // Points are x first, then y: {3, 1} is the fourth digit of
                                    // the second row.
                                    return drawPoint(s, {3, 1}, 7);
                                },
                                {"00000", "00070", "00000", "00000", "00000"}},
                    DrawingCase{"PencilKeepsTheLowFourBits",
                                blank5,
                                [](const SpriteIndices& s) {
                                    return drawPoint(s, {0, 0}, 0x1C);
                                },
                                {"C0000", "00000", "00000", "00000", "00000"}},
                    DrawingCase{"PencilOutsideDrawsNothing", blank5,
                                [](const SpriteIndices& s) {
                                    // Without a bounds check, x = 48 in row 3 would be element 3 *
                                    // 48 + 48 = 192, the first pixel of row 4, so checking the
                                    // element number alone is not enough.
                                    return drawPoint(drawPoint(s, {-1, 0}, 5), {spriteSide, 3}, 5);
                                },
                                blank5},
                    DrawingCase{"LineHorizontal",
                                blank5,
                                [](const SpriteIndices& s) {
                                    // Runs from right to left, and both ends are drawn: x from 1
                                    // to 4 gives four pixels.
                                    return drawLine(s, {4, 2}, {1, 2}, 3);
                                },
                                {"00000", "00000", "03333", "00000", "00000"}},
                    DrawingCase{"LineVertical",
                                blank5,
                                [](const SpriteIndices& s) {
                                    return drawLine(s, {0, 0}, {0, 3}, 3);
                                },
                                {"30000", "30000", "30000", "30000", "00000"}},
                    DrawingCase{"LineDiagonal",
                                blank5,
                                [](const SpriteIndices& s) {
                                    // Here y falls while x rises, so the two steps have opposite
                                    // signs.
                                    return drawLine(s, {0, 4}, {4, 0}, 9);
                                },
                                {"00009", "00090", "00900", "09000", "90000"}},
                    DrawingCase{"LineShallowHasNoGaps",
                                blank5,
                                [](const SpriteIndices& s) {
                                    // One pixel for each column, since x moves further than y. The
                                    // exact line passes halfway between two rows at x = 1 (0.5)
                                    // and x = 3 (1.5); the picture fixes that both go to the
                                    // further row, 1 and 2.
                                    return drawLine(s, {0, 0}, {4, 2}, 1);
                                },
                                {"10000", "01100", "00011", "00000", "00000"}},
                    DrawingCase{"LineSteepHasNoGaps",
                                blank5,
                                [](const SpriteIndices& s) {
                                    // The shallow case with x and y exchanged: one pixel for each
                                    // row, and halves again go to the further column.
                                    return drawLine(s, {0, 0}, {2, 4}, 1);
                                },
                                {"10000", "01000", "01000", "00100", "00100"}},
                    DrawingCase{"LineOfOnePoint",
                                blank5,
                                [](const SpriteIndices& s) {
                                    // Neither coordinate moves, yet the one point must be drawn.
                                    return drawLine(s, {2, 2}, {2, 2}, 4);
                                },
                                {"00000", "00000", "00400", "00000", "00000"}},
                    DrawingCase{"LineLeavingTheSpriteDrawsThePartInside",
                                blank5,
                                [](const SpriteIndices& s) {
                                    // Of x from -3 to 2 only 0, 1 and 2 are inside. Written
                                    // unchecked, x = -1 in row 1 would be element 47, the right
                                    // end of row 0, which cornerOf would report.
                                    return drawLine(s, {-3, 1}, {2, 1}, 2);
                                },
                                {"00000", "22200", "00000", "00000", "00000"}},
                    DrawingCase{"FillStopsAtOtherIndices",
                                {"00100", "00100", "11100", "00000", "00000"},
                                [](const SpriteIndices& s) {
                                    // The 1s close off a 2 x 2 area. The zeros beyond them hold
                                    // the same index but must stay, down to the far edges of the
                                    // sprite.
                                    return floodFill(s, {0, 0}, 5);
                                },
                                {"55100", "55100", "11100", "00000", "00000"}},
                    DrawingCase{"FillDoesNotLeakThroughDiagonals",
                                {"01000", "10000", "00000", "00000", "00000"},
                                [](const SpriteIndices& s) {
                                    // The start's neighbours to the right and below are both 1, so
                                    // only the diagonal leads on. A fill that took diagonal steps
                                    // would run out over the rest of the sprite.
                                    return floodFill(s, {0, 0}, 6);
                                },
                                {"61000", "10000", "00000", "00000", "00000"}},
                    DrawingCase{"FillReplacesOnlyTheIndexStartedOn",
                                {"22200", "23200", "22200", "00000", "00000"},
                                [](const SpriteIndices& s) {
                                    // The start holds 3 and its neighbours 2, so one pixel
                                    // changes. What is filled depends on the index under the
                                    // start, not on 0 being the background.
                                    return floodFill(s, {1, 1}, 8);
                                },
                                {"22200", "28200", "22200", "00000", "00000"}},
                    DrawingCase{"FillWithTheSameIndexChangesNothing",
                                {"11000", "00000", "00000", "00000", "00000"},
                                [](const SpriteIndices& s) {
                                    // With old and new index equal, a filled pixel looks just like
                                    // one still to be filled, so a fill that tells them apart by
                                    // index alone would not end.
                                    return floodFill(s, {0, 0}, 1);
                                },
                                {"11000", "00000", "00000", "00000", "00000"}},
                    DrawingCase{"FillOutsideChangesNothing",
                                {"11000", "00000", "00000", "00000", "00000"},
                                [](const SpriteIndices& s) {
                                    // Unchecked, {48, 0} would be element 48, the first pixel of
                                    // row 1. That one is 0, so a fill from there would spread
                                    // across the sprite.
                                    return floodFill(s, {spriteSide, 0}, 4);
                                },
                                {"11000", "00000", "00000", "00000", "00000"}}),
    [](const testing::TestParamInfo<DrawingCase>& info) { return std::string(info.param.name); });

// A sprite whose every pixel differs from its neighbours', so a moved pixel cannot pass for another.
SpriteIndices numbered() {
    SpriteIndices sprite;
    // The right neighbour is 7 more and the one below 48 * 7 + 1 = 337 more, which is 1 modulo 16,
    // so neither is equal. Pixels that a mirror swaps lie an odd number of columns apart and so
    // differ by an odd amount.
    for (int i = 0; i < spritePixels; ++i)
        sprite[std::size_t(i)] = std::uint8_t((i * 7 + i / spriteSide) & 15);
    return sprite;
}

// Does no bounds check: x and y must be from 0 to spriteSide - 1.
std::uint8_t pixel(const SpriteIndices& s, int x, int y) {
    return s[std::size_t(y * spriteSide + x)];
}

TEST(SpriteDrawingWhole, MirrorSwapsLeftAndRightOfEveryRow) {
    const SpriteIndices sprite = numbered();
    const SpriteIndices mirrored = mirrorHorizontally(sprite);
    for (int y = 0; y < spriteSide; ++y)
        for (int x = 0; x < spriteSide; ++x)
            ASSERT_EQ(pixel(mirrored, x, y), pixel(sprite, spriteSide - 1 - x, y)) << x << "," << y;
}

TEST(SpriteDrawingWhole, ShiftMovesEveryPixelOneStepAndWrapsAtTheEdge) {
    const SpriteIndices sprite = numbered();
    struct Case {
        ShiftDirection direction;
        int dx, dy;
    };
    // Rows count downwards, so Up lowers y by one and Down raises it.
    for (const Case c : {Case{ShiftDirection::Left, -1, 0}, Case{ShiftDirection::Right, 1, 0},
                         Case{ShiftDirection::Up, 0, -1}, Case{ShiftDirection::Down, 0, 1}}) {
        const SpriteIndices shifted = shiftWrapped(sprite, c.direction);
        for (int y = 0; y < spriteSide; ++y)
            for (int x = 0; x < spriteSide; ++x) {
                // spriteSide is added first because the remainder of a negative number is negative
                // in C++: -1 % 48 is -1, while (0 - 1 + 48) % 48 is 47, the opposite edge.
                const int toX = (x + c.dx + spriteSide) % spriteSide,
                          toY = (y + c.dy + spriteSide) % spriteSide;
                ASSERT_EQ(pixel(shifted, toX, toY), pixel(sprite, x, y))
                    << "direction " << int(c.direction) << " pixel " << x << "," << y;
            }
    }
}

TEST(SpriteDrawingWhole, PickerReadsTheIndexAndZeroOutside) {
    const SpriteIndices sprite = spriteOf({"0000", "000B"});
    EXPECT_EQ(pickIndex(sprite, {3, 1}), 0xB);
    EXPECT_EQ(pickIndex(sprite, {2, 1}), 0);
    EXPECT_EQ(pickIndex(sprite, {-1, 1}), 0);
    // Row 48 is one past the last; unchecked, this would read element 48 * 48 + 3 = 2307 of 2304.
    EXPECT_EQ(pickIndex(sprite, {3, spriteSide}), 0);
}

TEST(SpriteDrawingWhole, FillOfAWholeSpriteOfOneIndexReachesEveryPixel) {
    // This is the largest area a fill can meet, all 2304 pixels, and it starts in the middle so
    // that it must spread in all four directions up to the edges.
    const SpriteIndices filled = floodFill(SpriteIndices{}, {spriteSide / 2, spriteSide / 2}, 3);
    for (std::uint8_t index : filled)
        ASSERT_EQ(index, 3);
}

} // namespace
