#pragma once
#include <QString>
#include <cstdint>

// Writes size pseudo-random bytes to path: a stand-in for a cartridge image, so that no game data is needed.
// The same seed always gives the same bytes. False when the file cannot be written.
bool writeSyntheticRom(const QString& path, std::int64_t size, std::uint32_t seed);
