#include "preview/PictureTransforms.h"
#include "image/IndexedImage.h"
#include "vcl/TBitmap.h"
#include <cstdint>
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
    const std::size_t rowBytes = std::size_t(width) * 3;
    const std::uint8_t* previousIn = nullptr;
    const std::uint8_t* previousOut = nullptr;
    for (int y = 0; y < source.Height() && width > 0; ++y) {
        const std::uint8_t* in = source.ScanLine(y);
        std::uint8_t* out = mirrored.ScanLine(y);
        // An enlarged picture repeats its rows: a row like the one above mirrors like it.
        if (previousIn && std::memcmp(in, previousIn, rowBytes) == 0) {
            std::memcpy(out, previousOut, rowBytes);
        } else {
            // Output pixels left to right, each stored as 4 bytes (the 4th is overwritten by the next one);
            // the last one as 3.
            const std::uint8_t* from = in + rowBytes - 3;
            for (int x = 0; x < width - 1; ++x, from -= 3, out += 3) {
                const std::uint32_t v =
                    std::uint32_t(from[0]) | std::uint32_t(from[1]) << 8 | std::uint32_t(from[2]) << 16;
                std::memcpy(out, &v, 4);
            }
            std::memcpy(out, in, 3);
            out = mirrored.ScanLine(y);
        }
        previousIn = source.ScanLine(y);
        previousOut = out;
    }
    picture.Assign(mirrored);
}

void makePreviewPicture(IndexedImage& image, bool mirrored, TBitmap& picture) {
    picture.Assign(image.renderBitmap());
    // Mirroring the sprite and then enlarging it gives the very pixels of mirroring the enlarged picture
    // (each pixel becomes a whole block either way), for a sixteenth of the mirroring work.
    if (mirrored)
        mirrorBitmap(picture);
    scaleBitmap(picture, previewZoom);
}
