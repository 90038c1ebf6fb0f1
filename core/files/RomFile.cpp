#include "core/files/RomFile.h"
#include "core/files/RegularFile.h"
#include "core/files/WholeFile.h"
#include <QFile>
#include <algorithm>
#include <cstring>
#include <future>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <system_error>

namespace vortigan {

namespace {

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
    block.fill(0);
    return positionReachable(position, error) &&
           readBytesAt(romPath, position, reinterpret_cast<char*>(block.data()), carBlockSize, error,
                       romSize);
}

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

// Refuses a write of size bytes at position that would reach past the end of the ROM (size romSize): a
// dump's size is fixed, and a longer one is no longer the cartridge's image (a wrong offset, most likely).
bool withinRom(const QString& romPath, const char* what, std::int64_t position, qint64 size, qint64 romSize,
               QString* error) {
    if (position + size <= romSize)
        return true;
    if (error)
        *error = QStringLiteral("The %1 at position %2 (%3 bytes) would reach past the end of %4, which has "
                                "%5 bytes: a change never makes the ROM longer, so nothing was written. "
                                "Check the offset")
                     .arg(QLatin1String(what))
                     .arg(position)
                     .arg(size)
                     .arg(romPath)
                     .arg(romSize);
    return false;
}

// Writes size bytes at position into rom, which holds them (see withinRom).
void putBytes(QByteArray& rom, std::int64_t position, const char* bytes, qint64 size) {
    std::memcpy(rom.data() + position, bytes, std::size_t(size));
}

} // namespace

namespace {

// How often a change is made again on the new content when another program replaces the ROM (a patcher's
// rename) between the read and the replacement, before it gives up.
constexpr int attemptsWhileReplaced = 3;

enum class Attempt { Done, Failed, ReplacedMeanwhile };

// A change's record, written beside the replacement of the ROM: on a thread of its own where one can be
// started, otherwise at once. recorded() waits for it; asked again, it says the same. A folder sync that
// the calling thread's batch would take over, or a warning it would keep, is taken over or kept there.
class LogWhileReplacing {
  public:
    LogWhileReplacing(RomChangeLog& log, const QByteArray& before, const QByteArray& after)
        : batching_(FolderSyncBatch::isActive()), warning_(UnconfirmedSyncWarning::isActive()) {
        auto record = [&log, &before, &after, this] {
            std::optional<FolderSyncBatch> batch;
            std::optional<UnconfirmedSyncWarning> warning;
            if (batching_)
                batch.emplace();
            if (warning_)
                warning.emplace();
            bool recorded = false;
            try {
                recorded = log.record(before, after, &error_);
            } catch (const std::bad_alloc&) {
                error_ = QStringLiteral("Not enough memory to record the change");
            }
            if (batch)
                folders_ = batch->takeFolders();
            if (warning)
                warningText_ = warning->text();
            return recorded;
        };
        try {
            pending_ = std::async(std::launch::async, record);
        } catch (const std::system_error&) {
            result_ = record(); // no thread to be had: recorded before the ROM is written
            handOver();
        }
    }
    ~LogWhileReplacing() { recorded(); }
    LogWhileReplacing(const LogWhileReplacing&) = delete;
    LogWhileReplacing& operator=(const LogWhileReplacing&) = delete;

    // Whether the record is on the disk; when not, error() says why.
    bool recorded() {
        if (!result_) {
            result_ = pending_.get();
            handOver();
        }
        return *result_;
    }
    const QString& error() const { return error_; }

  private:
    // On the calling thread.
    void handOver() {
        for (const QString& folder : std::as_const(folders_))
            FolderSyncBatch::defer(folder);
        if (!warningText_.isEmpty())
            UnconfirmedSyncWarning::keep(warningText_);
    }

    const bool batching_;
    const bool warning_;
    std::future<bool> pending_;
    std::optional<bool> result_;
    QString error_;
    QStringList folders_;
    QString warningText_;
};

// One read, change and replacement of the ROM under the writers' lock; log, when given, records the change
// before the ROM is replaced, and takes the record back when the ROM is not.
Attempt changeRomOnce(const QString& romPath, const RomChange& change, QString* error, RomChangeLog* log) {
    QString target;
    std::optional<FileStatus> existing;
    // Refuses a ROM the user may not write, as a write in place would be refused.
    if (!replacementTarget(romPath, romPath, &target, &existing, error))
        return Attempt::Failed;
    // The ROM must exist (it is changed, never made): locking it fails otherwise.
    WritersLock lock;
    if (!lock.lock(target, romPath, romLockWaitMilliseconds, error))
        return Attempt::Failed;
    FileStatus status;
    std::optional<QByteArray> rom = lock.readAll(maxRomFileSize, &status, error);
    if (!rom)
        return Attempt::Failed;
    RomEdit edit = RomEdit::Refused;
    QByteArray before;
    try {
        if (log)
            before = *rom; // shared until the change writes
        edit = change(*rom, error);
    } catch (const std::bad_alloc&) {
        if (error)
            *error = QStringLiteral("Not enough memory to change %1").arg(romPath);
        return Attempt::Failed;
    }
    if (edit == RomEdit::Refused)
        return Attempt::Failed;
    if (edit == RomEdit::Unchanged)
        return Attempt::Done;
    if (rom->size() > maxRomFileSize) {
        if (error)
            *error = QStringLiteral("The change would make %1 larger than %2 bytes, the largest ROM this "
                                    "program writes; nothing was written")
                         .arg(romPath)
                         .arg(maxRomFileSize);
        return Attempt::Failed;
    }
    // Only the file that was read and locked is replaced: one another program renamed over it meanwhile
    // does not know the lock, and a change made of the old content would lose what it holds.
    bool replacedMeanwhile = false;
    if (!log)
        return replaceFileAsRead(target, romPath, *rom, status, &replacedMeanwhile, error) ? Attempt::Done
               : replacedMeanwhile ? Attempt::ReplacedMeanwhile
                                   : Attempt::Failed;
    // The record is written and flushed while the new ROM is, each waiting for its own disk flush, and the
    // new ROM takes the old one's place only once the record is on the disk.
    LogWhileReplacing logging(*log, before, *rom);
    const ReadyToReplace ready = [&](QString* reason) {
        if (logging.recorded())
            return true;
        if (reason)
            *reason = logging.error();
        return false;
    };
    if (replaceFileAsRead(target, romPath, *rom, status, &replacedMeanwhile, error,
                          TemporaryKind::UnnamedWherePossible, &ready))
        return Attempt::Done;
    if (logging.recorded()) // the ROM could not be replaced: the record goes again
        log->changeNotMade();
    return replacedMeanwhile ? Attempt::ReplacedMeanwhile : Attempt::Failed;
}

} // namespace

