#pragma once
#include <QByteArray>
#include <QString>
#include <optional>

// BPS patches: "BPS1", the source size, the target size and the metadata (sizes as variable-length numbers),
// then actions that build the target front to back from the source, from the patch and from target bytes
// already written, then the CRC-32 of the source, of the target and of the patch before that last CRC.
// Everything here works on bytes in memory; the caller reads and writes the files. On failure the result is
// empty and *error (when given) says why in words for the user.
namespace vortigan::BpsPatch {

// The patch that turns original into modified, with metadata (free text, often XML) stored as it is. Bytes
// that stay in place, runs of one value and stretches found elsewhere in the original cost a few bytes each,
// so an edited sprite gives a patch about its own size, whatever the size of the ROM.
std::optional<QByteArray> make(const QByteArray& original, const QByteArray& modified,
                               const QByteArray& metadata = QByteArray(), QString* error = nullptr);

// The file the patch makes of source. Refused: a patch made for another file (source size or CRC-32), a
// damaged or cut-short patch (magic, its own CRC-32, numbers or actions running out), actions that would read
// or write past the sizes the patch declares, and a result whose CRC-32 differs from the one in the patch.
std::optional<QByteArray> apply(const QByteArray& source, const QByteArray& patch, QString* error = nullptr);

} // namespace vortigan::BpsPatch
