#pragma once
#include "core/model/CarBlock.h"
#include "core/model/IndexedImage.h"
#include "core/model/SpriteCodec.h"

namespace vortigan {

// A sprite sheet holds a car's 45 sprites in 9 columns by 5 rows of 48 x 48 cells, without gaps; sprite i
// sits in column i % 9 of row i / 9.
constexpr int sheetColumns = 9;
constexpr int sheetRows = 5;
constexpr int sheetWidth = sheetColumns * spriteSide; // 432
constexpr int sheetHeight = sheetRows * spriteSide;   // 240

constexpr int sheetCellLeft(int sprite) {
    return spriteSide * (sprite % sheetColumns);
}
constexpr int sheetCellTop(int sprite) {
    return spriteSide * (sprite / sheetColumns);
}

// The 45 sprites of a block laid out as a sheet.
IndexedImage sheetOfBlock(const CarBlock& block);

// Stores the 45 cells of a 432 x 240 sheet into block.
void storeSheetInBlock(const IndexedImage& sheet, CarBlock& block);

} // namespace vortigan
