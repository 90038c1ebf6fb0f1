#include "core/RomFile.h"
#include "core/RegularFile.h"
#include "core/WholeFile.h"
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>
#include <unistd.h>

namespace vortigan {

namespace {

constexpr std::int64_t largestPosition = std::numeric_limits<std::int32_t>::max();
// The largest ROM this program could have made itself: a block at the largest position.
constexpr qint64 largestRom = largestPosition + carBlockSize;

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
bool readBytesAt(const QString& path, std::int64_t position, char* out, qint64 size, QString* error) {
    FileDescriptor file;
    qint64 count = 0;
    if (!openRegularFile(QFile::encodeName(path), path, file, nullptr, error) ||
        !readAt(file.get(), out, size, position, &count, path, error))
        return false;
    if (!file.close()) {
        if (error)
            *error = QStringLiteral("Cannot read %1: %2").arg(path, systemMessage(errno));
        return false;
    }
    return true;
}

} // namespace

bool readRomBlock(const QString& romPath, std::int64_t position, CarBlock& block, QString* error) {
    block.fill(0);
    return positionReachable(position, error) &&
           readBytesAt(romPath, position, reinterpret_cast<char*>(block.data()), carBlockSize, error);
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
    FileDescriptor file;
    qint64 count = 0;
    if (!openRegularFile(QFile::encodeName(romPath), romPath, file, nullptr, error) ||
        !readAt(file.get(), bytes.data(), size, position, &count, romPath, error))
        return std::nullopt;
    if (!file.close()) {
        if (error)
            *error = QStringLiteral("Cannot read %1: %2").arg(romPath, systemMessage(errno));
        return std::nullopt;
    }
    bytes.truncate(count);
    return bytes;
}

// The ROM is written whole beside itself and renamed over the old one, so that whatever stops the write
// (a full disk, a file-size limit, a crash) leaves the ROM as it was, never half changed.
bool writeRomBytes(const QString& romPath, std::int64_t position, const QByteArray& bytes, QString* error) {
    if (!positionReachable(position, error))
        return false;
    QByteArray target;
    std::optional<struct stat> existing;
    if (!replacementTarget(QFile::encodeName(romPath), romPath, &target, &existing, error))
        return false;
    // The ROM must exist (it is changed, never made): reading it fails otherwise.
    struct stat status {};
    std::optional<QByteArray> rom = readRegularFile(target, romPath, largestRom, &status, error);
    if (!rom)
        return false;
    // Replacing goes through the folder; a ROM the user may not write is still refused, as an in-place
    // write would be.
    if (::access(target.constData(), W_OK) != 0) {
        if (error)
            *error = QStringLiteral("Cannot write %1: %2").arg(romPath, systemMessage(errno));
        return false;
    }
    try {
        const qint64 end = position + bytes.size();
        if (rom->size() < end)
            rom->append(end - rom->size(), '\0'); // bytes past the end lengthen the ROM, the gap zero
        std::memcpy(rom->data() + position, bytes.constData(), std::size_t(bytes.size()));
    } catch (const std::bad_alloc&) {
        if (error)
            *error = QStringLiteral("Not enough memory to change %1").arg(romPath);
        return false;
    }
    return replaceRegularFile(target, romPath, *rom, status, error);
}

bool writeRomBlock(const QString& romPath, std::int64_t position, const CarBlock& block, QString* error) {
    return writeRomBytes(romPath, position,
                         QByteArray::fromRawData(reinterpret_cast<const char*>(block.data()), carBlockSize),
                         error);
}

bool readBlockFile(const QString& path, CarBlock& block, QString* error) {
    block.fill(0);
    return readBytesAt(path, 0, reinterpret_cast<char*>(block.data()), carBlockSize, error);
}

bool writeBlockFile(const QString& path, const CarBlock& block, QString* error) {
    return writeWholeFile(path, QByteArray(reinterpret_cast<const char*>(block.data()), carBlockSize), error);
}

} // namespace vortigan
