// A car's 45 sprites laid out as a sheet of 9 x 5 cells, and the sheet stored back into a block.
#include "core/model/SpriteSheet.h"
#include "support/TestFiles.h"
#include <cstring>
#include <gtest/gtest.h>
#include <string>

using namespace vortigan;

namespace {

CarBlock patternBlock(std::uint32_t seed) {
    const QByteArray bytes = patternBytes(carBlockSize, seed);
    CarBlock block;
    std::memcpy(block.data(), bytes.constData(), block.size());
    return block;
}

TEST(SpriteSheet, EachSpriteSitsInItsCell) {
    const CarBlock block = patternBlock(3);
    const IndexedImage sheet = sheetOfBlock(block);
    ASSERT_EQ(sheet.width(), 432);
    ASSERT_EQ(sheet.height(), 240);
    for (int i = 0; i < spritesPerCar; ++i) {
        SCOPED_TRACE("sprite " + std::to_string(i));
        const SpriteIndices sprite = blockSprite(block, i);
        const int left = 48 * (i % 9), top = 48 * (i / 9);
        for (int y = 0; y < spriteSide; ++y)
            for (int x = 0; x < spriteSide; ++x)
                ASSERT_EQ(sheet.index(left + x, top + y), sprite[y * spriteSide + x]) << x << "," << y;
    }
}

TEST(SpriteSheet, StoringASheetWritesEachCellIntoItsSprite) {
    const CarBlock original = patternBlock(5);
    CarBlock block = patternBlock(6);
    storeSheetInBlock(sheetOfBlock(original), block);
    EXPECT_EQ(block, original);

    // A pixel changed on the sheet changes that sprite alone: here the last pixel of the last sprite and the
    // first of the first sprite of the second row.
    IndexedImage sheet = sheetOfBlock(original);
    const auto bump = [&](int sprite, int x, int y) {
        const int sx = sheetCellLeft(sprite) + x, sy = sheetCellTop(sprite) + y;
        sheet.setIndex(sx, sy, static_cast<std::uint8_t>(sheet.index(sx, sy) + 1));
    };
    bump(44, 47, 47);
    bump(9, 0, 0);
    storeSheetInBlock(sheet, block);
    for (int i = 0; i < spritesPerCar; ++i) {
        SCOPED_TRACE("sprite " + std::to_string(i));
        SpriteIndices expected = blockSprite(original, i);
        if (i == 44)
            expected[spritePixels - 1] = (expected[spritePixels - 1] + 1) & 15;
        if (i == 9)
            expected[0] = (expected[0] + 1) & 15;
        EXPECT_EQ(blockSprite(block, i), expected);
    }
}

} // namespace
