#include "editor/HistoryMerging.h"
#include <algorithm>

namespace vortigan {

namespace {

// The state before the first of records and after the last, at every position any of them changed; both the
// same (zero) elsewhere, so that only those positions differ.
struct Ends {
    QByteArray first;
    QByteArray last;
};

Ends endsOf(const std::vector<HistoryRecord>& records, std::size_t count) {
    std::int64_t largest = 0;
    for (std::size_t i = 0; i < count; ++i)
        largest = std::max({largest, records[i].sizeBefore, records[i].sizeAfter});
    QByteArray original(largest, '\0');
    QByteArray current(largest, '\0');
    std::vector<bool> seenBefore(std::size_t(largest), false);
    for (std::size_t i = 0; i < count; ++i) {
        for (const ChangedBytes& change : records[i].changes) {
            for (qsizetype k = 0; k < change.before.size(); ++k) {
                const std::size_t p = std::size_t(change.position + k);
                if (p < seenBefore.size() && !seenBefore[p]) {
                    seenBefore[p] = true;
                    original[qsizetype(p)] = change.before[k];
                }
            }
            for (qsizetype k = 0; k < change.after.size(); ++k)
                if (change.position + k < largest)
                    current[change.position + k] = change.after[k];
        }
    }
    // A position first written where the ROM had not reached yet has no original byte: it was not there.
    for (qsizetype p = 0; p < largest; ++p)
        if (!seenBefore[std::size_t(p)])
            original[p] = current[p];
    Ends ends;
    ends.first = original.left(records.front().sizeBefore);
    ends.first.append(std::max<std::int64_t>(0, records.front().sizeBefore - ends.first.size()), '\0');
    ends.last = current.left(records[count - 1].sizeAfter);
    ends.last.append(std::max<std::int64_t>(0, records[count - 1].sizeAfter - ends.last.size()), '\0');
    return ends;
}

} // namespace

std::int64_t encodedRecordSize(const HistoryRecord& record) {
    std::int64_t size = 4 + 1 + 3 + 3 * 8 + 2 * 32 + 4 + 4 * std::int64_t(record.targets.size()) + 4 +
                        record.description.toUtf8().size() + 4 + 4;
    for (const ChangedBytes& change : record.changes)
        size += 16 + change.before.size() + change.after.size();
    return size;
}

std::vector<HistoryRecord> mergeOldestRecords(const std::vector<HistoryRecord>& records, std::int64_t limit,
                                              std::size_t keep) {
    std::int64_t total = 0;
    for (const HistoryRecord& record : records)
        total += encodedRecordSize(record);
    if (total <= limit || records.size() < keep + 2)
        return records;
    // The newest records that fit in half the limit stay; the half left is for the merged record and for
    // the changes to come, so that not every change merges again.
    std::size_t merged = records.size() - keep; // how many of the oldest are joined
    std::int64_t newer = 0;
    for (std::size_t i = records.size(); i > 0; --i) {
        newer += encodedRecordSize(records[i - 1]);
        if (newer > limit / 2) {
            merged = std::min(merged, std::max<std::size_t>(i, 2));
            break;
        }
    }
    // No undo or redo after them may refer to a record that is joined: they would lose their meaning.
    for (bool moved = true; moved;) {
        moved = false;
        for (std::size_t i = merged; i < records.size(); ++i) {
            const HistoryRecord& record = records[i];
            if (record.kind != HistoryKind::Undo && record.kind != HistoryKind::Redo)
                continue;
            for (std::uint32_t target : record.targets)
                if (target <= merged && i + 1 > merged) {
                    merged = i + 1;
                    moved = true;
                }
        }
    }
    if (merged > records.size() - keep || merged < 2)
        return records;

    const Ends ends = endsOf(records, merged);
    HistoryRecord joined;
    joined.kind = HistoryKind::Merged;
    joined.time = records[merged - 1].time;
    joined.description =
        QStringLiteral("Changes 1 to %1, merged to keep the history within its size").arg(merged);
    joined.sizeBefore = records.front().sizeBefore;
    joined.sizeAfter = records[merged - 1].sizeAfter;
    joined.digestBefore = records.front().digestBefore;
    joined.digestAfter = records[merged - 1].digestAfter;
    joined.changes = changedBytes(ends.first, ends.last);

    std::vector<HistoryRecord> result{std::move(joined)};
    const auto shift = std::uint32_t(merged - 1);
    for (std::size_t i = merged; i < records.size(); ++i) {
        HistoryRecord record = records[i];
        // A revert names the state it went back to; one inside the merged records is now the merged one's.
        for (std::uint32_t& target : record.targets)
            target = target == 0 ? 0 : target <= merged ? 1 : target - shift;
        result.push_back(std::move(record));
    }
    return result;
}

} // namespace vortigan
