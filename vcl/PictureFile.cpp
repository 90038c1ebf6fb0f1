#include "vcl/PictureFile.h"
#include "vcl/Exception.h"
#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>
#include <QtEndian>
#include <cstdlib>

namespace {

// Pictures larger than this (in decoded memory) are refused before anything is allocated.
constexpr int pictureAllocationLimitMb = 256;

// BMP header fields, little-endian (BITMAPFILEHEADER then BITMAPCOREHEADER or BITMAPINFOHEADER and later).
constexpr int bmpFileHeaderSize = 14;
constexpr quint32 biRgb = 0;
constexpr quint32 biBitfields = 3;
constexpr quint32 biAlphaBitfields = 6;

EInvalidGraphic invalidPicture(const QString& fileName, const QString& reason) {
    return EInvalidGraphic(QStringLiteral("%1 is not a valid picture: %2").arg(fileName, reason));
}

quint32 le32(const QByteArray& data, int at) { return qFromLittleEndian<quint32>(data.constData() + at); }
quint16 le16(const QByteArray& data, int at) { return qFromLittleEndian<quint16>(data.constData() + at); }

// For an uncompressed BMP, the pixel rows must all be in the file: Qt's reader would fill missing rows.
void checkBmpPixelDataComplete(const QByteArray& data, const QString& fileName) {
    if (data.size() < bmpFileHeaderSize + 12 || !data.startsWith("BM"))
        return;
    const quint32 pixelOffset = le32(data, 10);
    const quint32 infoSize = le32(data, 14);
    qint64 width = 0, height = 0, bitCount = 0;
    quint32 compression = biRgb;
    if (infoSize == 12) {
        width = le16(data, 18);
        height = le16(data, 20);
        bitCount = le16(data, 24);
    } else if (infoSize >= 16 && data.size() >= bmpFileHeaderSize + 16) {
        width = static_cast<qint32>(le32(data, 18));
        height = static_cast<qint32>(le32(data, 22));
        bitCount = le16(data, 28);
        if (infoSize >= 20 && data.size() >= bmpFileHeaderSize + 20)
            compression = le32(data, 30);
    } else {
        return;
    }
    if (compression != biRgb && compression != biBitfields && compression != biAlphaBitfields)
        return;
    if (width <= 0 || bitCount <= 0)
        return; // Qt refuses these itself
    const qint64 rowBytes = (width * bitCount + 31) / 32 * 4;
    const qint64 needed = static_cast<qint64>(pixelOffset) + rowBytes * std::llabs(height);
    if (data.size() < needed)
        throw invalidPicture(fileName, QStringLiteral("the pixel data is shorter than its header says"));
}

// Qt keeps indices beyond a short palette and draws them in a made-up colour; such a file is damaged.
void checkPaletteIndices(const QImage& image, const QString& fileName) {
    if (image.format() != QImage::Format_Indexed8)
        return;
    const int colours = image.colorCount();
    if (colours >= 256)
        return;
    for (int y = 0; y < image.height(); ++y) {
        const uchar* row = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x)
            if (row[x] >= colours)
                throw invalidPicture(fileName, QStringLiteral("a pixel refers to a colour beyond the palette"));
    }
}

} // namespace

QImage readPictureFile(const QString& fileName) {
    QImageReader::setAllocationLimit(pictureAllocationLimitMb);
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw invalidPicture(fileName, file.errorString());
    if (file.size() > qint64(pictureAllocationLimitMb) * 1024 * 1024)
        throw invalidPicture(fileName, QStringLiteral("the file is too large"));
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw invalidPicture(fileName, file.errorString());
    checkBmpPixelDataComplete(data, fileName);

    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    QImage image = reader.read();
    if (image.isNull())
        throw invalidPicture(fileName, reader.errorString());
    checkPaletteIndices(image, fileName);
    return image;
}

void writeBmpFile(const QImage& image, const QString& fileName) {
    auto cannotCreate = [&](const QString& reason) {
        return Exception(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, reason));
    };
    if (image.isNull())
        throw cannotCreate(QStringLiteral("The picture is empty."));
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw cannotCreate(file.errorString());
    QImageWriter writer(&file, "bmp");
    if (!writer.write(image)) {
        file.cancelWriting();
        throw cannotCreate(writer.errorString());
    }
    if (!file.commit())
        throw cannotCreate(file.errorString());
}
