#pragma once
#include <array>
#include <cstdint>

namespace vortigan {

// A sprite is 48 x 48 pixels of 4-bit palette indices, stored in 1152 bytes.
constexpr int spriteSide = 48;
constexpr int spritePixels = spriteSide * spriteSide;
constexpr int spriteBytes = spritePixels / 2;

// Pixel (x, y) of a sprite is indices[y * 48 + x], each 0..15.
using SpriteIndices = std::array<std::uint8_t, spritePixels>;

// Byte layout of one sprite (Mega Drive tiles):
//   Each byte holds two pixels side by side: the high nibble is the left pixel, the low nibble the right.
//   Four bytes make one row of 8 pixels; 8 rows make an 8 x 8 tile (32 bytes).
//   The tiles run in strips of 3 tiles down (8 x 24 pixels, 96 bytes): strips 0..5 cover rows 0..23 from
//   left to right, strips 6..11 rows 24..47. So byte b, with s = b / 96 and o = b % 96, holds pixels
//   (x, y) and (x + 1, y) where x = 8 * (s % 6) + 2 * (o % 4) and y = 24 * (s / 6) + o / 4.
constexpr int spriteLeftPixelOf(int byte) {
    const int strip = byte / 96, offset = byte % 96;
    const int x = 8 * (strip % 6) + 2 * (offset % 4);
    const int y = 24 * (strip / 6) + offset / 4;
    return y * spriteSide + x;
}

// For each byte, the pixel position (y * 48 + x) of its left pixel.
constexpr std::array<std::int16_t, spriteBytes> spriteByteMap = [] {
    std::array<std::int16_t, spriteBytes> map{};
    for (int b = 0; b < spriteBytes; ++b)
        map[b] = static_cast<std::int16_t>(spriteLeftPixelOf(b));
    return map;
}();

// The indices of the sprite stored in the 1152 bytes at bytes.
SpriteIndices decodeSprite(const std::uint8_t* bytes);

// Stores indices as the 1152 bytes of one sprite at out, keeping the low four bits of each index.
void encodeSprite(const SpriteIndices& indices, std::uint8_t* out);

} // namespace vortigan
