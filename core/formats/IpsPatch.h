#pragma once
#include <QByteArray>
#include <QString>
#include <optional>

// IPS patches: "PATCH", then records (a 24-bit big-endian offset, a 16-bit size and that many bytes, or size
// 0 followed by a 16-bit run length and the one byte to repeat), "EOF", and, when the patched file is shorter
// than the original, its 24-bit size. Everything here works on bytes in memory; the caller reads and writes
// the files. On failure the result is empty and *error (when given) says why in words for the user.
namespace vortigan::IpsPatch {

// The patch that turns original into modified. Records only reach offsets below 16 MiB, so a file with
// changes further on, or a shortened file of 16 MiB or more, is refused; so is an empty modified file, which
// apply refuses.
std::optional<QByteArray> make(const QByteArray& original, const QByteArray& modified,
                               QString* error = nullptr);

// The file the patch makes of source. A patch without its "PATCH" header, with a record cut short, without
// its "EOF" marker or with stray bytes after it is refused, and so is one that truncates the file to nothing.
// IPS carries no checksums, so a patch applied to the wrong file cannot be told apart.
std::optional<QByteArray> apply(const QByteArray& source, const QByteArray& patch, QString* error = nullptr);

} // namespace vortigan::IpsPatch
