#pragma once
#include "image/SpriteCodec.h"
#include <QString>
#include <array>
#include <cstdint>

struct EditorState;

// The ROM holds one graphics block for each of ten car slots, back to back: 45 sprites of 1152 bytes.
constexpr int carSlotCount = 10;
constexpr int spritesPerCar = 45;
constexpr int carBlockSize = spritesPerCar * spriteBytes; // 51840
constexpr std::int32_t defaultFirstCarOffset = 0xBF500;   // 783616

using CarBlock = std::array<std::uint8_t, carBlockSize>;

// Position of car slot carIndex's block. Computed in 64 bits: a position beyond the reach of a signed 32-bit
// offset is returned as it is and fails at the seek.
constexpr std::int64_t carBlockOffset(std::int32_t firstCarOffset, std::int32_t carIndex) {
    return static_cast<std::int64_t>(firstCarOffset) + static_cast<std::int64_t>(carIndex) * carBlockSize;
}

// Fills block with zeros, then reads up to one block from the ROM at position. A ROM that ends early leaves
// the rest zero and is no failure; a ROM that does not open, a failed seek or a read error is.
bool readRomBlock(const QString& romPath, std::int64_t position, CarBlock& block);

// Writes the whole block into the ROM at position, in place ("rb+": the ROM must exist; a position past the
// end lengthens it). True when the seek, the write and the close all worked.
bool writeRomBlock(const QString& romPath, std::int64_t position, const CarBlock& block);

// Fills block with zeros, then reads the first bytes of a car block file (shorter files leave zeros).
bool readBlockFile(const QString& path, CarBlock& block);

// Writes a car block file of exactly one block. An existing file is replaced only by a complete one.
bool writeBlockFile(const QString& path, const CarBlock& block);

// Reads the current car's block into carBlock and decodes the current sprite into the working image.
// Does nothing before a ROM is chosen. A block that could not be read decodes as zeros and is marked unread.
void loadCurrentSprite(EditorState& state);
