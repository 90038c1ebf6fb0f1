#pragma once
#include "image/SpriteCodec.h"
#include <cstdint>

class IndexedImage;
class TBitmap;

// A sprite sheet holds a car's 45 sprites in 9 columns by 5 rows of 48 x 48 cells, without gaps.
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

// Encodes the 45 cells of sheet (432 x 240, 24 bits a pixel) into the car block at block, each cell matched
// against image's palette (colours it lacks become index 0). image holds the last cell afterwards.
void encodeSheetSprites(IndexedImage& image, TBitmap& sheet, std::uint8_t* block);

// Makes sheet the 432 x 240 picture of the 45 sprites of the car block at block, drawn through image's
// palette. image holds the last sprite afterwards.
void drawSheetSprites(IndexedImage& image, const std::uint8_t* block, TBitmap& sheet);
