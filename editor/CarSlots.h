#pragma once
#include "core/CarBlock.h"
#include <QString>
#include <QStringList>
#include <optional>

namespace vortigan {

// The ten car slots as the window lists them: "Kestrane", ..., "- Explosion", "? (7)" .. "? (10)".
QStringList carSlotCaptions();

// The file name the block dialogs propose for a slot: its caption and ".bin", e.g. "Kestrane.bin".
QString proposedBlockFileName(int carIndex);

// A name for slot carIndex that is safe in any file system: "kestrane", ..., "explosion", "car7" .. "car10".
QString carSlotFileName(int carIndex);

// The slot a user means by text: a number 1..10, or a car's name in any case ("kestrane", "Explosion").
std::optional<int> carSlotFromText(const QString& text);

} // namespace vortigan
