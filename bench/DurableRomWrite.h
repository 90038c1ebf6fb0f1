#pragma once
#include "core/model/CarBlock.h"
#include <QString>
#include <cstdint>

// The durable ROM write that no safe implementation can avoid, as the limit the editor's ROM changes are
// measured against: the whole ROM read, the block changed in memory, and the ROM written beside itself and
// renamed over it with Qt's own safe replacement (QSaveFile syncs the new file before the rename).
bool writeRomDurablyWithQt(const QString& path, std::int64_t position, const vortigan::CarBlock& block);
