#include "image/IndexedImage.h"
#include <QtEndian>
#include <algorithm>
#include <array>

namespace {

void storePixel(std::uint8_t* out, TColor colour) {
    out[0] = static_cast<std::uint8_t>(blueOf(colour));
    out[1] = static_cast<std::uint8_t>(greenOf(colour));
    out[2] = static_cast<std::uint8_t>(redOf(colour));
}

// colour as its blue, green, red bytes in the low three bytes of a word (the order of a 24-bit row).
std::uint32_t bgrWord(TColor c) {
    return std::uint32_t(blueOf(c)) | std::uint32_t(greenOf(c)) << 8 | std::uint32_t(redOf(c)) << 16;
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
    // The palette as blue, green, red bytes in the low three bytes of a word, black beyond its end; a pixel
    // is stored as one 4-byte write whose fourth byte the next pixel overwrites (the last pixel of a row as
    // three bytes, so nothing beyond the row is touched).
    const int count = imagePalette.colourCount();
    const int w = width, h = height;
    std::array<std::uint32_t, 256> bgr{};
    const int tableSize = std::min(count, 256);
    for (int i = 0; i < tableSize; ++i) {
        bgr[i] = bgrWord(imagePalette.colourAt(i));
    }
    auto colourOf = [&](std::int32_t i) {
        if (i >= 0 && i < tableSize)
            return bgr[i];
        return bgrWord(imagePalette.colourAt(i)); // beyond 256 colours, or outside the palette: black
    };
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = bitmap.ScanLine(y);
        const std::int32_t* indices = pixels.data() + static_cast<std::size_t>(y) * w;
        for (int x = 0; x + 1 < w; ++x, row += 3) {
            qToLittleEndian<quint32>(colourOf(indices[x]), row);
        }
        if (w > 0) {
            const std::uint32_t v = colourOf(indices[w - 1]);
            row[0] = static_cast<std::uint8_t>(v);
            row[1] = static_cast<std::uint8_t>(v >> 8);
            row[2] = static_cast<std::uint8_t>(v >> 16);
        }
    }
    return bitmap;
}

void IndexedImage::fromBitmap(TBitmap& source, int defaultIndex) {
    width = source.Width();
    height = source.Height();
    pixels.assign(static_cast<std::size_t>(width) * height, 0);
    source.SetPixelFormat(pf24bit);
    // A picture holds few distinct colours: remember each one's index in a small direct-mapped table, so that
    // the linear indexOf runs about once a colour. Pixels read from 24-bit rows have a clear top byte, so
    // 0xFFFFFFFF marks an empty slot.
    struct Slot {
        TColor colour;
        int index;
    };
    std::array<Slot, 256> known;
    known.fill({0xFFFFFFFFu, 0});
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = static_cast<const TBitmap&>(source).ScanLine(y);
        std::int32_t* indices = pixels.data() + static_cast<std::size_t>(y) * width;
        for (int x = 0; x < width; ++x, row += 3) {
            const TColor colour = loadPixel(row);
            Slot& slot = known[(colour * 0x9E3779B1u) >> 24];
            if (slot.colour != colour) {
                const int found = imagePalette.indexOf(colour);
                slot = {colour, found >= 0 ? found : defaultIndex};
            }
            indices[x] = slot.index;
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
