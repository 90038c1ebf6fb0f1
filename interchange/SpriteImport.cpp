// Writing an edited sprite picture, or a whole sheet, back into the ROM.
#include "app/EditorState.h"
#include "app/Unit1.h"
#include "colour/MdColor.h"
#include "interchange/SpriteSheet.h"
#include "rom/CarBlock.h"
#include "vcl/ModalUi.h"

namespace {

// Loads the chosen picture; false (after saying why) when it has the wrong size.
bool loadPictureOfSize(TBitmap& picture, const QString& fileName, int width, int height) {
    picture.LoadFromFile(fileName);
    if (picture.Width() == width && picture.Height() == height)
        return true;
    ShowMessage(QStringLiteral("Wrong image size!\n(should be %1x%2 pixels)").arg(width).arg(height));
    return false;
}

} // namespace

void TForm1::Button8Click(TObject*) {
    if (!state_.romLoaded || !OpenPictureDialog1->Execute())
        return;
    TBitmap picture;
    if (!loadPictureOfSize(picture, OpenPictureDialog1->FileName, spriteSide, spriteSide))
        return;
    reduceBitmapToMd(picture);
    if (state_.keepBlockBeforeChange(carBlockOffset(state_.firstCarOffset, state_.carIndex))) {
        state_.workImage.fromBitmap(picture, 0);
        state_.workImage.encodeSprite(state_.carBlock.data() + state_.spriteIndex * spriteBytes);
        writeCarBlock(true);
    } else {
        ShowMessage(QStringLiteral("Error!")); // the ROM's block could not be read: nothing is written
    }
    refreshPreview();
}

void TForm1::Button9Click(TObject*) {
    if (!state_.romLoaded || !OpenPictureDialog1->Execute())
        return;
    TBitmap sheet;
    if (!loadPictureOfSize(sheet, OpenPictureDialog1->FileName, sheetWidth, sheetHeight))
        return;
    reduceBitmapToMd(sheet);
    if (state_.keepBlockBeforeChange(carBlockOffset(state_.firstCarOffset, state_.carIndex))) {
        TBitmap cell;
        cell.SetWidth(spriteSide);
        cell.SetHeight(spriteSide);
        for (int i = 0; i < spritesPerCar; ++i) {
            const int left = sheetCellLeft(i), top = sheetCellTop(i);
            cell.Canvas().CopyRect(Rect(0, 0, spriteSide, spriteSide), sheet.Canvas(),
                                   Rect(left, top, left + spriteSide, top + spriteSide));
            state_.workImage.fromBitmap(cell, 0);
            state_.workImage.encodeSprite(state_.carBlock.data() + i * spriteBytes);
        }
        writeCarBlock(true);
    } else {
        ShowMessage(QStringLiteral("Error!"));
    }
    refreshPreview();
}
