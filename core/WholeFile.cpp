/*
 * Reads and writes whole files by name, on top of the regular-file functions. Each function
 * encodes the path for the system calls, and those that report errors keep the original string for
 * the messages. Reading in pieces holds one buffer at a time and hands each piece to a callback,
 * in file order.
 */
#include "core/WholeFile.h"
#include "core/RegularFile.h"
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <vector>

namespace vortigan {

bool writeWholeFile(const QString& path, const QByteArray& bytes, QString* error) {
    QByteArray target;
    std::optional<struct stat> existing;
    return replacementTarget(QFile::encodeName(path), path, &target, &existing, error) &&
           replaceRegularFile(target, path, bytes, existing, error);
}

bool readFileInPieces(const QString& path, qint64 maxBytes, qint64 pieceSize,
                      const std::function<void(const std::uint8_t*, std::size_t)>& consume, QString* error) {
    FileDescriptor file;
    struct stat status {};
    if (!openRegularFile(QFile::encodeName(path), path, file, &status, error))
        return false;
    if (status.st_size > maxBytes) {
        if (error)
            *error = QStringLiteral("%1 is larger than %2 bytes").arg(path).arg(maxBytes);
        return false;
    }
    // Rounded down to an even number, and at least 2: 4097 becomes 4096, and 1 becomes 2. Every
    // piece but the last then has an even length, so a consumer of 16-bit words never gets one
    // split between pieces.
    pieceSize = std::max<qint64>(2, pieceSize & ~qint64(1));
    // One buffer for the whole file, small enough to stay in the processor's cache between the read and the
    // scan of each piece.
    std::vector<std::uint8_t> piece(static_cast<std::size_t>(pieceSize));
    // A piece that is not full marks the end. A file whose size is a multiple of pieceSize takes
    // one more read, which brings 0 bytes and is not passed on. On a later failure consume has
    // already seen the earlier pieces, so the caller must discard what it made of them.
    for (qint64 offset = 0;; offset += pieceSize) {
        qint64 count = 0;
        if (!readAt(file.get(), reinterpret_cast<char*>(piece.data()), pieceSize, offset, &count, path,
                    error))
            return false;
        if (offset + count > maxBytes) { // the file grew since it was measured
            if (error)
                *error = QStringLiteral("%1 is larger than %2 bytes").arg(path).arg(maxBytes);
            return false;
        }
        if (count > 0)
            consume(piece.data(), static_cast<std::size_t>(count));
        if (count < pieceSize)
            break;
    }
    if (!file.close()) {
        if (error)
            *error = QStringLiteral("Cannot read %1: %2").arg(path, systemMessage(errno));
        return false;
    }
    return true;
}

bool isSameFile(const QString& first, const QString& second) {
    const std::optional<FileIdentity> a = fileIdentity(QFile::encodeName(first));
    // Two missing files are not the same file: without the test of a, two empty optionals would
    // compare equal.
    return a && a == fileIdentity(QFile::encodeName(second));
}

std::optional<QByteArray> readWholeFile(const QString& path, qint64 maxBytes, QString* error) {
    return readRegularFile(QFile::encodeName(path), path, maxBytes, nullptr, error);
}

} // namespace vortigan
