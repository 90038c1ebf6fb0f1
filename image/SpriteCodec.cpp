#include "image/SpriteCodec.h"
#include "image/IndexedImage.h"

void IndexedImage::decodeSprite(const std::uint8_t* bytes) {
    if (imagePalette.colourCount() == 0)
        imagePalette.appendColour(clBlack);
    width = spriteSide;
    height = spriteSide;
    pixels.assign(spritePixels, 0);
    for (int b = 0; b < spriteBytes; ++b) {
        const int at = spriteByteMap[b];
        pixels[at] = bytes[b] >> 4;
        pixels[at + 1] = bytes[b] & 15;
    }
}

void IndexedImage::encodeSprite(std::uint8_t* out) {
    width = spriteSide;
    height = spriteSide;
    // Callers pass a 48 x 48 picture; any other keeps its first indices and reads 0 for the rest, so that
    // nothing outside the array is read and the image stays consistent.
    if (pixels.size() != static_cast<std::size_t>(spritePixels))
        pixels.resize(spritePixels, 0);
    for (int b = 0; b < spriteBytes; ++b) {
        const int at = spriteByteMap[b];
        out[b] = static_cast<std::uint8_t>((pixels[at] & 15) << 4 | (pixels[at + 1] & 15));
    }
}
