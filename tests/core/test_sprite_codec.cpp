// The byte layout of a sprite: which pixels each of its 1152 bytes holds, both ways.
#include "core/model/SpriteCodec.h"
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace vortigan;

namespace {

using Bytes = std::vector<std::uint8_t>;

// The standard fixes the numbers mt19937 gives for a seed, so a failing case comes back with the
// same bytes on every run and platform.
Bytes randomBytes(unsigned seed) {
    std::mt19937 random(seed);
    Bytes bytes(spriteBytes);
    for (std::uint8_t& b : bytes)
        b = static_cast<std::uint8_t>(random() & 0xFF);
    return bytes;
}

Bytes encoded(const SpriteIndices& indices) {
    // Filled with 0xEE first, so a byte that encodeSprite skips stays 0xEE and fails the
    // comparison instead of passing for a zero.
    Bytes bytes(spriteBytes, 0xEE);
    encodeSprite(indices, bytes.data());
    return bytes;
}

int at(int x, int y) {
    return y * spriteSide + x;
}

// The pixel that the high nibble of byte b feeds, found by walking rows of 8 pixels down a strip of 24
// rows, strip by strip to the right, and wrapping into the bottom half after 48 columns.
std::pair<int, int> leftPixelOfByte(int b) {
    // A byte holds two pixels, so byte b starts at pixel 2 * b of the walk. Byte 671 starts at
    // 1342: row 167, column 6.
    int y = 2 * b / 8, x = 2 * b % 8;
    while (y >= 24) {
        y -= 24;
        x += 8;
    }
    // Byte 671 went down six strips to reach x 54, y 23; one wrap makes that 6, 47, as the table
    // below says.
    while (x >= 48) {
        x -= 48;
        y += 24;
    }
    return {x, y};
}

TEST(SpriteCodec, BytesFeedTheseTwoPixelsHighNibbleLeft) {
    struct Case {
        int offset;
        int leftX, leftY, rightX, rightY;
    };
    const std::vector<Case> cases = {
        {0, 0, 0, 1, 0},        {3, 6, 0, 7, 0},        {4, 0, 1, 1, 1},       {32, 0, 8, 1, 8},
        {95, 6, 23, 7, 23},     {96, 8, 0, 9, 0},       {191, 14, 23, 15, 23}, {480, 40, 0, 41, 0},
        {575, 46, 23, 47, 23},  {576, 0, 24, 1, 24},    {671, 6, 47, 7, 47},   {672, 8, 24, 9, 24},
        {1056, 40, 24, 41, 24}, {1151, 46, 47, 47, 47},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("offset " + std::to_string(c.offset));
        Bytes bytes(spriteBytes, 0);
        // The two nibbles differ, so a swapped pair fails, and the zeros around them show up
        // anything written elsewhere.
        bytes[c.offset] = 0xAB;
        SpriteIndices expected{};
        expected[at(c.leftX, c.leftY)] = 0xA;
        expected[at(c.rightX, c.rightY)] = 0xB;
        EXPECT_EQ(decodeSprite(bytes.data()), expected);
        EXPECT_EQ(encoded(expected), bytes);
    }
}

TEST(SpriteCodec, EveryByteFeedsItsOwnPairOfPixels) {
    const Bytes bytes = randomBytes(7);
    const SpriteIndices indices = decodeSprite(bytes.data());
    std::vector<int> fed(spritePixels, 0);
    for (int b = 0; b < spriteBytes; ++b) {
        const auto [x, y] = leftPixelOfByte(b);
        ASSERT_EQ(indices[at(x, y)], bytes[b] >> 4) << "byte " << b;
        ASSERT_EQ(indices[at(x + 1, y)], bytes[b] & 15) << "byte " << b;
        ++fed[at(x, y)];
        ++fed[at(x + 1, y)];
    }
    // The loop above adds 2 * 1152 = 2304 counts, one for each pixel if none is fed twice. This
    // shows that the walk covers the whole sprite, so the comparisons above left no pixel
    // unchecked.
    for (int i = 0; i < spritePixels; ++i)
        ASSERT_EQ(fed[i], 1) << "pixel " << i % 48 << "," << i / 48;
}

TEST(SpriteCodec, EncodeAfterDecodeGivesBackTheBytes) {
    std::vector<Bytes> cases = {randomBytes(1), randomBytes(2), randomBytes(3)};
    for (std::uint8_t fill : {std::uint8_t{0x00}, std::uint8_t{0xFF}, std::uint8_t{0x5A}})
        cases.emplace_back(spriteBytes, fill);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE("case " + std::to_string(i));
        EXPECT_EQ(encoded(decodeSprite(cases[i].data())), cases[i]);
    }
}

TEST(SpriteCodec, DecodeAfterEncodeGivesBackThePicture) {
    for (unsigned seed : {11u, 12u, 13u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        SpriteIndices picture;
        // Indices stay below 16 because a nibble holds no more; a larger one could not come back
        // from the bytes.
        for (std::uint8_t& index : picture)
            index = static_cast<std::uint8_t>(random() % 16);
        // The vector from encoded is a temporary that lives until the end of the full expression,
        // so its data is still there while decodeSprite reads it.
        EXPECT_EQ(decodeSprite(encoded(picture).data()), picture);
    }
}

TEST(SpriteCodec, EncodeKeepsTheLowFourBitsOfEachIndex) {
    SpriteIndices picture{};
    // Taken in pairs, 16 and 17 keep 0 and 1 and give 0x01, while 0xE8 and 0x80 keep 8 and 0 and
    // give 0x80. High bits that leaked into the neighbouring nibble would change these bytes.
    const std::uint8_t row[8] = {16, 17, 0xFF, 0, 0xE8, 0x80, 0xF0, 0x7F};
    for (int x = 0; x < 8; ++x)
        picture[at(x, 0)] = row[x];
    const Bytes bytes = encoded(picture);
    EXPECT_EQ(bytes[0], 0x01);
    EXPECT_EQ(bytes[1], 0xF0);
    EXPECT_EQ(bytes[2], 0x80);
    EXPECT_EQ(bytes[3], 0x0F);
    for (int b = 4; b < spriteBytes; ++b)
        ASSERT_EQ(bytes[b], 0) << "byte " << b;
}

} // namespace
