#include "editor/RomHistory.h"
#include "core/files/RegularFile.h"
#include "core/files/WholeFile.h"
#include "editor/HistoryMerging.h"
#include <QDateTime>
#include <QFile>
#include <QStringList>
#include <algorithm>
#include <functional>

namespace vortigan {

namespace {

QString damaged(const QString& historyPath, const QString& what) {
    return QStringLiteral("%1 is damaged: %2; move it away to start a new history (the ROM has not been "
                          "changed)")
        .arg(historyPath, what);
}

// Replays the applied records' undo and redo, so that state knows what can be undone and redone next.
bool replayUndoAndRedo(RomHistoryState& state, const QString& historyPath, QString* error) {
    for (std::size_t i = 0; i < state.applied; ++i) {
        const HistoryRecord& record = state.content.records[i];
        const auto number = std::uint32_t(i + 1);
        switch (record.kind) {
        case HistoryKind::Undo:
        case HistoryKind::Redo: {
            const bool undo = record.kind == HistoryKind::Undo;
            std::vector<std::uint32_t>& from = undo ? state.undoable : state.redoable;
            std::vector<std::uint32_t>& to = undo ? state.redoable : state.undoable;
            for (std::uint32_t target : record.targets) {
                if (from.empty() || from.back() != target) {
                    if (error)
                        *error = damaged(historyPath,
                                         QStringLiteral("change %1 %2 change %3, which was not "
                                                        "the next to %2")
                                             .arg(number)
                                             .arg(undo ? QStringLiteral("undoes") : QStringLiteral("redoes"))
                                             .arg(target));
                    return false;
                }
                from.pop_back();
                to.push_back(target);
            }
            break;
        }
        default: // an edit, an outside change, a revert: a new change, after which nothing can be redone
            state.undoable.push_back(number);
            state.redoable.clear();
            break;
        }
    }
    return true;
}

// What the history knows of the ROM's bytes as its last applied record left them: the bytes every record
// wrote, the later over the earlier, and the length. known marks the positions it knows.
struct KnownBytes {
    QByteArray bytes;
    std::vector<bool> known;
    std::int64_t size = 0;
};

KnownBytes knownBytes(const RomHistoryState& state) {
    KnownBytes result;
    std::int64_t largest = 0;
    for (std::size_t i = 0; i < state.applied; ++i)
        largest =
            std::max({largest, state.content.records[i].sizeBefore, state.content.records[i].sizeAfter});
    result.bytes.fill('\0', largest);
    result.known.assign(std::size_t(largest), false);
    for (std::size_t i = 0; i < state.applied; ++i) {
        const HistoryRecord& record = state.content.records[i];
        for (const ChangedBytes& change : record.changes) {
            const std::int64_t end = std::min<std::int64_t>(change.position + change.after.size(), largest);
            for (qsizetype p = change.position; p < end; ++p) {
                result.bytes[p] = change.after[p - change.position];
                result.known[std::size_t(p)] = true;
            }
        }
        for (std::int64_t p = record.sizeAfter; p < largest; ++p)
            result.known[std::size_t(p)] = false;
        result.size = record.sizeAfter;
    }
    return result;
}

// The record of what another program changed since the last applied record: at every position the history
// knows, the byte it knows and the byte the ROM holds now; and the ROM's length before and now. Positions
// the history never knew cannot be told apart from what was there before: the record cannot bring those
// back, and it says so.
HistoryRecord outsideChange(const RomHistoryState& state, const QByteArray& rom) {
    const KnownBytes known = knownBytes(state);
    QByteArray assumed = rom.left(known.size);
    if (assumed.size() < known.size)
        assumed.append(known.size - assumed.size(), '\0');
    for (qsizetype p = 0; p < known.size; ++p)
        if (known.known[std::size_t(p)])
            assumed[p] = known.bytes[p];
    const HistoryRecord& last = state.content.records[state.applied - 1];
    HistoryRecord record;
    record.kind = HistoryKind::OutsideChange;
    record.time = QDateTime::currentMSecsSinceEpoch();
    record.description = QStringLiteral("Changed by another program (only the bytes this history had "
                                        "recorded can be brought back)");
    record.sizeBefore = last.sizeAfter;
    record.sizeAfter = rom.size();
    record.digestBefore = last.digestAfter;
    record.digestAfter = state.romDigest;
    record.changes = changedBytes(assumed, rom);
    return record;
}

// Whether rom is another ROM than the one the history was kept for, rather than that ROM changed by another
// program: at most a quarter of the positions the history recorded hold either the byte its last applied
// record left there or the byte there before its first change. Another program's edits leave most of them
// one or the other; another game, or another dump, leaves almost none. Too few recorded bytes to tell (a
// checksum fixed, a palette written) never refuse.
bool isAnotherRom(const RomHistoryState& state, const QByteArray& rom) {
    const KnownBytes last = knownBytes(state);
    QByteArray first(last.bytes.size(), '\0');
    std::vector<bool> seen(last.known.size(), false);
    for (std::size_t i = 0; i < state.applied; ++i)
        for (const ChangedBytes& change : state.content.records[i].changes)
            for (qsizetype k = 0; k < change.before.size() && change.position + k < first.size(); ++k) {
                const auto p = std::size_t(change.position + k);
                if (!seen[p]) {
                    seen[p] = true;
                    first[qsizetype(p)] = change.before[k];
                }
            }
    std::int64_t recorded = 0;
    std::int64_t kept = 0;
    for (qsizetype p = 0; p < last.bytes.size(); ++p) {
        if (!seen[std::size_t(p)])
            continue;
        ++recorded;
        if (p < rom.size() && ((last.known[std::size_t(p)] && rom[p] == last.bytes[p]) || rom[p] == first[p]))
            ++kept;
    }
    constexpr std::int64_t fewestToTell = 64;
    return recorded >= fewestToTell && kept * 4 <= recorded;
}

QString outsideChangeRefusal(const QString& romPath, const RomHistoryState& state) {
    return QStringLiteral("%1 was changed by another program after its last recorded change (number %2), and "
                          "the history cannot go back or forward from what it does not know; nothing was "
                          "changed. The next change made through this program records the other program's "
                          "change, which can then be undone like any other")
        .arg(romPath)
        .arg(state.applied);
}

QString numberList(const std::vector<std::uint32_t>& numbers) {
    QStringList texts;
    for (std::uint32_t number : numbers)
        texts << QString::number(number);
    return texts.join(QStringLiteral(", "));
}

// Applies record to rom, which must be as the record expects it (its length too); otherwise the reason.
bool applyRecord(QByteArray& rom, const HistoryRecord& record, std::uint32_t number,
                 ChangeDirection direction, const QString& romPath, QString* reason) {
    const bool backward = direction == ChangeDirection::Backward;
    std::int64_t at = 0;
    if (rom.size() != (backward ? record.sizeAfter : record.sizeBefore)) {
        *reason = damaged(historyPathFor(romPath),
                          QStringLiteral("change %1 expects the ROM to be %2 bytes long, not %3")
                              .arg(number)
                              .arg(backward ? record.sizeAfter : record.sizeBefore)
                              .arg(rom.size()));
        return false;
    }
    if (!applyChangedBytes(rom, record.changes, direction, &at)) {
        *reason = damaged(historyPathFor(romPath),
                          QStringLiteral("change %1 does not match the ROM at byte %2").arg(number).arg(at));
        return false;
    }
    return true;
}

// Runs an operation of the history as one recorded ROM change. edit gets the ROM and the history as read
// under the writers' lock, every record's changed bytes read; it says what it made of the ROM, with the
// reason when it refuses. A refusal, the history's or edit's, is told apart from a failure to read or write;
// a ROM edit leaves unchanged is nothing done.
Outcome changeFromHistory(const QString& romPath, std::int64_t sizeLimit,
                          const std::function<RomEdit(QByteArray& rom, RomHistoryState& state,
                                                      RomHistoryRecorder& recorder, QString* reason)>& edit) {
    RomHistoryRecorder recorder(romPath, QString());
    recorder.setSizeLimit(sizeLimit);
    bool refused = false; // by the history, rather than a failure to read or write
    bool unchanged = false;
    QString error;
    UnconfirmedSyncWarning unconfirmed;
    const bool changed = changeRom(
        romPath,
        [&](QByteArray& rom, QString* reason) {
            RomHistoryState* state = recorder.read(rom, reason, HistoryChanges::Read);
            if (!state) {
                refused = true;
                return RomEdit::Refused;
            }
            const RomEdit result = edit(rom, *state, recorder, reason);
            refused = result == RomEdit::Refused;
            unchanged = result == RomEdit::Unchanged;
            return result;
        },
        &error, &recorder);
    if (!changed)
        return refused ? Outcome::refused(error) : Outcome::failed(error);
    if (unchanged)
        return Outcome::nothingDone();
    Outcome outcome;
    outcome.warning = unconfirmed.text();
    return outcome;
}

// Undo or redo of the next count changes, as one ROM change; with expected, only of the next one, and only
// when expected says it is the record meant (see stepExpectedRecord).
Outcome undoOrRedo(const QString& romPath, int count, HistoryStep step, std::int64_t sizeLimit,
                   const ExpectedRecord* expected = nullptr, bool* notNext = nullptr) {
    const bool undo = step == HistoryStep::Undo;
    if (count < 1)
        return Outcome::nothingDone();
    bool skipped = false;
    const Outcome outcome = changeFromHistory(
        romPath, sizeLimit,
        [&](QByteArray& rom, RomHistoryState& state, RomHistoryRecorder& recorder, QString* reason) {
            const std::vector<std::uint32_t>& next = undo ? state.undoable : state.redoable;
            skipped = expected && (!state.romMatches || next.empty() ||
                                   !(*expected)(state.content.records[next.back() - 1], rom));
            if (skipped)
                return RomEdit::Unchanged;
            if (!state.romMatches) {
                *reason = outsideChangeRefusal(romPath, state);
                return RomEdit::Refused;
            }
            if (next.empty()) {
                *reason = undo ? QStringLiteral("%1: no recorded change to undo").arg(romPath)
                               : QStringLiteral("%1: nothing to redo (only changes just undone can be made "
                                                "again; a new change since then ends what can be redone)")
                                     .arg(romPath);
                return RomEdit::Refused;
            }
            if (std::size_t(count) > next.size()) {
                *reason = QStringLiteral("%1: only %2 changes can be %3; nothing was changed")
                              .arg(romPath)
                              .arg(next.size())
                              .arg(undo ? QStringLiteral("undone") : QStringLiteral("redone"));
                return RomEdit::Refused;
            }
            std::vector<std::uint32_t> targets(next.rbegin(), next.rbegin() + count);
            for (std::uint32_t target : targets) {
                if (!applyRecord(rom, state.content.records[target - 1], target,
                                 undo ? ChangeDirection::Backward : ChangeDirection::Forward, romPath,
                                 reason))
                    return RomEdit::Refused;
            }
            const HistoryRecord& first = state.content.records[targets.front() - 1];
            const QString description =
                targets.size() == 1
                    ? QStringLiteral("%1 of change %2: %3")
                          .arg(undo ? QStringLiteral("Undo") : QStringLiteral("Redo"))
                          .arg(targets.front())
                          .arg(first.description)
                    : QStringLiteral("%1 of changes %2")
                          .arg(undo ? QStringLiteral("Undo") : QStringLiteral("Redo"), numberList(targets));
            recorder.setKind(undo ? HistoryKind::Undo : HistoryKind::Redo, targets, description);
            return RomEdit::Changed;
        });
    if (notNext)
        *notNext = skipped && outcome.status == Outcome::Status::NothingDone;
    return outcome;
}

} // namespace

std::optional<RomHistoryState> readRomHistory(const QString& romPath, const QByteArray& rom, QString* error,
                                              HistoryChanges changes) {
    const QString path = historyPathFor(romPath);
    std::optional<HistoryContent> content = readHistoryFile(path, error, changes);
    if (!content)
        return std::nullopt;
    RomHistoryState state;
    state.content = std::move(*content);
    state.romDigest = historyDigest(rom, state.content.appendVersion());
    const std::vector<HistoryRecord>& records = state.content.records;
    state.applied = records.size();
    if (!records.empty()) {
        const HistoryRecord& last = records.back();
        if (last.digestAfter == state.romDigest)
            state.romMatches = true;
        else if (last.digestBefore == state.romDigest)
            state.applied -= 1; // written, but the ROM was never replaced: set aside
        else
            state.romMatches = false;
    }
    if (!state.romMatches && changes == HistoryChanges::Skim)
        return readRomHistory(romPath, rom, error, HistoryChanges::Read);
    if (!state.romMatches && isAnotherRom(state, rom)) {
        if (error)
            *error = QStringLiteral("%1 was kept for another ROM than %2: the bytes it recorded are neither "
                                    "as its changes left them nor as they were before them. Nothing was "
                                    "changed. Put back the ROM it belongs to, or move the history away to "
                                    "start a new one")
                         .arg(path, romPath);
        return std::nullopt;
    }
    if (!replayUndoAndRedo(state, path, error))
        return std::nullopt;
    return state;
}

RomHistoryRecorder::RomHistoryRecorder(const QString& romPath, const QString& description)
    : romPath_(romPath), description_(description), limit_(defaultHistoryLimit) {}

RomHistoryState* RomHistoryRecorder::read(const QByteArray& rom, QString* error, HistoryChanges changes) {
    if (!state_ || (changes == HistoryChanges::Read && !readWhole_)) {
        state_ = readRomHistory(romPath_, rom, error, changes);
        readWhole_ = changes == HistoryChanges::Read || (state_ && !state_->romMatches);
    }
    return state_ ? &*state_ : nullptr;
}

void RomHistoryRecorder::setKind(HistoryKind kind, std::vector<std::uint32_t> targets,
                                 const QString& description) {
    kind_ = kind;
    targets_ = std::move(targets);
    description_ = description;
}

bool RomHistoryRecorder::record(const QByteArray& before, const QByteArray& after, QString* error) {
    RomHistoryState* state = read(before, error);
    if (!state)
        return false;
    std::vector<HistoryRecord> records;
    if (!state->romMatches)
        records.push_back(outsideChange(*state, before)); // read whole: see readRomHistory
    HistoryRecord record;
    record.kind = kind_;
    record.targets = targets_;
    record.time = QDateTime::currentMSecsSinceEpoch();
    record.description = description_;
    record.sizeBefore = before.size();
    record.sizeAfter = after.size();
    record.digestBefore = state->romDigest;
    record.changes = changedBytes(before, after);
    if (record.changes.empty() && kind_ == HistoryKind::Change && records.empty())
        return true; // nothing changed: nothing to keep
    const std::uint32_t version = state->content.appendVersion();
    record.digestAfter = record.changes.empty() ? state->romDigest : historyDigest(after, version);
    records.push_back(std::move(record));
    const QString path = historyPathFor(romPath_);
    QString reason;
    keptBeforeAppend_ = state->content.endOfRecords(state->applied);
    std::int64_t recordsSize = keptBeforeAppend_ - state->content.headerSize;
    for (const HistoryRecord& added : records)
        recordsSize += encodedRecordSize(added);
    if (limit_ > 0 && recordsSize > limit_) {
        // Over its size: the history is written anew with its oldest records merged, whole or not at all.
        state = read(before, error, HistoryChanges::Read);
        if (!state)
            return false;
        const std::size_t added = records.size();
        records.insert(records.begin(), state->content.records.begin(),
                       state->content.records.begin() + std::ptrdiff_t(state->applied));
        records = mergeOldestRecords(records, limit_, added);
        keptBeforeAppend_ = 0;
    }
    const bool writtenAnew = keptBeforeAppend_ == 0 && state->content.headerSize > 0;
    if (!appendHistoryRecords(path, keptBeforeAppend_, records, version, &reason)) {
        keptBeforeAppend_ = -1;
        if (error)
            *error =
                QStringLiteral("Cannot write the history of %1: %2. The ROM was not changed, so that no "
                               "change goes unrecorded; to change it without a history, turn the history "
                               "off (--no-history, or the window's \"Keep History\" setting)")
                    .arg(romPath_, reason);
        return false;
    }
    if (writtenAnew)
        keptBeforeAppend_ = -1; // what it held before is gone: the record stays, and is set aside when read
    return true;
}

void RomHistoryRecorder::changeNotMade() {
    const QString path = historyPathFor(romPath_);
    // Should this fail too, the record stays, and the next change sets it aside as never applied.
    if (keptBeforeAppend_ == 0)
        QFile::remove(path);
    else if (keptBeforeAppend_ > 0)
        appendToRegularFile(path, path, keptBeforeAppend_, QByteArray(), nullptr);
    keptBeforeAppend_ = -1;
}

Outcome undoRomChanges(const QString& romPath, int count, std::int64_t sizeLimit) {
    return undoOrRedo(romPath, count, HistoryStep::Undo, sizeLimit);
}

Outcome redoRomChanges(const QString& romPath, int count, std::int64_t sizeLimit) {
    return undoOrRedo(romPath, count, HistoryStep::Redo, sizeLimit);
}

Outcome stepExpectedRecord(const QString& romPath, HistoryStep step, const ExpectedRecord& isExpected,
                           std::int64_t sizeLimit, bool* notNext) {
    return undoOrRedo(romPath, 1, step, sizeLimit, &isExpected, notNext);
}

Outcome revertRomTo(const QString& romPath, std::uint32_t toRecord, std::int64_t sizeLimit) {
    return changeFromHistory(
        romPath, sizeLimit,
        [&](QByteArray& rom, RomHistoryState& state, RomHistoryRecorder& recorder, QString* reason) {
            if (toRecord > state.applied) {
                *reason = QStringLiteral("%1: there is no change %2 to go back to (the history holds %3)")
                              .arg(romPath)
                              .arg(toRecord)
                              .arg(state.applied);
                return RomEdit::Refused;
            }
            if (!state.romMatches) {
                *reason = outsideChangeRefusal(romPath, state);
                return RomEdit::Refused;
            }
            if (toRecord == state.applied)
                return RomEdit::Unchanged;
            // Every later record taken back, the last first: whatever they did (edits, undos, redos), the
            // ROM is then as it was right after record toRecord.
            for (std::size_t i = state.applied; i > toRecord; --i) {
                if (!applyRecord(rom, state.content.records[i - 1], std::uint32_t(i),
                                 ChangeDirection::Backward, romPath, reason))
                    return RomEdit::Refused;
            }
            recorder.setKind(HistoryKind::Revert, {toRecord},
                             toRecord == 0
                                 ? QStringLiteral("Revert to the ROM before its first recorded change")
                                 : QStringLiteral("Revert to the state after change %1").arg(toRecord));
            return RomEdit::Changed;
        });
}

Outcome listRomHistory(const QString& romPath, RomHistoryState& state, std::vector<HistoryEntry>& entries,
                       QByteArray* romRead) {
    QString error;
    const std::optional<QByteArray> rom = readRegularFile(romPath, romPath, maxRomFileSize, nullptr, &error);
    if (!rom)
        return Outcome::failed(error);
    std::optional<RomHistoryState> read = readRomHistory(romPath, *rom, &error);
    if (!read)
        return Outcome::refused(error);
    state = std::move(*read);
    entries.clear();
    for (std::size_t i = 0; i < state.content.records.size(); ++i) {
        HistoryEntry entry;
        entry.number = std::uint32_t(i + 1);
        entry.record = &state.content.records[i];
        if (i >= state.applied)
            entry.state = HistoryEntry::State::SetAside;
        else if (std::find(state.redoable.begin(), state.redoable.end(), entry.number) !=
                 state.redoable.end())
            entry.state = HistoryEntry::State::Undone;
        entries.push_back(entry);
    }
    if (romRead)
        *romRead = *rom;
    return Outcome::done();
}

} // namespace vortigan