// The ROM is written whole beside itself and renamed over the old one, so that whatever stops the write
// (a full disk, a file-size limit, a crash) leaves the ROM as it was, never half changed; the writers' lock
// keeps two changes from reading the same old ROM. When another program puts a new file in the ROM's place
// meanwhile, the change is made again on that file.
bool changeRom(const QString& romPath, const RomChange& change, QString* error, RomChangeLog* log) {
    for (int attempt = 1;; ++attempt) {
        const Attempt result = changeRomOnce(romPath, change, error, log);
        if (result != Attempt::ReplacedMeanwhile)
            return result == Attempt::Done;
        if (attempt == attemptsWhileReplaced) {
            if (error)
                *error = QStringLiteral("%1 was replaced by another program each of the %2 times this change "
                                        "was made; nothing was written. Try again once that program is done")
                             .arg(romPath)
                             .arg(attemptsWhileReplaced);
            return false;
        }
    }
}

QString otherNamesWarning(const QString& romPath) {
    const quint32 names = linkCount(romPath);
    if (names < 2)
        return {};
    return QStringLiteral(
               "%1 has %2 names (hard links); the change was written under this name only, and the "
               "other %3 still %4 the ROM as it was")
        .arg(romPath)
        .arg(names)
        .arg(names == 2 ? QStringLiteral("name") : QStringLiteral("%1 names").arg(names - 1))
        .arg(names == 2 ? QStringLiteral("holds") : QStringLiteral("hold"));
}

bool fitsInRom(const QString& romPath, std::int64_t position, qint64 size, QString* error) {
    OpenFile file;
    FileStatus status;
    // What cannot be reached or opened is for the change to report.
    if (position < 0 || position > largestPosition ||
        !openRegularFile(romPath, romPath, file, &status, nullptr))
        return true;
    return withinRom(romPath, size == carBlockSize ? "block" : "bytes", position, size, status.size, error);
}

bool changeRomBlocks(const QString& romPath, const std::vector<BlockChange>& changes, QString* error,
                     std::vector<CarBlock>* previous, RomChangeLog* log) {
    for (const BlockChange& block : changes)
        if (!positionReachable(block.position, error))
            return false;
    std::vector<CarBlock> before(changes.size());
    const bool changed = changeRom(
        romPath,
        [&](QByteArray& rom, QString* reason) {
            for (std::size_t i = 0; i < changes.size(); ++i) {
                const std::int64_t position = changes[i].position;
                if (!withinRom(romPath, "block", position, carBlockSize, rom.size(), reason))
                    return RomEdit::Refused;
                CarBlock& block = before[i];
                std::memcpy(block.data(), rom.constData() + position, carBlockSize);
                auto edited = std::make_unique<CarBlock>(block);
                changes[i].change(*edited);
                putBytes(rom, position, reinterpret_cast<const char*>(edited->data()), carBlockSize);
            }
            return RomEdit::Changed;
        },
        error, log);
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
            if (!withinRom(romPath, "bytes", position, bytes.size(), rom.size(), reason))
                return RomEdit::Refused;
            if (previous)
                *previous = rom.mid(position, bytes.size());
            putBytes(rom, position, bytes.constData(), bytes.size());
            return RomEdit::Changed;
        },
        error, log);
}

bool writeRomBytesIfUnchanged(const QString& romPath, std::int64_t position, const QByteArray& expected,
                              const QByteArray& bytes, QString* error, bool* changedSince,
                              RomChangeLog* log) {
    if (changedSince)
        *changedSince = false;
    if (!positionReachable(position, error))
        return false;
    return changeRom(
        romPath,
        [&](QByteArray& rom, QString* reason) {
            const QByteArray now = rom.mid(position, expected.size());
            if (now == bytes)
                return RomEdit::Unchanged;
            if (now != expected) {
                if (changedSince)
                    *changedSince = true;
                if (reason)
                    *reason = QStringLiteral("%1 was changed by another program at position %2 since the "
                                             "last change made here; undoing would overwrite that change, "
                                             "so nothing was written")
                                  .arg(romPath)
                                  .arg(position);
                return RomEdit::Refused;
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
