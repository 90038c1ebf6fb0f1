/*
 * Copies a car's sprites between its block and a sheet picture, both ways through the same cell
 * positions: sprite 10 is the cell at (48, 48).
 */
#include "core/model/SpriteSheet.h"

namespace vortigan {

IndexedImage sheetOfBlock(const CarBlock& block) {
    IndexedImage sheet(sheetWidth, sheetHeight);
    for (int i = 0; i < spritesPerCar; ++i)
        sheet.setSprite(sheetCellLeft(i), sheetCellTop(i), blockSprite(block, i));
    return sheet;
}

void storeSheetInBlock(const IndexedImage& sheet, CarBlock& block) {
    for (int i = 0; i < spritesPerCar; ++i)
        setBlockSprite(block, i, sheet.sprite(sheetCellLeft(i), sheetCellTop(i)));
}

} // namespace vortigan
