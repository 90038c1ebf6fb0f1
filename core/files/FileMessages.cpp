/*
 * Builds the messages shown when a file or folder cannot be used, with paths written with the
 * system's own separators. The functions only return text; the missing-folder message also looks
 * at the disk to find which folder to name.
 */
#include "core/files/FileMessages.h"
#include "core/files/RegularFile.h"
#include <QDir>
#include <QFileInfo>

namespace vortigan {

QString missingFileMessage(const QString& path) {
    // Asked first because "no such file" would suggest that a file of this name could be made.
    if (isReservedDeviceName(path))
        return reservedDeviceNameMessage(path);
    return QStringLiteral("%1: no such file").arg(QDir::toNativeSeparators(path));
}

QString reservedDeviceNameMessage(const QString& shownName) {
    return QStringLiteral(
               "%1 names a device, not a regular file: Windows keeps the names CON, PRN, AUX, NUL, "
               "COM1 to COM9 and LPT1 to LPT9 for devices, with any extension and in any folder. "
               "Choose another name")
        .arg(QDir::toNativeSeparators(shownName));
}

QString readOnlyFileMessage(const QString& shownName) {
    return QStringLiteral("Cannot write %1: the file is read-only; clear its read-only attribute (in its "
                          "Properties) or write to another file")
        .arg(QDir::toNativeSeparators(shownName));
}

QString missingFolderMessage(const QString& shownName, const QString& path) {
    // The nearest folder on the way that is missing, and the one below it that is there.
    QString missing = QFileInfo(path).absolutePath();
    // Climbs until the parent exists or the root is reached. For C:/a/b/c.txt with C:/a missing,
    // it goes from C:/a/b to C:/a and stops, as C:/ is there. The folder directly around path is
    // taken as missing without a test, so the caller must know that it is.
    for (QString up = QFileInfo(missing).absolutePath(); up != missing && !QFileInfo(up).isDir();
         up = QFileInfo(missing).absolutePath())
        missing = up;
    // Only a climb that ended at the root gives a root here; Z:/ then leads to the message about
    // drive Z:, while a root without a drive letter gets the folder message.
    const QString root = QDir(missing).isRoot() ? missing : QString();
    if (!root.isEmpty() && root.size() >= 2 && root.at(1) == u':')
        return QStringLiteral("Cannot write %1: there is no drive %2; check the name, or connect the drive")
            .arg(QDir::toNativeSeparators(shownName), root.left(2).toUpper());
    return QStringLiteral(
               "Cannot write %1: the folder %2 does not exist; create it, or choose another folder")
        .arg(QDir::toNativeSeparators(shownName), QDir::toNativeSeparators(missing));
}

} // namespace vortigan
