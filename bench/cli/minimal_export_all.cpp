// The least a program must do for export-all, written plainly with Qt: read the ten car blocks, lay each
// out as a 432 x 240 sheet of palette indices, and write each sheet as an indexed PNG and each block as a
// .bin file. The benchmark runs it beside the real command line to show what the command line adds.
//   minimal_export_all [--save-file] ROM DIR
// With --save-file every file goes through QSaveFile, which syncs it to the disk before renaming it into
// place, as a program must that never leaves a half-written file.
#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QSaveFile>
#include <QString>
#include <cstdio>

namespace {

constexpr qint64 firstCarOffset = 0xBF500;
constexpr int blockSize = 51840;
constexpr int spriteBytes = 1152;
const char* const names[] = {"01-kestrane",  "02-vollux", "03-grimbor", "04-tarrask", "05-oskarel",
                             "06-explosion", "07-car7",   "08-car8",    "09-car9",    "10-car10"};

// The red palette, colour 0 shown as magenta.
const QList<QRgb> redPalette = {qRgb(255, 0, 255),   qRgb(219, 36, 73), qRgb(182, 0, 0),  qRgb(146, 0, 0),
                                qRgb(73, 73, 73),    qRgb(36, 36, 36),  qRgb(0, 109, 73), qRgb(0, 109, 73),
                                qRgb(0, 109, 73),    qRgb(0, 109, 73),  qRgb(0, 109, 73), qRgb(255, 255, 255),
                                qRgb(182, 182, 182), qRgb(73, 73, 73),  qRgb(0, 0, 0),    qRgb(219, 0, 0)};

// Sprite i sits in column i % 9, row i / 9. In a sprite, each byte holds two pixels side by side (high
// nibble left); 8 x 8 tiles of 32 bytes run in strips of three tiles down, six strips across each half.
QImage sheetOf(const QByteArray& block) {
    QImage sheet(432, 240, QImage::Format_Indexed8);
    sheet.setColorTable(redPalette);
    for (int sprite = 0; sprite < 45; ++sprite) {
        const int left = 48 * (sprite % 9), top = 48 * (sprite / 9);
        for (int b = 0; b < spriteBytes; ++b) {
            const int strip = b / 96, offset = b % 96;
            const int x = left + 8 * (strip % 6) + 2 * (offset % 4);
            const int y = top + 24 * (strip / 6) + offset / 4;
            const auto byte = quint8(block[sprite * spriteBytes + b]);
            uchar* line = sheet.scanLine(y);
            line[x] = byte >> 4;
            line[x + 1] = byte & 15;
        }
    }
    return sheet;
}

bool writePlainly(const QImage& sheet, const QByteArray& block, const QString& base) {
    QFile bin(base + QStringLiteral(".bin"));
    return sheet.save(base + QStringLiteral(".png"), "PNG") && bin.open(QIODevice::WriteOnly) &&
           bin.write(block) == blockSize && bin.flush();
}

bool writeWhole(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

bool writeThroughSaveFile(const QImage& sheet, const QByteArray& block, const QString& base) {
    QByteArray png;
    QBuffer buffer(&png);
    return buffer.open(QIODevice::WriteOnly) && sheet.save(&buffer, "PNG") &&
           writeWhole(base + QStringLiteral(".png"), png) && writeWhole(base + QStringLiteral(".bin"), block);
}

} // namespace

int main(int argc, char** argv) {
    const bool saveFile = argc == 4 && qstrcmp(argv[1], "--save-file") == 0;
    if (argc != 3 && !saveFile) {
        std::fprintf(stderr, "usage: minimal_export_all [--save-file] ROM DIR\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[argc - 1]);
    QFile rom(QString::fromLocal8Bit(argv[argc - 2]));
    if (!rom.open(QIODevice::ReadOnly))
        return 1;
    for (int car = 0; car < 10; ++car) {
        if (!rom.seek(firstCarOffset + qint64(car) * blockSize))
            return 1;
        const QByteArray block = rom.read(blockSize);
        if (block.size() != blockSize)
            return 1;
        const QImage sheet = sheetOf(block);
        const QString base = folder + QLatin1Char('/') + QLatin1String(names[car]);
        if (!(saveFile ? writeThroughSaveFile(sheet, block, base) : writePlainly(sheet, block, base)))
            return 1;
    }
    return 0;
}
