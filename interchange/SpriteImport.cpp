// Writing an edited sprite picture, or a whole sheet, back into the ROM.
#include "app/EditorState.h"
#include "app/Unit1.h"
#include "colour/MdColor.h"
#include "interchange/SpriteSheet.h"
#include "rom/CarBlock.h"
#include "vcl/ModalUi.h"

// Both imports share these steps and differ in the expected size and in encodeSprites, which
// overwrites sprites inside state_.carBlock. It must run after keepBlockBeforeChange succeeds, as
// the whole block is then written to the ROM.
void TForm1::importPicture(int width, int height, const std::function<void(TBitmap&)>& encodeSprites) {
    if (!state_.romLoaded || !OpenPictureDialog1->Execute())
        return;
    TBitmap picture;
    picture.LoadFromFile(OpenPictureDialog1->FileName);
    if (picture.Width() != width || picture.Height() != height) {
        ShowMessage(QStringLiteral("Wrong image size!\n(should be %1x%2 pixels)").arg(width).arg(height));
        return;
    }
    // fromBitmap matches colours exactly, so the reduction has to come before the encoding.
    reduceBitmapToMd(picture);
    if (state_.keepBlockBeforeChange(carBlockOffset(state_.firstCarOffset, state_.carIndex))) {
        encodeSprites(picture);
        writeCarBlock(true);
    } else {
        ShowMessage(QStringLiteral("Error!")); // the ROM's block could not be read: nothing is written
    }
    // Runs after a failure too: the block is read from the ROM again, so an edit that was not
    // written does not linger in carBlock.
    refreshPreview();
}

void TForm1::Button8Click(TObject*) {
    importPicture(spriteSide, spriteSide, [this](TBitmap& sprite) {
        state_.workImage.fromBitmap(sprite, 0);
        // Replaces one sprite's 1152 bytes; sprite 2, for example, starts at byte 2304.
        state_.workImage.encodeSprite(state_.carBlock.data() + state_.spriteIndex * spriteBytes);
    });
}

void TForm1::Button9Click(TObject*) {
    importPicture(sheetWidth, sheetHeight, [this](TBitmap& sheet) {
        encodeSheetSprites(state_.workImage, sheet, state_.carBlock.data());
    });
}
