#include "core/model/RomChecksum.h"

namespace vortigan::RomChecksum {

namespace {

bool longEnough(const QByteArray& rom, QString* error) {
    if (rom.size() >= summedFrom)
        return true;
    if (error)
        *error =
            QStringLiteral("the file is too short for a Mega Drive ROM (%1 bytes, a ROM has at least %2)")
                .arg(rom.size())
                .arg(summedFrom);
    return false;
}

const uchar* bytesOf(const QByteArray& rom) {
    return reinterpret_cast<const uchar*>(rom.constData());
}

} // namespace

std::optional<quint16> stored(const QByteArray& rom, QString* error) {
    if (!longEnough(rom, error))
        return std::nullopt;
    const uchar* bytes = bytesOf(rom);
    return quint16((unsigned(bytes[checksumOffset]) << 8) | bytes[checksumOffset + 1]);
}

std::optional<quint16> compute(const QByteArray& rom, QString* error) {
    if (!longEnough(rom, error))
        return std::nullopt;
    // A plain pointer walk over words: ROMs run to several MiB and this runs on every save. The 32-bit sum
    // may wrap; that keeps its low 16 bits, the only ones that count, exact.
    const uchar* word = bytesOf(rom) + summedFrom;
    const uchar* end = bytesOf(rom) + rom.size();
    quint32 sum = 0;
    for (; end - word >= 2; word += 2)
        sum += (quint32(word[0]) << 8) | word[1];
    if (word != end)
        sum += quint32(word[0]) << 8;
    return quint16(sum);
}

std::optional<QByteArray> fixed(const QByteArray& rom, QString* error) {
    const std::optional<quint16> sum = compute(rom, error);
    if (!sum)
        return std::nullopt;
    QByteArray result = rom;
    result[checksumOffset] = char(*sum >> 8);
    result[checksumOffset + 1] = char(*sum & 0xFF);
    return result;
}

} // namespace vortigan::RomChecksum
