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

std::optional<QByteArray> readWholeFile(const QString& path, qint64 maxBytes, QString* error) {
    return readRegularFile(QFile::encodeName(path), path, maxBytes, nullptr, error);
}

} // namespace vortigan
