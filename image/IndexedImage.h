#pragma once
#include "image/palette.h"
#include "vcl/TBitmap.h"
#include <cstdint>
#include <vector>

// A picture of palette indices, with its palette and a 24-bit bitmap it renders itself into.
// Pixel (x, y) is pixels[y * width + x]. An index outside the palette renders black.
class IndexedImage {
  public:
    IndexedImage();
    IndexedImage(const IndexedImage&) = delete;
    IndexedImage& operator=(const IndexedImage&) = delete;

    // Paints the indices through the palette into the image's own bitmap (width x height) and returns it.
    // The bitmap is overwritten by the next renderBitmap or paletteStrip: copy it with Assign to keep it.
    TBitmap& renderBitmap();
    // Takes source's size and the palette index of each pixel, defaultIndex for colours not in the palette.
    // source is converted to 24 bits a pixel in place.
    void fromBitmap(TBitmap& source, int defaultIndex);
    // Paints the palette as one row, colour i at pixel i, into the image's own bitmap and returns it.
    TBitmap& paletteStrip();
    // Makes the palette the colours of every pixel of source in raster order; source becomes 24-bit.
    void paletteFromBitmap(TBitmap& source);

    // Fills the image from the 1152 bytes of one 48 x 48 sprite; an empty palette receives black.
    void decodeSprite(const std::uint8_t* bytes);
    // Writes the image as the 1152 bytes of one sprite, keeping the low four bits of each index.
    void encodeSprite(std::uint8_t* out);

    palette imagePalette;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::int32_t> pixels;
    TBitmap bitmap;
};
