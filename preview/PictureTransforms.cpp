#include "preview/PictureTransforms.h"
#include "vcl/TBitmap.h"
#include <cstring>

void scaleBitmap(TBitmap& picture, float factor) {
    TBitmap scaled;
    // Sizes are truncated toward zero, not rounded.
    scaled.SetWidth(static_cast<int>(static_cast<double>(picture.Width()) * factor));
    scaled.SetHeight(static_cast<int>(factor * static_cast<double>(picture.Height())));
    scaled.Canvas().StretchDraw(Rect(0, 0, scaled.Width(), scaled.Height()), picture);
    picture.Assign(scaled);
}

void mirrorBitmap(TBitmap& picture) {
    TBitmap mirrored;
    picture.SetPixelFormat(pf24bit);
    mirrored.SetPixelFormat(pf24bit);
    const int width = picture.Width();
    mirrored.SetWidth(width);
    mirrored.SetHeight(picture.Height());
    const TBitmap& source = picture;
    for (int y = 0; y < source.Height() && width > 0; ++y) {
        const std::uint8_t* in = source.ScanLine(y);
        std::uint8_t* out = mirrored.ScanLine(y) + (width - 1) * 3;
        for (int x = 0; x < width; ++x, in += 3, out -= 3)
            std::memcpy(out, in, 3);
    }
    picture.Assign(mirrored);
}
