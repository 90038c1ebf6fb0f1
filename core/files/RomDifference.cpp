#include "core/files/RomDifference.h"
#include <algorithm>
#include <cstring>

namespace vortigan {

namespace {

// Two differing stretches closer than this are stored as one: each stretch costs 16 bytes of its own.
constexpr std::int64_t joinGap = 16;
// Equal stretches are skipped this many bytes at a time before the bytes are looked at one by one.
constexpr std::int64_t skipStep = 64;

} // namespace

std::vector<ChangedBytes> changedBytes(const QByteArray& before, const QByteArray& after) {
    std::vector<ChangedBytes> changes;
    const std::int64_t common = std::min(before.size(), after.size());
    const char* a = before.constData();
    const char* b = after.constData();
    std::int64_t start = -1; // the stretch being gathered
    std::int64_t lastDiffering = -1;
    auto closeStretch = [&] {
        const std::int64_t length = lastDiffering + 1 - start;
        changes.push_back({start, before.mid(start, length), after.mid(start, length)});
        start = -1;
    };
    std::int64_t i = 0;
    while (i < common) {
        if (start < 0 && i + skipStep <= common && std::memcmp(a + i, b + i, skipStep) == 0) {
            i += skipStep;
            continue;
        }
        if (a[i] != b[i]) {
            if (start >= 0 && i - lastDiffering > joinGap)
                closeStretch();
            if (start < 0)
                start = i;
            lastDiffering = i;
        } else if (start >= 0 && i - lastDiffering > joinGap) {
            closeStretch();
        }
        ++i;
    }
    if (before.size() != after.size()) {
        // The stretch at the end runs to the end of both.
        if (start >= 0 && common - lastDiffering > joinGap)
            closeStretch();
        const std::int64_t from = start >= 0 ? start : common;
        changes.push_back({from, before.mid(from), after.mid(from)});
    } else if (start >= 0) {
        closeStretch();
    }
    return changes;
}

bool applyChangedBytes(QByteArray& rom, const std::vector<ChangedBytes>& changes, ChangeDirection direction,
                       std::int64_t* mismatchAt) {
    const bool forward = direction == ChangeDirection::Forward;
    // Checked whole before anything is written, so that a mismatch leaves rom as it was.
    for (const ChangedBytes& change : changes) {
        const QByteArray& expected = forward ? change.before : change.after;
        const QByteArray& replacement = forward ? change.after : change.before;
        const std::int64_t end = change.position + expected.size();
        const bool fits = change.position >= 0 && end <= rom.size() &&
                          (expected.size() == replacement.size() || end == rom.size());
        if (!fits || std::memcmp(rom.constData() + change.position, expected.constData(),
                                 std::size_t(expected.size())) != 0) {
            if (mismatchAt)
                *mismatchAt = change.position;
            return false;
        }
    }
    // From the last, so that a stretch that changes the length moves nothing still to come.
    for (auto change = changes.rbegin(); change != changes.rend(); ++change) {
        const QByteArray& expected = forward ? change->before : change->after;
        const QByteArray& replacement = forward ? change->after : change->before;
        if (expected.size() == replacement.size())
            std::memcpy(rom.data() + change->position, replacement.constData(),
                        std::size_t(replacement.size()));
        else
            rom.replace(change->position, expected.size(), replacement);
    }
    return true;
}

} // namespace vortigan
