/*
 * Builds the enlarged picture anew from workImage at each paint, keeping no copy.
 */
#include "app/EditorState.h"
#include "app/Unit1.h"
#include "preview/PictureTransforms.h"

void TForm1::PaintBox1Paint(TObject*) {
    TBitmap picture;
    makePreviewPicture(state_.workImage, state_.mirrorPreview, picture);
    PaintBox1->Canvas().Draw(0, 0, picture);
}
