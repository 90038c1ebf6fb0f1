#pragma once
#include "core/files/HistoryFile.h"
#include <cstdint>
#include <vector>

namespace vortigan {

// The size a history keeps its records within unless the user sets another: older records beyond it are
// merged.
constexpr std::int64_t defaultHistoryLimit = std::int64_t(64) * 1024 * 1024;

// The bytes a record takes in the history file.
std::int64_t encodedRecordSize(const HistoryRecord& record);

// records (all applied, oldest first) kept within about limit bytes: when they take more, the oldest ones
// are joined into one Merged record that turns the ROM's state before the first of them into its state after
// the last, so that the original bytes of every position ever changed stay, and the newer records (at least
// the last keep of them, which are never merged) are kept as they are, renumbered. Records are merged only as
// far as no later undo or redo refers to them.
std::vector<HistoryRecord> mergeOldestRecords(const std::vector<HistoryRecord>& records, std::int64_t limit,
                                              std::size_t keep);

} // namespace vortigan
