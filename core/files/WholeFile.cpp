/*
 * Writes and reads regular files whole or piece by piece, compares files by identity, and collects
 * folder syncs and sync warnings per thread. Opening, replacing and syncing are left to the
 * functions of RegularFile.h; the code here adds size limits and error texts. The two scope
 * classes each keep a thread-local pointer to the innermost living object, which their static
 * methods consult. Objects on a thread must therefore end in the reverse order of their creation.
 */
#include "core/files/WholeFile.h"
#include "core/files/RegularFile.h"
#include <QFile>
#include <algorithm>
#include <utility>
#include <vector>

namespace vortigan {

bool writeWholeFile(const QString& path, const QByteArray& bytes, QString* error) {
    QString target;
    std::optional<FileStatus> existing;
    return replacementTarget(path, path, &target, &existing, error) &&
           replaceRegularFile(target, path, bytes, existing, error);
}

bool readFileInPieces(const QString& path, qint64 maxBytes, qint64 pieceSize,
                      const std::function<void(const std::uint8_t*, std::size_t)>& consume, QString* error) {
    OpenFile file;
    FileStatus status;
    if (!openRegularFile(path, path, file, &status, error))
        return false;
    if (status.size > maxBytes) {
        if (error)
            *error = QStringLiteral("%1 is larger than %2 bytes").arg(path).arg(maxBytes);
        return false;
    }
    // Clearing the lowest bit rounds down to even, so 4097 becomes 4096; 1, 0 and negative sizes
    // end up as 2, which keeps the loop advancing.
    pieceSize = std::max<qint64>(2, pieceSize & ~qint64(1));
    // One buffer for the whole file, small enough to stay in the processor's cache between the read and the
    // scan of each piece.
    std::vector<std::uint8_t> piece(static_cast<std::size_t>(pieceSize));
    for (qint64 offset = 0;; offset += pieceSize) {
        qint64 count = 0;
        if (!readAt(file, reinterpret_cast<char*>(piece.data()), pieceSize, offset, &count, path, error))
            return false;
        // Earlier pieces have already gone to consume by now, so a caller must discard what it
        // gathered when the result is false.
        if (offset + count > maxBytes) { // the file grew since it was measured
            if (error)
                *error = QStringLiteral("%1 is larger than %2 bytes").arg(path).arg(maxBytes);
            return false;
        }
        if (count > 0)
            consume(piece.data(), static_cast<std::size_t>(count));
        // A short piece ends the loop. A file of exactly two pieces takes a third read, whose
        // count of 0 is not passed on.
        if (count < pieceSize)
            break;
    }
    QString reason;
    if (!file.close(&reason)) {
        if (error)
            *error = QStringLiteral("Cannot read %1: %2").arg(path, reason);
        return false;
    }
    return true;
}

bool isSameFile(const QString& first, const QString& second) {
    const std::optional<FileIdentity> a = fileIdentity(first);
    // Two empty identities compare equal, so without the first test two missing files would count
    // as the same one.
    return a && a == fileIdentity(second);
}

QByteArray fileKey(const QString& path) {
    const std::optional<FileIdentity> identity = fileIdentity(path);
    if (!identity)
        return {};
    return QByteArray::number(identity->device) + ':' + QByteArray::number(identity->inode);
}

bool isOtherThanARegularFile(const QString& path) {
    return namesOtherThanARegularFile(path);
}

std::optional<QByteArray> readWholeFile(const QString& path, qint64 maxBytes, QString* error) {
    return readRegularFile(path, path, maxBytes, nullptr, error);
}

namespace {
thread_local FolderSyncBatch* currentBatch = nullptr;
} // namespace

FolderSyncBatch::FolderSyncBatch() : outer_(currentBatch) {
    currentBatch = this;
}

// A failure here has nowhere to go; a caller that needs the result calls finish() first.
FolderSyncBatch::~FolderSyncBatch() {
    finish();
    currentBatch = outer_;
}

bool FolderSyncBatch::defer(const QString& folderPath) {
    if (!currentBatch)
        return false;
    if (!currentBatch->folders_.contains(folderPath))
        currentBatch->folders_.append(folderPath);
    return true;
}

bool FolderSyncBatch::isActive() {
    return currentBatch != nullptr;
}

QStringList FolderSyncBatch::takeFolders() {
    return std::exchange(folders_, {});
}

bool FolderSyncBatch::finish(QString* error) {
    bool synced = true;
    for (const QString& path : std::as_const(folders_)) {
        QString reason;
        if (!syncFolder(path, &reason)) {
            // Only the first failure is reported, but the remaining folders are still tried.
            if (synced && error)
                *error =
                    QStringLiteral("The files written in %1 may not be on the disk: %2").arg(path, reason);
            synced = false;
        }
    }
    // Failed folders are dropped too, so a second call returns true without retrying them.
    folders_.clear();
    return synced;
}

namespace {
thread_local UnconfirmedSyncWarning* currentWarning = nullptr;
} // namespace

UnconfirmedSyncWarning::UnconfirmedSyncWarning() : outer_(currentWarning) {
    currentWarning = this;
}

UnconfirmedSyncWarning::~UnconfirmedSyncWarning() {
    currentWarning = outer_;
}

bool UnconfirmedSyncWarning::isActive() {
    return currentWarning != nullptr;
}

bool UnconfirmedSyncWarning::keep(const QString& reason) {
    if (!currentWarning)
        return false;
    // The first reason stays; later ones are dropped, though their writes still count as kept.
    if (currentWarning->text_.isEmpty())
        currentWarning->text_ = reason;
    return true;
}

} // namespace vortigan
