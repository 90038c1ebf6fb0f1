#pragma once
#include <QByteArray>
#include <QString>
#include <optional>

// The checksum a Mega Drive ROM carries in its header: the big-endian 16-bit word at 0x18E holds the sum,
// modulo 65536, of every big-endian 16-bit word from 0x200 to the end (a last odd byte counts as the high
// byte of a word). Games and emulators compare it at start-up, so a ROM whose graphics were edited needs it
// fixed. Everything here works on bytes in memory; the caller reads and writes the file. A ROM shorter than
// 0x200 bytes has no summed area and is refused: the result is empty and *error (when given) says why.
namespace vortigan::RomChecksum {

constexpr qsizetype checksumOffset = 0x18E;
constexpr qsizetype summedFrom = 0x200;

// The checksum the header holds now.
std::optional<quint16> stored(const QByteArray& rom, QString* error = nullptr);

// The checksum the ROM's contents call for.
std::optional<quint16> compute(const QByteArray& rom, QString* error = nullptr);

// The ROM with the computed checksum written into the header: only the bytes at 0x18E and 0x18F change.
std::optional<QByteArray> fixed(const QByteArray& rom, QString* error = nullptr);

} // namespace vortigan::RomChecksum
