/*
 * Builds the whole image in memory, then writes it in one call.
 */
#include "SyntheticRom.h"
#include <QByteArray>
#include <QFile>
#include <random>

bool writeSyntheticRom(const QString& path, std::int64_t size, std::uint32_t seed) {
    QByteArray bytes(static_cast<qsizetype>(size), Qt::Uninitialized);
    std::mt19937 generator(seed);
    for (char& byte : bytes)
        byte = static_cast<char>(generator() & 0xFF);
    // WriteOnly truncates an existing file; a short write counts as failure.
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}
