#include "core/WholeFile.h"
#include "core/RegularFile.h"
#include <QFile>

namespace vortigan {

bool writeWholeFile(const QString& path, const QByteArray& bytes, QString* error) {
    QByteArray target;
    std::optional<struct stat> existing;
    return replacementTarget(QFile::encodeName(path), path, &target, &existing, error) &&
           replaceRegularFile(target, path, bytes, existing, error);
}

bool isSameFile(const QString& first, const QString& second) {
    const std::optional<FileIdentity> a = fileIdentity(QFile::encodeName(first));
    return a && a == fileIdentity(QFile::encodeName(second));
}

std::optional<QByteArray> readWholeFile(const QString& path, qint64 maxBytes, QString* error) {
    return readRegularFile(QFile::encodeName(path), path, maxBytes, nullptr, error);
}

} // namespace vortigan
