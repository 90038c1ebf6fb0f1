#pragma once
#include "image/SpriteCodec.h"

// A sprite sheet holds a car's 45 sprites in 9 columns by 5 rows of 48 x 48 cells, without gaps.
constexpr int sheetColumns = 9;
constexpr int sheetRows = 5;
constexpr int sheetWidth = sheetColumns * spriteSide;  // 432
constexpr int sheetHeight = sheetRows * spriteSide;    // 240

constexpr int sheetCellLeft(int sprite) { return spriteSide * (sprite % sheetColumns); }
constexpr int sheetCellTop(int sprite) { return spriteSide * (sprite / sheetColumns); }
