#include "app/EditorState.h"
#include "app/Unit1.h"
#include "preview/PictureTransforms.h"

namespace {
constexpr float previewZoom = 4.0f; // 48 pixels fill the 192-pixel box
}

void TForm1::PaintBox1Paint(TObject*) {
    TBitmap picture;
    picture.Assign(state_.workImage.renderBitmap());
    scaleBitmap(picture, previewZoom);
    if (state_.mirrorPreview)
        mirrorBitmap(picture);
    PaintBox1->Canvas().Draw(0, 0, picture);
}
