#pragma once
#include "core/files/HistoryFile.h"
#include "editor/HistoryMerging.h"
#include "editor/Outcome.h"
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>

namespace vortigan {

// Which way a step through the history goes.
enum class HistoryStep { Undo, Redo };

// Takes back (Undo) or makes again (Redo) the history's next record to undo (or redo), as undoRomChanges and
// redoRomChanges do, as one ROM change recorded in the history, but only when isExpected says it is the
// record the caller means; it is given the record and the ROM as read under the writers' lock, so that no
// other change can come in between. Otherwise (no record to undo or redo, the ROM changed by another program
// since the last record, or another record next) nothing is written and notNext is set: the caller then goes
// its own way. sizeLimit is the size the history is kept within.
Outcome
stepExpectedRecord(const QString& romPath, HistoryStep step,
                   const std::function<bool(const HistoryRecord& record, const QByteArray& rom)>& isExpected,
                   std::int64_t sizeLimit, bool* notNext);

} // namespace vortigan
