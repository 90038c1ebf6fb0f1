/*
 * Undoes or redoes one record as a single ROM change, provided the caller's check accepts that
 * record. The work happens in the callback given to changeRom: it reads the history through the
 * recorder, picks the next record, applies its bytes to the ROM in memory and tells the recorder
 * what to write down. Flags set in the callback then decide which outcome is returned.
 */
#include "editor/HistoryStep.h"
#include "core/files/RomDifference.h"
#include "core/files/RomFile.h"
#include "core/files/WholeFile.h"
#include "editor/RomHistory.h"

namespace vortigan {

Outcome
stepExpectedRecord(const QString& romPath, HistoryStep step,
                   const std::function<bool(const HistoryRecord& record, const QByteArray& rom)>& isExpected,
                   std::int64_t sizeLimit, bool* notNext) {
    const bool undo = step == HistoryStep::Undo;
    // The description starts empty because setKind supplies it before the callback returns
    // Changed.
    RomHistoryRecorder recorder(romPath, QString());
    recorder.setSizeLimit(sizeLimit);
    bool skipped = false;
    bool refused = false; // by the history, rather than a failure to read or write
    QString error;
    UnconfirmedSyncWarning unconfirmed;
    const bool changed = changeRom(
        romPath,
        [&](QByteArray& rom, QString* reason) {
            // Cleared on entry, so that the flags describe only the latest run of the callback.
            skipped = false;
            refused = false;
            RomHistoryState* state = recorder.read(rom, reason);
            if (!state) {
                refused = true;
                return RomEdit::Refused;
            }
            const std::vector<std::uint32_t>& next = undo ? state->undoable : state->redoable;
            // This test also guards next.back() below, which needs a list that is not empty.
            if (!state->romMatches || next.empty()) {
                skipped = true;
                return RomEdit::Unchanged;
            }
            state = recorder.read(rom, reason, HistoryChanges::Read); // the records' changed bytes too
            if (!state) {
                refused = true;
                return RomEdit::Refused;
            }
            const std::uint32_t target = next.back();
            // Records are numbered from 1: target 3 is records[2].
            const HistoryRecord& record = state->content.records[target - 1];
            if (!isExpected(record, rom)) {
                skipped = true;
                return RomEdit::Unchanged;
            }
            // The length is compared first: a record that grew the ROM from 100 to 120 bytes can
            // be undone only at 120. On a wrong length no bytes are compared, and at stays 0.
            std::int64_t at = 0;
            if (rom.size() != (undo ? record.sizeAfter : record.sizeBefore) ||
                !applyChangedBytes(rom, record.changes,
                                   undo ? ChangeDirection::Backward : ChangeDirection::Forward, &at)) {
                refused = true;
                *reason =
                    QStringLiteral("%1 is damaged: change %2 does not match the ROM at byte %3; move it "
                                   "away to start a new history (the ROM has not been changed)")
                        .arg(historyPathFor(romPath))
                        .arg(target)
                        .arg(at);
                return RomEdit::Refused;
            }
            // Said as undoRomChanges and redoRomChanges say one change.
            recorder.setKind(undo ? HistoryKind::Undo : HistoryKind::Redo, {target},
                             QStringLiteral("%1 of change %2: %3")
                                 .arg(undo ? QStringLiteral("Undo") : QStringLiteral("Redo"))
                                 .arg(target)
                                 .arg(record.description));
            return RomEdit::Changed;
        },
        &error, &recorder);
    // A skipped step leaves the ROM unchanged, which changeRom reports as success; after a failure
    // notNext is therefore false.
    if (notNext)
        *notNext = changed && skipped;
    if (!changed)
        return refused ? Outcome::refused(error) : Outcome::failed(error);
    if (skipped)
        return Outcome::nothingDone();
    Outcome outcome;
    outcome.warning = unconfirmed.text();
    return outcome;
}

} // namespace vortigan
