#pragma once
#include "core/model/CarBlock.h"
#include <QString>
#include <QStringList>
#include <optional>

namespace vortigan {

// The ten car slots as the window lists them: "Kestrane", ..., "- Explosion", "? (7)" .. "? (10)".
QStringList carSlotCaptions();

// The file name the block dialogs propose for a slot: its caption and ".bin", e.g. "Kestrane.bin"; where
// the system allows no such file name ("? (7).bin" on Windows), the slot's name in files: "car7.bin".
QString proposedBlockFileName(int carIndex);

// A name for slot carIndex that is safe in any file system: "kestrane", ..., "explosion", "car7" .. "car10".
QString carSlotFileName(int carIndex);

// "01-kestrane" .. "10-car10": the base name of the files export-all writes for a slot.
QString carSlotBaseName(int carIndex);

// The names carSlotFromText takes, for messages: "1-10, kestrane, vollux, ..., car7, ..., car10".
QString carSlotNameList();

// The slot a user means by text, in any case: a number 1..10, a name of carSlotFileName ("kestrane",
// "Explosion", "car7"), a base name of carSlotBaseName ("07-car7") or a caption ("- Explosion", "? (7)").
std::optional<int> carSlotFromText(const QString& text);

} // namespace vortigan
