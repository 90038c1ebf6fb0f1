/*
 * Changes one block by replacing the whole ROM file; a failure before the commit leaves the old
 * file as it was.
 */
#include "DurableRomWrite.h"
#include <QByteArray>
#include <QFile>
#include <QSaveFile>
#include <cstring>

bool writeRomDurablyWithQt(const QString& path, std::int64_t position, const vortigan::CarBlock& block) {
    QFile rom(path);
    if (!rom.open(QIODevice::ReadOnly))
        return false;
    QByteArray bytes = rom.readAll();
    rom.close();
    // The block must end within the file, so the ROM never grows.
    if (bytes.size() < position + qint64(block.size()))
        return false;
    std::memcpy(bytes.data() + position, block.data(), block.size());
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}
