#pragma once
#include "core/files/RomDifference.h"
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
    QByteArray digestBefore; // historyDigest of the ROM before and after
    QByteArray digestAfter;
    std::vector<ChangedBytes> changes;

    // The bytes the change wrote, for a listing.
    std::int64_t changedByteCount() const;
};

// A history file as read: its complete records, and where they end.
struct HistoryContent {
    std::uint32_t version = 0; // the file's format version; 0 when the file is new
    std::vector<HistoryRecord> records;
    std::vector<std::int64_t> recordEnds; // the file offset just after each record
    std::int64_t headerSize = 0;          // 0 when the file is new (absent, or its header cut short)
    std::int64_t tornBytes = 0;           // bytes after the last complete record: an append a kill cut short

    std::int64_t endOfRecords(std::size_t count) const {
        return count == 0 ? headerSize : recordEnds[count - 1];
    }

    // The version that records appended to this file are written in: the file's own, or the newest for a
    // new file.
    std::uint32_t appendVersion() const;
};

// How much of a history is read. Read: every record whole, every checksum checked. Skim: only what a new
// change needs, which stays small however long the history grows: every record's length, kind, lengths,
// digests and targets, and the last record whole and checked; the other records' descriptions and changed
// bytes are left empty, and their checksums unchecked (every read that uses them reads the file whole).
enum class HistoryChanges { Read, Skim };

// The format version written in new files; every earlier one is read, and appended to in its own version.
//   1: BLAKE2b-256 digests (32 bytes);
//   2: XXH3-128 digests (16 bytes), a sixth of the time on a whole ROM.
constexpr std::uint32_t historyFormatVersion = 2;

// "<romPath>.history".
QString historyPathFor(const QString& romPath);

// The digest that tells one state of a ROM from another, as the given format version stores it.
QByteArray historyDigest(const QByteArray& rom, std::uint32_t version = historyFormatVersion);

// The file's first bytes: its signature and format version.
QByteArray historyHeader(std::uint32_t version = historyFormatVersion);
// One record as it is appended in the given format version: its length, its fields and a CRC-32 of both.
QByteArray encodeHistoryRecord(const HistoryRecord& record, std::uint32_t version = historyFormatVersion);

// Reads a history file's bytes. A file that is not a history, one of a later format version, or a record
// whose checksum or fields are wrong is refused with the reason in error (mentioning shownName); a last
// record cut short by the end of the file is not: its bytes are counted in tornBytes and left out.
std::optional<HistoryContent> parseHistory(const QByteArray& bytes, const QString& shownName, QString* error);

// The history file at path, read as parseHistory reads it, whole or skimmed; an absent file is an empty
// history.
std::optional<HistoryContent> readHistoryFile(const QString& path, QString* error,
                                              HistoryChanges changes = HistoryChanges::Read);

// Appends records, in the given format version, to the history file at path after its first keep bytes (what
// follows them, a torn or set aside record, goes), flushed to the disk before this returns. keep 0 writes a
// new file, header and records, that appears only when complete. A symbolic link at path is refused, never
// followed. On failure error says why, and the file holds what it held up to keep.
bool appendHistoryRecords(const QString& path, std::int64_t keep, const std::vector<HistoryRecord>& records,
                          std::uint32_t version, QString* error);

// The largest history file that is read.
constexpr qint64 maxHistoryFileSize = qint64(1) << 30;

} // namespace vortigan
