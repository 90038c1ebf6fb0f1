#pragma once
#include <QByteArray>
#include <cstdint>
#include <vector>

namespace vortigan {

// One stretch of a ROM that a change rewrote: at position, the bytes it held before and those it holds after.
// The two have the same length, except in the stretch that reaches the end of the ROM, where a change that
// lengthened or shortened the ROM leaves them of different lengths.
struct ChangedBytes {
    std::int64_t position = 0;
    QByteArray before;
    QByteArray after;
};

// The stretches where after differs from before, in order of position and apart from each other. Stretches
// a few equal bytes apart are joined into one, which stores shorter than two.
std::vector<ChangedBytes> changedBytes(const QByteArray& before, const QByteArray& after);

// Which way a change is applied: forward turns its before into its after, backward its after into its before.
enum class ChangeDirection { Forward, Backward };

// Applies changes to rom, in place, only where rom holds what they expect (their before bytes forward, their
// after bytes backward) and the ROM's length agrees; otherwise rom is left as it was, false is returned and
// mismatchAt, when given, receives the first position where it differs.
bool applyChangedBytes(QByteArray& rom, const std::vector<ChangedBytes>& changes, ChangeDirection direction,
                       std::int64_t* mismatchAt = nullptr);

} // namespace vortigan
