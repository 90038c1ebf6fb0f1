#pragma once
#include "core/model/SpriteCodec.h"
#include <array>
#include <cstdint>

namespace vortigan {

// The ROM holds one graphics block for each of ten car slots, back to back: 45 sprites of 1152 bytes.
constexpr int carSlotCount = 10;
constexpr int spritesPerCar = 45;
constexpr int carBlockSize = spritesPerCar * spriteBytes; // 51840
constexpr std::int32_t defaultFirstCarOffset = 0xBF500;   // 783616

using CarBlock = std::array<std::uint8_t, carBlockSize>;

// Position of car slot carIndex's block. Computed in 64 bits: a position beyond the reach of a signed 32-bit
// offset is returned as it is and fails when used.
constexpr std::int64_t carBlockOffset(std::int32_t firstCarOffset, int carIndex) {
    return static_cast<std::int64_t>(firstCarOffset) + static_cast<std::int64_t>(carIndex) * carBlockSize;
}

// Sprite 0..44 of a block.
inline SpriteIndices blockSprite(const CarBlock& block, int sprite) {
    return decodeSprite(block.data() + sprite * spriteBytes);
}
inline void setBlockSprite(CarBlock& block, int sprite, const SpriteIndices& indices) {
    encodeSprite(indices, block.data() + sprite * spriteBytes);
}

} // namespace vortigan
