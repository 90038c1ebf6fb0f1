#pragma once
#include "core/model/CarBlock.h"
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace vortigan {

// Car blocks in ROM files and block files. Every function reports whether it worked and, through error when
// given, why not, in words for the user.

// Fills block with zeros, then reads up to one block from the ROM at position. A ROM that ends early leaves
// the rest zero and is no failure; a ROM that does not open, a position that cannot be reached (negative or
// beyond what a signed 32-bit offset holds) or a read error is.
// romSize, when given, receives the ROM's size, to tell how much of the block it holds.
bool readRomBlock(const QString& romPath, std::int64_t position, CarBlock& block, QString* error = nullptr,
                  qint64* romSize = nullptr);

// The 1152 bytes of sprite 0..44 of the block at blockPosition, read as readRomBlock reads the whole block
// (zeros where the ROM ends early), into out. What each animation tick needs, and no more.
bool readRomSprite(const QString& romPath, std::int64_t blockPosition, int sprite, std::uint8_t* out,
                   QString* error = nullptr);

// Up to size bytes of the ROM at position: fewer, or none, where the ROM ends before position + size. A ROM
// that does not open, a position that cannot be reached or a read error gives nothing.
std::optional<QByteArray> readRomBytes(const QString& romPath, std::int64_t position, qint64 size,
                                       QString* error = nullptr);

// The largest ROM file the program reads whole or lets a change make (Mega Drive cartridges hold at most a
// few MiB).
constexpr qint64 maxRomFileSize = 64 * 1024 * 1024;

// What a change made of the ROM's bytes.
enum class RomEdit {
    Changed,   // write them
    Unchanged, // nothing to write
    Refused,   // write nothing; the change has put the reason in error
};
using RomChange = std::function<RomEdit(QByteArray& rom, QString* error)>;

// What keeps a record of ROM changes (the history): changeRom calls it under the writers' lock with the ROM
// as read and as it is about to be written, before the ROM is replaced. False, with the reason in error,
// refuses the change: nothing is written.
class RomChangeLog {
  public:
    virtual ~RomChangeLog() = default;
    virtual bool record(const QByteArray& before, const QByteArray& after, QString* error) = 0;
    // The ROM could not be replaced after record() (a full disk): the record may go again.
    virtual void changeNotMade() {}
};

// The one way the ROM is changed. Under the writers' lock, the existing ROM is read from disk, change edits
// its bytes, and the result replaces the ROM whole: the ROM ends up wholly as before or wholly as after,
// whatever stops the write. A second writer of the same ROM, in this process or another, waits (at most
// romLockWaitMilliseconds, then fails with a message naming the ROM) and then reads what the first wrote, so
// no change is lost. A program that ignores the lock and renames a new file over the ROM meanwhile is
// noticed at the replacement: the change is made again on the new file (change runs once more), a few times
// at most, and never replaces a file it did not read. A result larger than maxRomFileSize is refused. On
// failure error says why and the ROM is as it was. log, when given, records the change before the ROM is
// replaced.
bool changeRom(const QString& romPath, const RomChange& change, QString* error = nullptr,
               RomChangeLog* log = nullptr);
constexpr int romLockWaitMilliseconds = 10000;

// What the user should know before the ROM is changed when its file has other names (hard links): the
// change replaces the file under this name only, and every other name keeps the ROM as it was. Empty when it
// has one name. Taken before the change, which leaves the new file with one name.
QString otherNamesWarning(const QString& romPath);

// Whether size bytes at position lie inside the ROM as it is now; false, with the message a change there
// would fail with in error, when they reach past its end. A ROM that cannot be looked at passes: the change
// itself reports it. For refusing a change before anything is read.
bool fitsInRom(const QString& romPath, std::int64_t position, qint64 size, QString* error = nullptr);

// One block of a change: where it lies, and what to do to it as the ROM holds it. A block that reaches past
// the end of the ROM is refused (a change never makes the ROM longer), with its position and the ROM's size.
struct BlockChange {
    std::int64_t position = 0;
    std::function<void(CarBlock& block)> change;
};

// Changes the blocks in one changeRom: all of them or none. previous, when given, receives each block as the
// ROM held it just before (what an undo brings back).
bool changeRomBlocks(const QString& romPath, const std::vector<BlockChange>& changes,
                     QString* error = nullptr, std::vector<CarBlock>* previous = nullptr,
                     RomChangeLog* log = nullptr);

// Writes the whole block into the existing ROM at position, as changeRomBlocks does.
bool writeRomBlock(const QString& romPath, std::int64_t position, const CarBlock& block,
                   QString* error = nullptr);

// Replaces bytes.size() bytes of the existing ROM at position with bytes, as changeRomBlocks does. previous,
// when given, receives those bytes as the ROM held them just before, under the writers' lock: what an undo
// brings back. Bytes that reach past the end of the ROM are refused, as blocks are.
bool writeRomBytes(const QString& romPath, std::int64_t position, const QByteArray& bytes,
                   QString* error = nullptr, QByteArray* previous = nullptr, RomChangeLog* log = nullptr);

// Puts bytes back at position only while the ROM still holds expected there, checked under the writers'
// lock: what Undo does, so that it never writes over a change another program made since. When the ROM
// holds something else there (or ends before), nothing is written, changedSince is set and error says so.
// A ROM that already holds bytes there is left as it is.
bool writeRomBytesIfUnchanged(const QString& romPath, std::int64_t position, const QByteArray& expected,
                              const QByteArray& bytes, QString* error = nullptr, bool* changedSince = nullptr,
                              RomChangeLog* log = nullptr);

// Fills block with zeros, then reads the first bytes of a car block file (shorter files leave zeros).
bool readBlockFile(const QString& path, CarBlock& block, QString* error = nullptr);

// Writes a car block file of exactly one block. An existing file is replaced only by a complete one.
bool writeBlockFile(const QString& path, const CarBlock& block, QString* error = nullptr);

} // namespace vortigan
