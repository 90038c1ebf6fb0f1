#pragma once
#include "core/files/HistoryFile.h"
#include "core/files/RomFile.h"
#include "editor/HistoryMerging.h"
#include "editor/Outcome.h"
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace vortigan {

// The history of a ROM as its file and the ROM's bytes show it together.
struct RomHistoryState {
    HistoryContent content;
    std::size_t applied = 0; // records the ROM has had; a last record it never had (the process was
                             // stopped between writing it and replacing the ROM) is set aside
    bool romMatches = true;  // the ROM is as the last applied record left it: no other program changed it
    QByteArray romDigest;    // of the ROM as read
    std::vector<std::uint32_t> undoable; // record numbers (from 1); the next undo last
    std::vector<std::uint32_t> redoable; // the next redo last
};

// Reads the history of romPath against rom, the ROM's bytes as they are. A damaged, foreign or newer history
// file, or one whose undo and redo records do not fit together, is refused with the reason in error.
// A history kept for another ROM (one whose first state this ROM is not, told from the bytes the history
// recorded) is refused too. changes says how much of the file is read (see HistoryChanges); a history that
// shows another program changed the ROM is always read whole.
std::optional<RomHistoryState> readRomHistory(const QString& romPath, const QByteArray& rom, QString* error,
                                              HistoryChanges changes = HistoryChanges::Read);

// Keeps the record of one ROM change in the ROM's history: given to changeRom, it appends the record (and,
// first, a record of what another program changed since the last one) and flushes it before the ROM is
// replaced. Where the history cannot be read or written the change is refused, nothing written.
class RomHistoryRecorder : public RomChangeLog {
  public:
    RomHistoryRecorder(const QString& romPath, const QString& description);

    // The size the history's records are kept within (see mergeOldestRecords); 0: no bound.
    void setSizeLimit(std::int64_t bytes) { limit_ = bytes; }

    // The history as read, under the writers' lock, against rom: read the first time, kept for record().
    // Skimmed unless changes asks for the whole (see HistoryChanges); read whole when first needed.
    RomHistoryState* read(const QByteArray& rom, QString* error,
                          HistoryChanges changes = HistoryChanges::Skim);
    // What the record stands for when it is not an edit: undo, redo and revert say so inside their change.
    void setKind(HistoryKind kind, std::vector<std::uint32_t> targets, const QString& description);

    bool record(const QByteArray& before, const QByteArray& after, QString* error) override;
    // Takes the records just appended back off the history, which is then as it was before.
    void changeNotMade() override;

  private:
    QString romPath_;
    HistoryKind kind_ = HistoryKind::Change;
    std::vector<std::uint32_t> targets_;
    QString description_;
    std::optional<RomHistoryState> state_;
    bool readWhole_ = false; // state_ holds every record's changes
    std::int64_t limit_;
    std::int64_t keptBeforeAppend_ = -1; // where the records just appended begin; -1 before any
};

// The history's own operations. Each is one ROM change under the writers' lock, recorded in the history like
// any other, and refused (nothing written) when the ROM is not as the history's last record left it.
// Takes back the last count changes.
Outcome undoRomChanges(const QString& romPath, int count = 1, std::int64_t sizeLimit = defaultHistoryLimit);
// Makes the last count changes taken back again; not after a new change.
Outcome redoRomChanges(const QString& romPath, int count = 1, std::int64_t sizeLimit = defaultHistoryLimit);
// Which way a step through the history goes.
enum class HistoryStep { Undo, Redo };

// Takes back (Undo) or makes again (Redo) the history's next record to undo (or redo), as undoRomChanges and
// redoRomChanges do, as one ROM change recorded in the history, but only when isExpected says it is the
// record the caller means; it is given the record and the ROM as read under the writers' lock, so that no
// other change can come in between. Otherwise (no record to undo or redo, the ROM changed by another program
// since the last record, or another record next) nothing is written and notNext is set: the caller then goes
// its own way. sizeLimit is the size the history is kept within.
using ExpectedRecord = std::function<bool(const HistoryRecord& record, const QByteArray& rom)>;
Outcome stepExpectedRecord(const QString& romPath, HistoryStep step, const ExpectedRecord& isExpected,
                           std::int64_t sizeLimit, bool* notNext);
// Brings the ROM back to its state after record toRecord; 0 brings back the ROM as it was before its first
// recorded change. sizeLimit, in each, is the size the history is kept within (see setSizeLimit).
Outcome revertRomTo(const QString& romPath, std::uint32_t toRecord,
                    std::int64_t sizeLimit = defaultHistoryLimit);

// One line of a history's listing.
struct HistoryEntry {
    enum class State {
        Applied,  // the ROM has it
        Undone,   // taken back, and can be made again
        SetAside, // recorded, but the ROM was never replaced (the process was stopped in between)
    };
    std::uint32_t number = 0;
    const HistoryRecord* record = nullptr;
    State state = State::Applied;
};

// The records of romPath's history, oldest first, and whether the ROM was changed by another program since
// the last of them (outsideChange). romRead, when given, receives the ROM's bytes the history was read
// against.
Outcome listRomHistory(const QString& romPath, RomHistoryState& state, std::vector<HistoryEntry>& entries,
                       QByteArray* romRead = nullptr);

} // namespace vortigan
