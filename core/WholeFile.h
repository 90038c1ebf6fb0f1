#pragma once
#include <QByteArray>
#include <QString>
#include <optional>

namespace vortigan {

// Writes bytes as the whole file at path. An existing file is replaced only by the complete new one; on any
// failure it is left as it was and nothing else is left behind. error receives the reason.
bool writeWholeFile(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// The whole content of a regular file of at most maxBytes; nothing (with the reason in error) for a file that
// cannot be read, is larger, or is not a regular file.
std::optional<QByteArray> readWholeFile(const QString& path, qint64 maxBytes, QString* error = nullptr);

} // namespace vortigan
