// Saving the current sprite, or all of the car's sprites as one sheet, as pictures.
#include "app/EditorState.h"
#include "app/Unit1.h"
#include "interchange/SpriteSheet.h"
#include "rom/CarBlock.h"

void TForm1::ButtonSaveImageClick(TObject*) {
    if (!state_.romLoaded || !SavePictureDialog1->Execute())
        return;
    loadCurrentSprite(state_);
    TBitmap sprite;
    sprite.Assign(state_.workImage.renderBitmap());
    sprite.SaveToFile(SavePictureDialog1->FileName);
}

void TForm1::ButtonSaveAllImagesClick(TObject*) {
    if (!state_.romLoaded || !SavePictureDialog1->Execute())
        return;
    const std::int32_t remembered = state_.spriteIndex;
    auto restore = [&] {
        state_.spriteIndex = remembered;
        refreshPreview();
    };
    try {
        TBitmap sprite;
        TBitmap sheet;
        sheet.SetWidth(sheetWidth);
        sheet.SetHeight(sheetHeight);
        // One read of the block serves all 45 sprites: they are all in it.
        state_.spriteIndex = 0;
        loadCurrentSprite(state_);
        for (int i = 0; i < spritesPerCar; ++i) {
            state_.spriteIndex = i;
            state_.workImage.decodeSprite(state_.carBlock.data() + i * spriteBytes);
            sprite.Assign(state_.workImage.renderBitmap());
            sheet.Canvas().Draw(sheetCellLeft(i), sheetCellTop(i), sprite);
        }
        sheet.SaveToFile(SavePictureDialog1->FileName);
    } catch (...) {
        restore();
        throw;
    }
    restore();
}
