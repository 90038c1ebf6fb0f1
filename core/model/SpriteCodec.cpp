/*
 * Converts between a sprite's packed tile bytes and its one-byte indices, both directions walking
 * spriteByteMap so that they agree on where each pixel lies.
 */
#include "core/model/SpriteCodec.h"

namespace vortigan {

SpriteIndices decodeSprite(const std::uint8_t* bytes) {
    // Starts uninitialised: the map reaches each of the 2304 pixels once.
    SpriteIndices indices;
    for (int b = 0; b < spriteBytes; ++b) {
        const int at = spriteByteMap[b];
        indices[at] = bytes[b] >> 4;
        indices[at + 1] = bytes[b] & 15;
    }
    return indices;
}

void encodeSprite(const SpriteIndices& indices, std::uint8_t* out) {
    for (int b = 0; b < spriteBytes; ++b) {
        const int at = spriteByteMap[b];
        // Without the masks, a right index above 15 would spill into the left pixel's nibble.
        out[b] = static_cast<std::uint8_t>((indices[at] & 15) << 4 | (indices[at + 1] & 15));
    }
}

} // namespace vortigan
