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
    // The preview shows the current sprite again afterwards, whatever happened to the file.
    try {
        loadCurrentSprite(state_); // one read of the block serves all 45 sprites
        TBitmap sheet;
        drawSheetSprites(state_.workImage, state_.carBlock.data(), sheet);
        sheet.SaveToFile(SavePictureDialog1->FileName);
    } catch (...) {
        refreshPreview();
        throw;
    }
    refreshPreview();
}
