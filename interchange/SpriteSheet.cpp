/*
 * Converts between a car block and a sheet one cell at a time, reusing one IndexedImage whose
 * pixels each round replaces.
 */
#include "interchange/SpriteSheet.h"
#include "image/IndexedImage.h"
#include "rom/CarBlock.h"
#include "vcl/TBitmap.h"

void encodeSheetSprites(IndexedImage& image, TBitmap& sheet, std::uint8_t* block) {
    TBitmap cell;
    cell.SetWidth(spriteSide);
    cell.SetHeight(spriteSide);
    for (int i = 0; i < spritesPerCar; ++i) {
        // Sprite 10 is in column 1 of row 1, so its cell starts at (48, 48).
        const int left = sheetCellLeft(i), top = sheetCellTop(i);
        // fromBitmap takes the size of its whole source, so each cell is first cut out into a 48 x
        // 48 bitmap.
        cell.Canvas().CopyRect(Rect(0, 0, spriteSide, spriteSide), sheet.Canvas(),
                               Rect(left, top, left + spriteSide, top + spriteSide));
        image.fromBitmap(cell, 0);
        image.encodeSprite(block + i * spriteBytes);
    }
}

void drawSheetSprites(IndexedImage& image, const std::uint8_t* block, TBitmap& sheet) {
    sheet.SetWidth(sheetWidth);
    sheet.SetHeight(sheetHeight);
    TBitmap sprite;
    for (int i = 0; i < spritesPerCar; ++i) {
        image.decodeSprite(block + i * spriteBytes);
        sprite.Assign(image.renderBitmap());
        sheet.Canvas().Draw(sheetCellLeft(i), sheetCellTop(i), sprite);
    }
}
