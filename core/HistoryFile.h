#pragma once
#include "core/RomDifference.h"
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace vortigan {

// The history file of a ROM ("game.bin.history" beside "game.bin"): every change made to the ROM through
// this program, appended as one record each before the ROM is replaced. docs/history.md describes the bytes;
// this reads and writes them and knows nothing of what the records mean to an editor.

// What a record stands for.
enum class HistoryKind : std::uint8_t {
    Change = 1,        // an edit: an import, a palette written, a checksum fixed
    OutsideChange = 2, // what another program changed since the record before, as found at the next change
    Undo = 3,          // the changes in targets taken back, the last first
    Redo = 4,          // the changes in targets made again, in order
    Revert = 5,        // the ROM brought back to its state after the change in targets (0: before the first)
    Merged = 6,        // older changes joined into one to keep the history within its size
};

struct HistoryRecord {
    HistoryKind kind = HistoryKind::Change;
    std::vector<std::uint32_t> targets; // record numbers (from 1) that Undo, Redo and Revert refer to
    std::int64_t time = 0;              // when, in milliseconds since 1970-01-01 00:00 UTC
    QString description;                // what, in words a user reads
    std::int64_t sizeBefore = 0;        // the ROM's length before and after
    std::int64_t sizeAfter = 0;
    QByteArray digestBefore; // romDigest of the ROM before and after (32 bytes each)
    QByteArray digestAfter;
    std::vector<ChangedBytes> changes;

    // The bytes the change wrote, for a listing.
    std::int64_t changedByteCount() const;
};

// A history file as read: its complete records, and where they end.
struct HistoryContent {
    std::vector<HistoryRecord> records;
    std::vector<std::int64_t> recordEnds; // the file offset just after each record
    std::int64_t headerSize = 0;          // 0 when the file is new (absent, or its header cut short)
    std::int64_t tornBytes = 0;           // bytes after the last complete record: an append a kill cut short

    std::int64_t endOfRecords(std::size_t count) const {
        return count == 0 ? headerSize : recordEnds[count - 1];
    }

    // Fills in every record's changes, when they were left out when it was read (HistoryChanges::Later).
    void readChanges();
    QByteArray unreadChanges; // the file's bytes, while the records' changes are still to be read from them
};

// Whether reading a history copies out each record's changed bytes at once, or leaves that for
// HistoryContent::readChanges (a change needs only the other fields, and the history may be large).
enum class HistoryChanges { Read, Later };

constexpr std::uint32_t historyFormatVersion = 1;

// "<romPath>.history".
QString historyPathFor(const QString& romPath);

// The file's first bytes: its signature and format version.
QByteArray historyHeader();
// One record as it is appended: its length, its fields and a CRC-32 of both.
QByteArray encodeHistoryRecord(const HistoryRecord& record);

// Reads a history file's bytes. A file that is not a history, one of a later format version, or a record
// whose checksum or fields are wrong is refused with the reason in error (mentioning shownName); a last
// record cut short by the end of the file is not: its bytes are counted in tornBytes and left out.
std::optional<HistoryContent> parseHistory(const QByteArray& bytes, const QString& shownName, QString* error,
                                           HistoryChanges changes = HistoryChanges::Read);

// The history file at path, read as parseHistory reads it; an absent file is an empty history.
std::optional<HistoryContent> readHistoryFile(const QString& path, QString* error,
                                              HistoryChanges changes = HistoryChanges::Read);

// Appends records to the history file at path after its first keep bytes (what follows them, a torn or set
// aside record, goes), flushed to the disk before this returns. keep 0 writes a new file, header and
// records, that appears only when complete. A symbolic link at path is refused, never followed. On failure
// error says why, and the file holds what it held up to keep.
bool appendHistoryRecords(const QString& path, std::int64_t keep, const std::vector<HistoryRecord>& records,
                          QString* error);

// The largest history file that is read.
constexpr qint64 maxHistoryFileSize = qint64(1) << 30;

} // namespace vortigan
