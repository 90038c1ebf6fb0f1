#pragma once
#include "core/model/CarBlock.h"
#include <QString>
#include <cstdint>

// The file work that no implementation can avoid, as the limits the editor's operations are measured
// against.

// The car block at position read with nothing but C stdio: open, seek, read, close.
bool readBlockPlain(const QString& path, std::int64_t position, std::uint8_t* buffer);
inline bool readBlockPlain(const QString& path, std::int64_t position, vortigan::CarBlock& block) {
    return readBlockPlain(path, position, block.data());
}

// The whole ROM read, the block changed in memory, and the ROM written beside itself and renamed over it
// with Qt's own safe replacement (QSaveFile syncs the new file before the rename).
bool writeRomDurablyWithQt(const QString& path, std::int64_t position, const vortigan::CarBlock& block);
