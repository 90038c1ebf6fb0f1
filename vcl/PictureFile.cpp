#include "vcl/PictureFile.h"
#include "vcl/Exception.h"
#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>
#include <QtEndian>
#include <algorithm>
#include <cstdlib>

namespace {

// Pictures larger than this (in decoded memory) are refused before anything is allocated.
constexpr int pictureAllocationLimitMb = 256;

// BMP layout (little-endian): BITMAPFILEHEADER (14 bytes), an info header of biSize bytes, for 16 and 32 bits
// with BI_BITFIELDS in a header shorter than 108 bytes three colour masks, then the colour table (bits 1 to
// 8), then the pixel rows, bottom row first unless the height is negative. Qt takes the info header as the
// 12-byte OS/2 one (16-bit width and height, no compression) unless biSize is 40, 64, 108 or 124, reads the
// pixels from bfOffBits or, when that points into the headers, straight after the colour table, and leaves
// whatever the file does not deliver unset. These checks follow the same reading.
constexpr int bmpFileHeaderSize = 14;
constexpr quint32 biRgb = 0;
constexpr quint32 biRle8 = 1;
constexpr quint32 biRle4 = 2;
constexpr quint32 biBitfields = 3;

struct BmpHeader {
    qint64 pixelOffset = 0;
    qint64 infoSize = 0;
    qint64 width = 0;
    qint64 height = 0; // negative: top row first
    int bitCount = 0;
    quint32 compression = biRgb;
    qint64 coloursUsed = 0;
    qint64 pixelStart = 0; // where Qt starts reading the pixels
};

quint32 le32(const QByteArray& data, qint64 at) {
    return qFromLittleEndian<quint32>(data.constData() + at);
}
quint16 le16(const QByteArray& data, qint64 at) {
    return qFromLittleEndian<quint16>(data.constData() + at);
}

// False when data is no BMP or its header is cut short; Qt refuses those itself.
bool readBmpHeader(const QByteArray& data, BmpHeader& header) {
    if (data.size() < bmpFileHeaderSize + 16 || !data.startsWith("BM"))
        return false;
    header.pixelOffset = le32(data, 10);
    header.infoSize = le32(data, 14);
    const bool windowsHeader =
        header.infoSize == 40 || header.infoSize == 64 || header.infoSize == 108 || header.infoSize == 124;
    if (windowsHeader) {
        if (data.size() < bmpFileHeaderSize + 40)
            return false;
        header.width = static_cast<qint32>(le32(data, 18));
        header.height = static_cast<qint32>(le32(data, 22));
        header.bitCount = le16(data, 28);
        header.compression = le32(data, 30);
        header.coloursUsed = le32(data, 46);
    } else {
        header.width = static_cast<qint16>(le16(data, 18));
        header.height = static_cast<qint16>(le16(data, 20));
        header.bitCount = le16(data, 24);
    }
    qint64 tableStart = bmpFileHeaderSize + header.infoSize;
    if (header.compression == biBitfields && header.infoSize < 108)
        tableStart += 12;
    qint64 tableSize = 0;
    if (header.bitCount >= 1 && header.bitCount <= 8) {
        const qint64 colours = header.coloursUsed ? header.coloursUsed : qint64(1) << header.bitCount;
        tableSize = colours * (header.infoSize == 12 ? 3 : 4);
    }
    header.pixelStart = std::max(header.pixelOffset, tableStart + tableSize);
    return true;
}

EInvalidGraphic invalidPicture(const QString& fileName, const QString& reason) {
    return EInvalidGraphic(QStringLiteral("%1 is not a valid picture: %2").arg(fileName, reason));
}

// Uncompressed rows must all be in the file: Qt's reader would leave the missing ones unset.
void checkBmpRowsComplete(const QByteArray& data, const BmpHeader& header, const QString& fileName) {
    const qint64 rowBytes = (header.width * header.bitCount + 31) / 32 * 4;
    if (data.size() < header.pixelStart + rowBytes * std::llabs(header.height))
        throw invalidPicture(fileName, QStringLiteral("the pixel data is shorter than its header says"));
}

// Walks an RLE4 or RLE8 stream (pairs of bytes: a run of count pixels of one value, or 0 and an escape:
// 0 end of row, 1 end of picture, 2 a jump by dx, dy, 3..255 that many literal pixels, padded to an even
// byte count). Qt's reader clips runs that leave the row or the picture and leaves every pixel the stream
// does not set unset, so the stream must set every pixel, each row from left to right, and stay inside.
void checkBmpRleComplete(const QByteArray& data, const BmpHeader& header, const QString& fileName) {
    auto refuse = [&](const QString& reason) { return invalidPicture(fileName, reason); };
    if (header.height < 0)
        throw refuse(QStringLiteral("a run-length coded picture cannot be stored top row first"));
    const auto* bytes = reinterpret_cast<const quint8*>(data.constData());
    const qint64 size = data.size();
    const qint64 width = header.width, height = header.height;
    qint64 at = header.pixelStart, x = 0, y = 0; // y counts rows from the bottom, as the stream does
    while (y < height) {
        if (at + 2 > size) {
            if (y == height - 1 && x == width)
                return; // the last row is complete; the end marker is missing, nothing else
            throw refuse(QStringLiteral("the run-length data ends before the picture is complete"));
        }
        const int count = bytes[at], escape = bytes[at + 1];
        at += 2;
        if (count > 0) {
            if (x + count > width)
                throw refuse(QStringLiteral("a run goes beyond the end of its row"));
            x += count;
        } else if (escape == 0) {
            if (x < width)
                throw refuse(QStringLiteral("a row ends before all its pixels are set"));
            x = 0;
            ++y;
        } else if (escape == 1) {
            if (y == height - 1 && x == width)
                return;
            throw refuse(QStringLiteral("the picture ends before all its pixels are set"));
        } else if (escape == 2) {
            if (at + 2 > size)
                throw refuse(QStringLiteral("the run-length data ends before the picture is complete"));
            if (bytes[at] != 0 || bytes[at + 1] != 0)
                throw refuse(QStringLiteral("a jump leaves pixels unset"));
            at += 2;
        } else {
            qint64 literalBytes = header.bitCount == 8 ? escape : (escape + 1) / 2;
            literalBytes += literalBytes & 1;
            if (x + escape > width)
                throw refuse(QStringLiteral("a run goes beyond the end of its row"));
            if (at + literalBytes > size)
                throw refuse(QStringLiteral("the run-length data ends before the picture is complete"));
            x += escape;
            at += literalBytes;
        }
    }
}

// For a BMP file, refuses what Qt's reader would only half read.
void checkBmpData(const QByteArray& data, const QString& fileName) {
    BmpHeader header;
    if (!readBmpHeader(data, header) || header.width <= 0 || header.height == 0)
        return; // not a BMP, or one that Qt refuses itself
    if ((header.compression == biRle8 && header.bitCount == 8) ||
        (header.compression == biRle4 && header.bitCount == 4))
        checkBmpRleComplete(data, header, fileName);
    else if (header.compression == biRgb || header.compression == biBitfields)
        checkBmpRowsComplete(data, header, fileName);
}

// Qt keeps indices beyond a short palette and draws them in a made-up colour; such a file is damaged.
void checkPaletteIndices(const QImage& image, const QString& fileName) {
    auto refuse = [&] {
        return invalidPicture(fileName, QStringLiteral("a pixel refers to a colour beyond the palette"));
    };
    const int colours = image.colorCount();
    if (image.format() == QImage::Format_Mono && colours < 2) {
        for (int y = 0; y < image.height(); ++y) {
            const uchar* row = image.constScanLine(y);
            for (int x = 0; x < image.width(); ++x)
                if (row[x / 8] & (0x80 >> (x % 8)))
                    throw refuse();
        }
        return;
    }
    if (image.format() != QImage::Format_Indexed8 || colours >= 256)
        return;
    for (int y = 0; y < image.height(); ++y) {
        const uchar* row = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x)
            if (row[x] >= colours)
                throw refuse();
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
    checkBmpData(data, fileName);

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
    // The picture is encoded in memory first, then written in one unbuffered write whose count is checked:
    // a buffered QSaveFile loses a short write (a full disk, a file-size limit) at its final flush and
    // commits the truncated file over the old one.
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "bmp");
    if (!writer.write(image))
        throw cannotCreate(writer.errorString());
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw cannotCreate(file.errorString());
    if (file.write(encoded) != encoded.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw cannotCreate(reason);
    }
    if (!file.commit())
        throw cannotCreate(file.errorString());
}
