/*
 * Reads one block, or changes one, with plain library calls. The read seeks straight to the block,
 * while the change loads the whole ROM.
 */
#include "PlainFileWork.h"
#include <QByteArray>
#include <QFile>
#include <QSaveFile>
#include <cstdio>
#include <cstring>

// The buffer needs room for carBlockSize bytes; a short read returns false but may have filled
// part of it.
bool readBlockPlain(const QString& path, std::int64_t position, std::uint8_t* buffer) {
    std::FILE* file = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!file)
        return false;
    const bool read =
        std::fseek(file, static_cast<long>(position), SEEK_SET) == 0 &&
        std::fread(buffer, 1, vortigan::carBlockSize, file) == std::size_t(vortigan::carBlockSize);
    std::fclose(file);
    return read;
}

bool writeRomDurablyWithQt(const QString& path, std::int64_t position, const vortigan::CarBlock& block) {
    QFile rom(path);
    if (!rom.open(QIODevice::ReadOnly))
        return false;
    QByteArray bytes = rom.readAll();
    rom.close();
    if (bytes.size() < position + qint64(block.size()))
        return false;
    std::memcpy(bytes.data() + position, block.data(), block.size());
    QSaveFile file(path);
    // The commit is reached only when every byte was accepted; otherwise the old ROM stays.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}
