#include "image/IndexedImage.h"

namespace {

void storePixel(std::uint8_t* out, TColor colour) {
    out[0] = static_cast<std::uint8_t>(blueOf(colour));
    out[1] = static_cast<std::uint8_t>(greenOf(colour));
    out[2] = static_cast<std::uint8_t>(redOf(colour));
}

TColor loadPixel(const std::uint8_t* in) {
    return colourFromBytes(in[2], in[1], in[0]);
}

} // namespace

IndexedImage::IndexedImage() : pixels(1, 0) {
    bitmap.SetPixelFormat(pf24bit);
}

TBitmap& IndexedImage::renderBitmap() {
    bitmap.SetWidth(width);
    bitmap.SetHeight(height);
    const int count = imagePalette.colourCount();
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = bitmap.ScanLine(y);
        const std::int32_t* indices = pixels.data() + static_cast<std::size_t>(y) * width;
        for (int x = 0; x < width; ++x, row += 3) {
            const std::int32_t i = indices[x];
            storePixel(row, i >= 0 && i < count ? imagePalette.colourAt(i) : clBlack);
        }
    }
    return bitmap;
}

void IndexedImage::fromBitmap(TBitmap& source, int defaultIndex) {
    width = source.Width();
    height = source.Height();
    pixels.assign(static_cast<std::size_t>(width) * height, 0);
    source.SetPixelFormat(pf24bit);
    // Neighbouring pixels mostly share a colour: remember the last look-up.
    TColor lastColour = 0;
    int lastIndex = -2;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = static_cast<const TBitmap&>(source).ScanLine(y);
        std::int32_t* indices = pixels.data() + static_cast<std::size_t>(y) * width;
        for (int x = 0; x < width; ++x, row += 3) {
            const TColor colour = loadPixel(row);
            if (lastIndex == -2 || colour != lastColour) {
                const int found = imagePalette.indexOf(colour);
                lastIndex = found >= 0 ? found : defaultIndex;
                lastColour = colour;
            }
            indices[x] = lastIndex;
        }
    }
}

TBitmap& IndexedImage::paletteStrip() {
    bitmap.SetWidth(imagePalette.colourCount());
    bitmap.SetHeight(1);
    if (imagePalette.colourCount() > 0) {
        std::uint8_t* row = bitmap.ScanLine(0);
        for (int i = 0; i < imagePalette.colourCount(); ++i, row += 3)
            storePixel(row, imagePalette.colourAt(i));
    }
    return bitmap;
}

void IndexedImage::paletteFromBitmap(TBitmap& source) {
    imagePalette.clearColours();
    source.SetPixelFormat(pf24bit);
    for (int y = 0; y < source.Height(); ++y) {
        const std::uint8_t* row = static_cast<const TBitmap&>(source).ScanLine(y);
        for (int x = 0; x < source.Width(); ++x, row += 3)
            imagePalette.appendColour(loadPixel(row));
    }
}
