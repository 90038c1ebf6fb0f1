/*
 * Reads blocks, sprites and byte ranges from a ROM, and changes a ROM by editing its whole content
 * in memory and then replacing the file. Each read opens the file anew, checks the position first
 * where the caller gives one, and takes an early end of the file as no failure. The ROM writes all
 * end in changeRom, which locks the file, reads it, hands the bytes to a callback, records the
 * result in the log when there is one, and only then replaces the file. Block files use the same
 * low-level read but are written whole, without the lock or the log.
 */
#include "core/RomFile.h"
#include "core/RegularFile.h"
#include "core/WholeFile.h"
#include <QFile>
#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

namespace vortigan {

namespace {

// 2147483647, the largest signed 32-bit offset. Positions are held in 64 bits, so adding the
// length of a block to one that passed the check cannot overflow.
constexpr std::int64_t largestPosition = std::numeric_limits<std::int32_t>::max();

bool positionReachable(std::int64_t position, QString* error) {
    if (position >= 0 && position <= largestPosition)
        return true;
    if (error)
        *error = QStringLiteral("Position %1 cannot be reached: a ROM position lies between 0 and %2")
                     .arg(position)
                     .arg(largestPosition);
    return false;
}

// Reads up to size bytes at position into out, which the caller has zeroed: what lies beyond the end of
// the file stays zero.
bool readBytesAt(const QString& path, std::int64_t position, char* out, qint64 size, QString* error,
                 qint64* fileSize = nullptr) {
    OpenFile file;
    FileStatus status;
    qint64 count = 0;
    if (!openRegularFile(path, path, file, &status, error) ||
        !readAt(file, out, size, position, &count, path, error))
        return false;
    if (fileSize)
        *fileSize = status.size;
    QString reason;
    // A close that fails makes the whole read fail, although out may already be filled by then:
    // after false the bytes are not to be used.
    if (!file.close(&reason)) {
        if (error)
            *error = QStringLiteral("Cannot read %1: %2").arg(path, reason);
        return false;
    }
    return true;
}

} // namespace

bool readRomBlock(const QString& romPath, std::int64_t position, CarBlock& block, QString* error,
                  qint64* romSize) {
    // Zeroed before the position is checked, so a refused position also leaves a block of zeros
    // rather than old content.
    block.fill(0);
    return positionReachable(position, error) &&
           readBytesAt(romPath, position, reinterpret_cast<char*>(block.data()), carBlockSize, error,
                       romSize);
}

// Only blockPosition is checked here. The caller keeps sprite within 0 to 44 (sprite 44 is read
// from 44 * 1152 = 50688 bytes into the block) and gives out room for spriteBytes bytes.
bool readRomSprite(const QString& romPath, std::int64_t blockPosition, int sprite, std::uint8_t* out,
                   QString* error) {
    std::fill(out, out + spriteBytes, 0);
    return positionReachable(blockPosition, error) &&
           readBytesAt(romPath, blockPosition + qint64(sprite) * spriteBytes, reinterpret_cast<char*>(out),
                       spriteBytes, error);
}

std::optional<QByteArray> readRomBytes(const QString& romPath, std::int64_t position, qint64 size,
                                       QString* error) {
    if (!positionReachable(position, error))
        return std::nullopt;
    // The buffer starts at the full size asked for and is cut to count at the end. Where the ROM
    // ends before position, the result is therefore an empty array, while nullopt is kept for
    // failures.
    QByteArray bytes(size, '\0');
    OpenFile file;
    qint64 count = 0;
    if (!openRegularFile(romPath, romPath, file, nullptr, error) ||
        !readAt(file, bytes.data(), size, position, &count, romPath, error))
        return std::nullopt;
    QString reason;
    if (!file.close(&reason)) {
        if (error)
            *error = QStringLiteral("Cannot read %1: %2").arg(romPath, reason);
        return std::nullopt;
    }
    bytes.truncate(count);
    return bytes;
}

namespace {

// Refuses a write of size bytes at position that would make the ROM (size romSize) larger than any ROM.
bool withinLargestRom(const QString& romPath, const char* what, std::int64_t position, qint64 size,
                      qint64 romSize, QString* error) {
    // The limit is 67108864 bytes: 4 bytes at position 67108860 just fit, 5 do not. Checking
    // before the bytes are put matters because a reachable position can be close to 2 GiB, and the
    // gap up to it would be filled in memory.
    if (position + size <= maxRomFileSize)
        return true;
    if (error)
        *error = QStringLiteral("The %1 at position %2 would make %3 (%4 bytes) larger than %5 bytes, the "
                                "largest ROM this program writes; nothing was written")
                     .arg(QLatin1String(what))
                     .arg(position)
                     .arg(romPath)
                     .arg(romSize)
                     .arg(maxRomFileSize);
    return false;
}

// Writes size bytes at position into rom, lengthening it with zeros when they reach past its end.
void putBytes(QByteArray& rom, std::int64_t position, const char* bytes, qint64 size) {
    // For a ROM of 100 bytes and 8 bytes at position 110, end is 118: 18 zeros are appended, bytes
    // 100 to 109 stay zero as the gap, and the copy fills 110 to 117.
    const qint64 end = position + size;
    if (rom.size() < end)
        rom.append(end - rom.size(), '\0');
    std::memcpy(rom.data() + position, bytes, std::size_t(size));
}

} // namespace

// The ROM is written whole beside itself and renamed over the old one, so that whatever stops the write
// (a full disk, a file-size limit, a crash) leaves the ROM as it was, never half changed; the writers' lock
// keeps two changes from reading the same old ROM.
bool changeRom(const QString& romPath, const RomChange& change, QString* error, RomChangeLog* log) {
    QString target;
    std::optional<FileStatus> existing;
    // Refuses a ROM the user may not write, as a write in place would be refused.
    if (!replacementTarget(romPath, romPath, &target, &existing, error))
        return false;
    // The ROM must exist (it is changed, never made): locking it fails otherwise.
    WritersLock lock;
    // The lock is taken on target, the file that will be replaced, while messages keep the name
    // the caller gave. It is held until this function returns, so it covers the read, the change
    // and the replacement.
    if (!lock.lock(target, romPath, romLockWaitMilliseconds, error))
        return false;
    // The status of the file actually locked and read. It is passed to the replacement instead of
    // existing, which was taken before the wait for the lock and may describe a file that another
    // writer has since replaced.
    FileStatus status;
    std::optional<QByteArray> rom = lock.readAll(maxRomFileSize, &status, error);
    if (!rom)
        return false;
    RomEdit edit = RomEdit::Refused;
    QByteArray before;
    // Writing to the shared array makes it copy itself, and lengthening it may allocate again, so
    // memory can run out inside the callback. The file has not been touched at that point, and
    // giving up here leaves it as it was.
    try {
        if (log)
            before = *rom; // shared until the change writes
        edit = change(*rom, error);
    } catch (const std::bad_alloc&) {
        if (error)
            *error = QStringLiteral("Not enough memory to change %1").arg(romPath);
        return false;
    }
    if (edit == RomEdit::Refused)
        return false;
    // Success without a write: neither the log nor the file is touched.
    if (edit == RomEdit::Unchanged)
        return true;
    if (rom->size() > maxRomFileSize) {
        if (error)
            *error = QStringLiteral("The change would make %1 larger than %2 bytes, the largest ROM this "
                                    "program writes; nothing was written")
                         .arg(romPath)
                         .arg(maxRomFileSize);
        return false;
    }
    // The log comes before the replacement, so a change that cannot be recorded is not made. If
    // the replacement then fails, changeNotMade tells the log that the change it has just recorded
    // did not happen.
    if (log && !log->record(before, *rom, error))
        return false;
    if (replaceRegularFile(target, romPath, *rom, status, error))
        return true;
    if (log)
        log->changeNotMade();
    return false;
}

bool changeRomBlocks(const QString& romPath, const std::vector<BlockChange>& changes, QString* error,
                     std::vector<CarBlock>* previous, RomChangeLog* log) {
    // All positions are checked before the ROM is opened, so one bad position refuses the whole
    // set.
    for (const BlockChange& block : changes)
        if (!positionReachable(block.position, error))
            return false;
    std::vector<CarBlock> before(changes.size());
    const bool changed = changeRom(
        romPath,
        [&](QByteArray& rom, QString* reason) {
            // The changes are applied in order to the same bytes. Where two blocks overlap, the
            // later one sees, and stores in before, what the earlier one wrote. A refusal at any
            // block drops the edits already made, since they exist only in memory.
            for (std::size_t i = 0; i < changes.size(); ++i) {
                const std::int64_t position = changes[i].position;
                if (!withinLargestRom(romPath, "block", position, carBlockSize, rom.size(), reason))
                    return RomEdit::Refused;
                CarBlock& block = before[i];
                block.fill(0);
                // Without this test a block past the end would give a negative length, which
                // becomes a huge size in memcpy. A block partly past the end is copied as far as
                // the ROM goes, and the rest stays zero.
                if (position < rom.size())
                    std::memcpy(block.data(), rom.constData() + position,
                                std::size_t(std::min<qint64>(carBlockSize, rom.size() - position)));
                // The edit works on a copy, so that before[i] keeps the old content for previous.
                auto edited = std::make_unique<CarBlock>(block);
                changes[i].change(*edited);
                putBytes(rom, position, reinterpret_cast<const char*>(edited->data()), carBlockSize);
            }
            return RomEdit::Changed;
        },
        error, log);
    // previous is assigned only once the ROM has been replaced; after a failure it still holds
    // what the caller had in it.
    if (changed && previous)
        *previous = std::move(before);
    return changed;
}

bool writeRomBlock(const QString& romPath, std::int64_t position, const CarBlock& block, QString* error) {
    return changeRomBlocks(romPath, {{position, [&block](CarBlock& out) { out = block; }}}, error);
}

bool writeRomBytes(const QString& romPath, std::int64_t position, const QByteArray& bytes, QString* error,
                   QByteArray* previous, RomChangeLog* log) {
    if (!positionReachable(position, error))
        return false;
    return changeRom(
        romPath,
        [&](QByteArray& rom, QString* reason) {
            if (!withinLargestRom(romPath, "bytes", position, bytes.size(), rom.size(), reason))
                return RomEdit::Refused;
            // Taken before putBytes overwrites the range. With a ROM of 100 bytes and 8 bytes at
            // position 96, mid gives 4 bytes and 4 zeros are added. It is filled before the file
            // is replaced, so it counts only when the function returns true.
            if (previous) {
                *previous = rom.mid(position, bytes.size());
                previous->append(bytes.size() - previous->size(), '\0'); // zeros past the end, as read
            }
            putBytes(rom, position, bytes.constData(), bytes.size());
            return RomEdit::Changed;
        },
        error, log);
}

bool readBlockFile(const QString& path, CarBlock& block, QString* error) {
    block.fill(0);
    return readBytesAt(path, 0, reinterpret_cast<char*>(block.data()), carBlockSize, error);
}

bool writeBlockFile(const QString& path, const CarBlock& block, QString* error) {
    return writeWholeFile(path, QByteArray(reinterpret_cast<const char*>(block.data()), carBlockSize), error);
}

} // namespace vortigan
