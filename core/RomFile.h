#pragma once
#include "core/CarBlock.h"
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

namespace vortigan {

// Car blocks in ROM files and block files. Every function reports whether it worked and, through error when
// given, why not, in words for the user.

// Fills block with zeros, then reads up to one block from the ROM at position. A ROM that ends early leaves
// the rest zero and is no failure; a ROM that does not open, a position that cannot be reached (negative or
// beyond what a signed 32-bit offset holds) or a read error is.
bool readRomBlock(const QString& romPath, std::int64_t position, CarBlock& block, QString* error = nullptr);

// The 1152 bytes of sprite 0..44 of the block at blockPosition, read as readRomBlock reads the whole block
// (zeros where the ROM ends early), into out. What each animation tick needs, and no more.
bool readRomSprite(const QString& romPath, std::int64_t blockPosition, int sprite, std::uint8_t* out,
                   QString* error = nullptr);

// Up to size bytes of the ROM at position: fewer, or none, where the ROM ends before position + size. A ROM
// that does not open, a position that cannot be reached or a read error gives nothing.
std::optional<QByteArray> readRomBytes(const QString& romPath, std::int64_t position, qint64 size,
                                       QString* error = nullptr);

// Writes the whole block into the existing ROM at position (a position past the end lengthens the ROM,
// the gap filled with zeros). The ROM ends up wholly as before or wholly as after.
bool writeRomBlock(const QString& romPath, std::int64_t position, const CarBlock& block,
                   QString* error = nullptr);

// Replaces bytes.size() bytes of the existing ROM at position with bytes, the same way as writeRomBlock:
// the ROM ends up wholly as before or wholly as after.
bool writeRomBytes(const QString& romPath, std::int64_t position, const QByteArray& bytes,
                   QString* error = nullptr);

// The largest ROM file the program reads whole (Mega Drive cartridges hold at most a few MiB).
constexpr qint64 maxRomFileSize = 64 * 1024 * 1024;

// Fills block with zeros, then reads the first bytes of a car block file (shorter files leave zeros).
bool readBlockFile(const QString& path, CarBlock& block, QString* error = nullptr);

// Writes a car block file of exactly one block. An existing file is replaced only by a complete one.
bool writeBlockFile(const QString& path, const CarBlock& block, QString* error = nullptr);

} // namespace vortigan
