#include "core/formats/PictureFile.h"
#include "core/files/RegularFile.h"
#include "core/files/WholeFile.h"
#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QtEndian>
#include <algorithm>
#include <cstdlib>
#include <zlib.h>

namespace vortigan {

namespace {

// Pictures larger than this (in decoded memory, or as a file) are refused before anything is allocated,
// and so is any side longer than largestSide: nothing this program edits comes near either.
constexpr int pictureAllocationLimitMb = 256;
constexpr qint64 largestPictureBytes = qint64(pictureAllocationLimitMb) * 1024 * 1024;
constexpr qint64 largestSide = 16384;

// Why a picture is refused, or nothing when it is not.
using Refusal = std::optional<QString>;

// The bound as checkAnnouncedSize applies it.
QString tooLarge() {
    return QStringLiteral(
               "the picture has more than %1 pixels on a side or would take more than %2 MB once read")
        .arg(largestSide)
        .arg(pictureAllocationLimitMb);
}

// BMP layout (little-endian): BITMAPFILEHEADER (14 bytes), an info header of biSize bytes, for 16 and 32 bits
// with BI_BITFIELDS in a header shorter than 108 bytes three colour masks, then the colour table (bits 1 to
// 8), then the pixel rows, bottom row first unless the height is negative. Qt takes the info header as the
// 12-byte OS/2 one (16-bit width and height, no compression) unless biSize is 40, 64, 108 or 124, reads the
// pixels from bfOffBits or, when that points into the headers, straight after the colour table, and leaves
// whatever the file does not deliver unset. These checks follow the same reading. Every header field is
// widened to 64 bits and the sides are bounded before they are multiplied, so no header overflows them.
constexpr int bmpFileHeaderSize = 14;
constexpr int bmpCoreHeaderSize = 12; // the smallest info header, OS/2's
constexpr quint32 biRgb = 0;
constexpr quint32 biRle8 = 1;
constexpr quint32 biRle4 = 2;
constexpr quint32 biBitfields = 3;

struct BmpHeader {
    qint64 pixelOffset = 0;
    qint64 infoSize = 0;
    bool windowsHeader = false; // otherwise the OS/2 one, with 16-bit sides
    qint64 width = 0;
    qint64 height = 0; // negative: top row first
    qint64 bitCount = 0;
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

// False when data is no BMP or its header is cut short (which checkBmpData refuses before Qt sees it).
bool readBmpHeader(const QByteArray& data, BmpHeader& header) {
    if (data.size() < bmpFileHeaderSize + bmpCoreHeaderSize || !data.startsWith("BM"))
        return false;
    header.pixelOffset = le32(data, 10);
    header.infoSize = le32(data, 14);
    header.windowsHeader =
        header.infoSize == 40 || header.infoSize == 64 || header.infoSize == 108 || header.infoSize == 124;
    if (header.windowsHeader) {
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

qint64 bmpRowBytes(const BmpHeader& header) {
    return (header.width * header.bitCount + 31) / 32 * 4;
}

// Uncompressed rows must all be in the file: Qt's reader would leave the missing ones unset. The sides are
// at most largestSide here, so rowBytes * height stays far below 2^63.
Refusal checkBmpRowsComplete(const QByteArray& data, const BmpHeader& header) {
    const qint64 rowBytes = bmpRowBytes(header);
    if (data.size() < header.pixelStart + rowBytes * std::llabs(header.height))
        return QStringLiteral("the pixel data is shorter than its header says");
    return std::nullopt;
}

// Walks an RLE4 or RLE8 stream (pairs of bytes: a run of count pixels of one value, or 0 and an escape:
// 0 end of row, 1 end of picture, 2 a jump by dx, dy, 3..255 that many literal pixels, padded to an even
// byte count). Qt's reader clips runs that leave the row or the picture and leaves every pixel the stream
// does not set unset, so the stream must set every pixel, each row from left to right, and stay inside.
Refusal checkBmpRleComplete(const QByteArray& data, const BmpHeader& header) {
    if (header.height < 0)
        return QStringLiteral("a run-length coded picture cannot be stored top row first");
    const QString endsEarly = QStringLiteral("the run-length data ends before the picture is complete");
    const QString runTooLong = QStringLiteral("a run goes beyond the end of its row");
    const auto* bytes = reinterpret_cast<const quint8*>(data.constData());
    const qint64 size = data.size();
    const qint64 width = header.width, height = header.height;
    qint64 at = header.pixelStart, x = 0, y = 0; // y counts rows from the bottom, as the stream does
    while (y < height) {
        if (at + 2 > size) {
            if (y == height - 1 && x == width)
                return std::nullopt; // the last row is complete; the end marker is missing, nothing else
            return endsEarly;
        }
        const int count = bytes[at], escape = bytes[at + 1];
        at += 2;
        if (count > 0) {
            if (x + count > width)
                return runTooLong;
            x += count;
        } else if (escape == 0) {
            if (x < width)
                return QStringLiteral("a row ends before all its pixels are set");
            x = 0;
            ++y;
        } else if (escape == 1) {
            if (y == height - 1 && x == width)
                return std::nullopt;
            return QStringLiteral("the picture ends before all its pixels are set");
        } else if (escape == 2) {
            if (at + 2 > size)
                return endsEarly;
            if (bytes[at] != 0 || bytes[at + 1] != 0)
                return QStringLiteral("a jump leaves pixels unset");
            at += 2;
        } else {
            qint64 literalBytes = header.bitCount == 8 ? escape : (escape + 1) / 2;
            literalBytes += literalBytes & 1;
            if (x + escape > width)
                return runTooLong;
            if (at + literalBytes > size)
                return endsEarly;
            x += escape;
            at += literalBytes;
        }
    }
    return std::nullopt;
}

// For a BMP file, refuses what Qt's reader would only half read, and sides too long to hold.
Refusal checkBmpData(const QByteArray& data) {
    // Qt's reader takes a file that ends inside its headers, or whose pixels would start beyond its end,
    // and leaves the pixels unset: what shows is whatever that memory held. (An info header claiming fewer
    // than 12 bytes is read as the 12-byte one.)
    if (data.startsWith("BM")) {
        const qint64 infoSize =
            std::max<qint64>(data.size() >= bmpFileHeaderSize + 4 ? le32(data, 14) : 0, bmpCoreHeaderSize);
        if (bmpFileHeaderSize + infoSize > data.size())
            return QStringLiteral("the file ends inside its header");
        if (le32(data, 10) > quint64(data.size()))
            return QStringLiteral("its pixels would start beyond the end of the file");
    }
    BmpHeader header;
    if (!readBmpHeader(data, header) || header.width <= 0 || header.height == 0)
        return std::nullopt; // not a BMP, or one that Qt refuses itself
    if (header.width > largestSide || std::llabs(header.height) > largestSide)
        return tooLarge();
    if ((header.compression == biRle8 && header.bitCount == 8) ||
        (header.compression == biRle4 && header.bitCount == 4))
        return checkBmpRleComplete(data, header);
    if (header.compression == biRgb || header.compression == biBitfields)
        return checkBmpRowsComplete(data, header);
    return std::nullopt;
}

// Qt keeps indices beyond a short palette and draws them in a made-up colour; such a file is damaged.
Refusal checkPaletteIndices(const QImage& image) {
    const QString beyond = QStringLiteral("a pixel refers to a colour beyond the palette");
    const int colours = image.colorCount();
    if (image.format() == QImage::Format_Mono && colours < 2) {
        for (int y = 0; y < image.height(); ++y) {
            const uchar* row = image.constScanLine(y);
            for (int x = 0; x < image.width(); ++x)
                if (row[x / 8] & (0x80 >> (x % 8)))
                    return beyond;
        }
        return std::nullopt;
    }
    if (image.format() != QImage::Format_Indexed8 || colours >= 256)
        return std::nullopt;
    for (int y = 0; y < image.height(); ++y) {
        const uchar* row = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x)
            if (row[x] >= colours)
                return beyond;
    }
    return std::nullopt;
}

// The size a reader announces, checked before it decodes (four bytes a pixel, the most it will take).
Refusal checkAnnouncedSize(const QSize& size, QImage::Format format) {
    if (!size.isValid())
        return std::nullopt; // the reader cannot tell; its allocation limit still holds
    // The memory the picture takes once read, as the reader counts it for its allocation limit (rows padded
    // to 32 bits): refused here first, with the program's own words.
    const int bits = format == QImage::Format_Invalid ? 32 : QImage::toPixelFormat(format).bitsPerPixel();
    const qint64 bytesPerLine = ((qint64(size.width()) * bits + 31) >> 5) << 2;
    if (size.width() > largestSide || size.height() > largestSide ||
        bytesPerLine * size.height() > largestPictureBytes)
        return tooLarge();
    return std::nullopt;
}

// How many rows from the top hold the first pixelCount pixels (at least one) of a picture of these sides.
qint64 rowsHolding(qint64 pixelCount, qint64 width, qint64 height) {
    if (width <= 0)
        return height;
    return std::min(height, (std::max<qint64>(pixelCount, 1) + width - 1) / width);
}

// Cuts an uncompressed BMP (checked complete by checkBmpData) down to the rows that hold its first
// pixelCount pixels: the same headers with the height changed, and those rows, which are the last ones in
// the file when it is stored bottom row first. Anything else is left to be read whole.
void cutBmpToTopRows(QByteArray& data, qint64 pixelCount) {
    BmpHeader header;
    if (!readBmpHeader(data, header) || header.width <= 0 || header.height == 0 ||
        (header.compression != biRgb && header.compression != biBitfields))
        return;
    const qint64 bitCounts[] = {1, 4, 8, 16, 24, 32};
    if (std::find(std::begin(bitCounts), std::end(bitCounts), header.bitCount) == std::end(bitCounts))
        return;
    // Pixels that start inside the header (a short OS/2 one) would take the new height: read whole.
    if (header.pixelStart < bmpFileHeaderSize + (header.windowsHeader ? 40 : 12))
        return;
    const qint64 height = std::llabs(header.height);
    const qint64 rows = rowsHolding(pixelCount, header.width, height);
    if (rows == height)
        return;
    const qint64 rowBytes = bmpRowBytes(header);
    const qint64 firstRowInFile = header.height > 0 ? height - rows : 0;
    QByteArray cut = data.left(header.pixelStart);
    cut += data.mid(header.pixelStart + firstRowInFile * rowBytes, rows * rowBytes);
    const qint64 storedHeight = header.height > 0 ? rows : -rows;
    if (header.windowsHeader) {
        qToLittleEndian<qint32>(qint32(storedHeight), cut.data() + 22);
        qToLittleEndian<quint32>(quint32(rows * rowBytes), cut.data() + 34); // biSizeImage
    } else {
        qToLittleEndian<qint16>(qint16(storedHeight), cut.data() + 20);
    }
    qToLittleEndian<quint32>(quint32(cut.size()), cut.data() + 2); // bfSize
    data = cut;
}

// PNG layout (big-endian): an 8-byte signature, then chunks of a 4-byte length, a 4-byte type, the data and
// a CRC-32 of type and data. IHDR comes first (width, height, bit depth, colour type, compression, filter,
// interlace); the pixel rows, each a filter-type byte and the row's bytes, make one zlib stream split over
// consecutive IDAT chunks. Without interlacing the top rows are the start of that stream, so a picture of
// just those rows is the chunks before the first IDAT, with the height changed, and the start of the stream.
const QByteArray pngSignature("\x89PNG\r\n\x1a\n", 8);

quint32 be32(const QByteArray& data, qint64 at) {
    return qFromBigEndian<quint32>(data.constData() + at);
}

struct PngChunk {
    qint64 at = 0; // where its length field starts
    qint64 length = 0;
    QByteArray type;
    qint64 end() const { return at + 12 + length; }
};

// The chunk at at; false when the file ends inside it (with the type known when the file holds it).
bool pngChunkAt(const QByteArray& data, qint64 at, PngChunk& chunk) {
    chunk = PngChunk();
    if (at + 8 > data.size())
        return false;
    chunk.at = at;
    chunk.length = be32(data, at);
    chunk.type = data.mid(at + 4, 4);
    return chunk.end() <= data.size();
}

bool pngChecksumMatches(const QByteArray& data, const PngChunk& chunk) {
    const uLong crc =
        crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(data.constData() + chunk.at + 4),
              uInt(chunk.length + 4));
    return crc == be32(data, chunk.at + 8 + chunk.length);
}

QByteArray pngChunk(const char* type, const QByteArray& body) {
    QByteArray chunk(8, Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(body.size()), chunk.data());
    chunk.replace(4, 4, type, 4);
    chunk += body;
    const uLong crc = crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(chunk.constData() + 4),
                            uInt(chunk.size() - 4));
    chunk.resize(chunk.size() + 4);
    qToBigEndian<quint32>(quint32(crc), chunk.data() + chunk.size() - 4);
    return chunk;
}

// The inflate state of a zlib stream, ended whichever way the reading ends.
class Inflater {
  public:
    Inflater() { ok_ = inflateInit(&stream_) == Z_OK; }
    ~Inflater() {
        if (ok_)
            inflateEnd(&stream_);
    }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;
    bool ok() const { return ok_; }
    z_stream& stream() { return stream_; }

  private:
    z_stream stream_{};
    bool ok_ = false;
};

// The header of a non-interlaced PNG of a kind libpng reads: its sides and the bytes of one row of pixel
// data (with its filter byte). Nothing for files of another kind, interlaced or odd ones.
struct PngRows {
    qint64 width = 0;
    qint64 height = 0;
    qint64 rowBytes = 0;
    qint64 headerEnd = 0;
};

// The rows of data's PNG, or a refusal when its header's checksum does not match; nothing when it is no
// PNG this reads.
std::optional<PngRows> pngRows(const QByteArray& data, Refusal& refusal) {
    PngChunk header;
    if (!data.startsWith(pngSignature) || !pngChunkAt(data, 8, header) || header.type != "IHDR" ||
        header.length != 13)
        return std::nullopt;
    if (!pngChecksumMatches(data, header)) {
        refusal = QStringLiteral("the header is damaged");
        return std::nullopt;
    }
    const qint64 width = be32(data, 16), height = be32(data, 20);
    const int bitDepth = quint8(data[24]), colourType = quint8(data[25]), interlace = quint8(data[28]);
    const int channels = colourType == 0 || colourType == 3 ? 1
                         : colourType == 2                  ? 3
                         : colourType == 4                  ? 2
                         : colourType == 6                  ? 4
                                                            : 0;
    if (channels == 0 || bitDepth < 1 || bitDepth > 16 || interlace != 0 || width < 1 ||
        width > largestSide || height < 1)
        return std::nullopt;
    return PngRows{width, height, 1 + (width * bitDepth * channels + 7) / 8, header.end()};
}

// Decompresses the first rows of a PNG's pixel data into pixels (rows x rowBytes), or, without pixels,
// through a small buffer that keeps nothing, as a check. Whatever libpng would refuse in that part (with a
// complaint of its own on standard error) is refused here: a checksum that does not match, a damaged stream,
// too little data. firstData receives where the first IDAT chunk starts.
Refusal inflatePngRows(const QByteArray& data, const PngRows& png, qint64 rows, QByteArray* pixels,
                       qint64& firstData) {
    Inflater inflater;
    if (!inflater.ok())
        return QStringLiteral("not enough memory to read the picture");
    z_stream& stream = inflater.stream();
    QByteArray scratch(pixels ? 0 : 64 * 1024, Qt::Uninitialized);
    qint64 wanted = rows * png.rowBytes; // still to come, beyond what the output buffer takes now
    auto nextOutput = [&] {
        QByteArray& into = pixels ? *pixels : scratch;
        const qint64 size = pixels ? wanted : std::min<qint64>(wanted, scratch.size());
        stream.next_out = reinterpret_cast<Bytef*>(into.data());
        stream.avail_out = uInt(size);
        wanted -= size;
    };
    nextOutput();
    const QString shortData = QStringLiteral("the pixel data is shorter than its header says");
    firstData = -1;
    PngChunk chunk;
    for (qint64 at = png.headerEnd; stream.avail_out > 0 || wanted > 0; at = chunk.end()) {
        if (!pngChunkAt(data, at, chunk)) {
            if (firstData < 0 && chunk.type != "IDAT" && pixels)
                return std::nullopt; // cut before the pixels: Qt refuses it without decoding anything
            return shortData;
        }
        if (!std::all_of(chunk.type.begin(), chunk.type.end(),
                         [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }))
            return QStringLiteral("the file is damaged: a chunk's type is not valid");
        if (chunk.type != "IDAT") {
            if (firstData >= 0)
                return shortData;
            continue;
        }
        if (firstData < 0)
            firstData = at;
        if (!pngChecksumMatches(data, chunk))
            return QStringLiteral("the pixel data is damaged");
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()) + at + 8);
        stream.avail_in = uInt(chunk.length);
        for (;;) {
            const int result = inflate(&stream, Z_NO_FLUSH);
            if (result == Z_STREAM_END && (stream.avail_out > 0 || wanted > 0))
                return shortData;
            if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR)
                return QStringLiteral("the pixel data is damaged");
            if (stream.avail_out > 0 || wanted == 0)
                break; // this chunk is used up, or all rows are there
            nextOutput();
        }
    }
    return std::nullopt;
}

// A whole PNG's pixel data checked before Qt decodes it (see inflatePngRows).
Refusal checkPngPixelData(const QByteArray& data) {
    Refusal refusal;
    const std::optional<PngRows> png = pngRows(data, refusal);
    if (!png)
        return refusal;
    qint64 firstData = -1;
    return inflatePngRows(data, *png, png->height, nullptr, firstData);
}

// Cuts a non-interlaced PNG down to the rows that hold its first pixelCount pixels, decompressing only the
// start of its pixel data (checked as inflatePngRows checks it). Files of another kind, interlaced or odd
// ones are left to be read whole, within the usual limits.
Refusal cutPngToTopRows(QByteArray& data, qint64 pixelCount) {
    Refusal refusal;
    const std::optional<PngRows> png = pngRows(data, refusal);
    if (!png)
        return refusal;
    const qint64 rows = rowsHolding(pixelCount, png->width, png->height);
    if (rows == png->height)
        return std::nullopt;
    QByteArray pixels(rows * png->rowBytes, Qt::Uninitialized);
    qint64 firstData = -1;
    if (const Refusal damaged = inflatePngRows(data, *png, rows, &pixels, firstData))
        return damaged;
    if (firstData < 0)
        return std::nullopt;

    QByteArray compressed(qsizetype(compressBound(uLong(pixels.size()))), Qt::Uninitialized);
    uLongf compressedSize = uLongf(compressed.size());
    if (compress2(reinterpret_cast<Bytef*>(compressed.data()), &compressedSize,
                  reinterpret_cast<const Bytef*>(pixels.constData()), uLong(pixels.size()),
                  Z_BEST_SPEED) != Z_OK)
        return QStringLiteral("not enough memory to read the picture");
    compressed.truncate(qsizetype(compressedSize));
    QByteArray headerData = data.mid(16, 13);
    qToBigEndian<quint32>(quint32(rows), headerData.data() + 4);
    data = pngSignature + pngChunk("IHDR", headerData) +
           data.mid(png->headerEnd, firstData - png->headerEnd) + pngChunk("IDAT", compressed) +
           pngChunk("IEND", QByteArray());
    return std::nullopt;
}

// libpng only warns about a pixel whose index lies beyond the PNG's own palette (PLTE), and Qt then sets it
// to 0, so the damage no longer shows once decoded. Before Qt reads the file its palette is padded (black) to
// every index its bit depth can hold, and after decoding the picture's colour table is cut back to the
// file's own (restorePngPalette), so that checkPaletteIndices refuses such a pixel as it does in a BMP.
// Returns the file's own number of palette entries when it padded them; a PLTE chunk whose checksum does not
// match is left for libpng to refuse.
std::optional<int> padPngPalette(QByteArray& data) {
    PngChunk header;
    if (!data.startsWith(pngSignature) || !pngChunkAt(data, 8, header) || header.type != "IHDR" ||
        header.length != 13)
        return std::nullopt;
    const int bitDepth = quint8(data[24]), colourType = quint8(data[25]);
    if (colourType != 3 || (bitDepth != 1 && bitDepth != 2 && bitDepth != 4 && bitDepth != 8))
        return std::nullopt;
    PngChunk chunk;
    for (qint64 at = header.end(); pngChunkAt(data, at, chunk) && chunk.type != "IDAT"; at = chunk.end()) {
        if (chunk.type != "PLTE")
            continue;
        const int entries = int(chunk.length / 3);
        const int indices = 1 << bitDepth;
        if (chunk.length % 3 != 0 || entries < 1 || entries >= indices || !pngChecksumMatches(data, chunk))
            return std::nullopt;
        QByteArray body = data.mid(chunk.at + 8, chunk.length);
        body.append(QByteArray(3 * (indices - entries), '\0'));
        data.replace(chunk.at, chunk.end() - chunk.at, pngChunk("PLTE", body));
        return entries;
    }
    return std::nullopt;
}

void restorePngPalette(QImage& image, std::optional<int> entries) {
    if (entries && (image.format() == QImage::Format_Indexed8 || image.format() == QImage::Format_Mono) &&
        image.colorCount() > *entries)
        image.setColorCount(*entries);
}

// The reader's own messages (a picture over its allocation limit, libpng's warnings and errors) would stand
// on standard error beside the program's message about the same picture, in the toolkit's words: every
// refusal is said by the program itself. Other messages go to the handler that was there before.
QtMessageHandler handlerBeforeOurs = nullptr;

void dropImageReaderMessages(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    const bool fromReader = (context.category && qstrcmp(context.category, "qt.gui.imageio") == 0) ||
                            text.startsWith(QLatin1String("libpng "));
    if (fromReader && type != QtCriticalMsg && type != QtFatalMsg)
        return;
    if (handlerBeforeOurs)
        handlerBeforeOurs(type, context, text);
}

// The reader's allocation limit holds for the whole process; a lower one set elsewhere is kept.
void limitAllocations() {
    static const bool muted = [] {
        handlerBeforeOurs = qInstallMessageHandler(dropImageReaderMessages);
        return true;
    }();
    Q_UNUSED(muted);
    const int current = QImageReader::allocationLimit();
    if (current <= 0 || current > pictureAllocationLimitMb)
        QImageReader::setAllocationLimit(pictureAllocationLimitMb);
}

// Only formats that keep every pixel's colour exactly are read: a picture's colours become palette indices,
// and a lossy format changes them all a little. Qt names the format it found in the content.
Refusal checkLosslessFormat(const QByteArray& format) {
    static const char* const lossless[] = {"bmp", "png", "gif", "ico", "cur",
                                           "pbm", "pgm", "ppm", "xbm", "xpm"};
    for (const char* name : lossless)
        if (format == name)
            return std::nullopt;
    if (format == "jpeg" || format == "jpg")
        return QStringLiteral("it is a JPEG picture, which cannot keep exact colours; save it as PNG or BMP");
    if (format == "webp")
        return QStringLiteral(
            "it is a WebP picture, which need not keep exact colours; save it as PNG or BMP");
    if (format.isEmpty())
        return std::nullopt; // no format recognised: the reader says so itself
    return QStringLiteral("%1 pictures are not read; save it as PNG or BMP")
        .arg(QString::fromLatin1(format).toUpper());
}

// What a read asks beyond readPicture's checks.
struct PictureRequest {
    std::optional<qint64> firstPixels; // readPictureFirstPixels
    qint64 maxFileBytes = largestPictureBytes;
    std::optional<QSize> size; // readPictureOfSize: the size required, and where another one goes
    QSize* otherSize = nullptr;
};

std::optional<QImage> decodePicture(const QString& fileName, const PictureRequest& request, QString* error) {
    const std::optional<qint64> firstPixels = request.firstPixels;
    auto refuse = [&](const QString& reason) -> std::optional<QImage> {
        if (error)
            *error = QStringLiteral("%1 is not a valid picture: %2").arg(fileName, reason);
        return std::nullopt;
    };
    QString reason;
    std::optional<QByteArray> data =
        readRegularFile(fileName, QStringLiteral("the file"), request.maxFileBytes, nullptr, &reason);
    if (!data)
        return refuse(reason);
    if (const Refusal refusal = checkBmpData(*data))
        return refuse(*refusal);
    if (!firstPixels) {
        // A PNG is judged by its own header, then its pixel data checked, before libpng sees any of it.
        Refusal damaged;
        if (const std::optional<PngRows> png = pngRows(*data, damaged)) {
            const QSize size(int(png->width), int(std::min<qint64>(png->height, largestSide + 1)));
            if (request.size && size != *request.size) {
                if (request.otherSize)
                    *request.otherSize = size;
                return std::nullopt;
            }
            if (const Refusal refusal = checkAnnouncedSize(size, QImage::Format_Invalid))
                return refuse(*refusal);
            damaged = checkPngPixelData(*data);
        }
        if (damaged)
            return refuse(*damaged);
    }
    const std::optional<int> pngPaletteEntries = padPngPalette(*data);

    limitAllocations();
    QBuffer buffer;
    std::optional<QImageReader> reader;
    auto openReader = [&]() -> Refusal {
        reader.reset();
        buffer.close();
        buffer.setData(*data);
        if (!buffer.open(QIODevice::ReadOnly))
            return buffer.errorString();
        reader.emplace(&buffer);
        reader->setDecideFormatFromContent(true);
        return std::nullopt;
    };
    if (const Refusal refusal = openReader())
        return refuse(*refusal);
    if (const Refusal refusal = checkLosslessFormat(reader->format()))
        return refuse(*refusal);
    if (const Refusal refusal = checkAnnouncedSize(reader->size(), reader->imageFormat()))
        return refuse(*refusal);
    // A picture whose header announces another size than the one required is not decoded at all.
    if (request.size && reader->size().isValid() && reader->size() != *request.size) {
        if (request.otherSize)
            *request.otherSize = reader->size();
        return std::nullopt;
    }

    if (firstPixels) {
        cutBmpToTopRows(*data, *firstPixels);
        if (const Refusal refusal = cutPngToTopRows(*data, *firstPixels))
            return refuse(*refusal);
        if (const Refusal refusal = openReader()) // on what may now be a smaller file
            return refuse(*refusal);
        const QSize size = reader->size();
        if (size.isValid() && reader->supportsOption(QImageIOHandler::ClipRect)) {
            const qint64 rows = rowsHolding(*firstPixels, size.width(), size.height());
            if (rows < size.height())
                reader->setClipRect(QRect(0, 0, size.width(), int(rows)));
        }
    }
    QImage image = reader->read();
    if (image.isNull())
        return refuse(reader->errorString());
    restorePngPalette(image, pngPaletteEntries);
    if (const Refusal refusal = checkPaletteIndices(image))
        return refuse(*refusal);
    if (firstPixels) {
        const qint64 rows = rowsHolding(*firstPixels, image.width(), image.height());
        if (rows < image.height())
            image = image.copy(0, 0, image.width(), int(rows)); // a format read whole
    }
    return image;
}

} // namespace

std::optional<QImage> readPicture(const QString& fileName, QString* error) {
    return decodePicture(fileName, {}, error);
}

std::optional<QImage> readPictureOfSize(const QString& fileName, QSize size, QSize* otherSize,
                                        QString* error) {
    PictureRequest request;
    request.maxFileBytes = largestPictureFileFor(size);
    request.size = size;
    request.otherSize = otherSize;
    return decodePicture(fileName, request, error);
}

std::optional<QImage> readPictureFirstPixels(const QString& fileName, qint64 pixelCount, QString* error) {
    PictureRequest request;
    request.firstPixels = pixelCount;
    return decodePicture(fileName, request, error);
}

bool writeBmp(const QImage& picture, const QString& fileName, QString* error) {
    auto cannotCreate = [&](const QString& reason) {
        if (error)
            *error = QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, reason);
        return false;
    };
    if (picture.isNull())
        return cannotCreate(QStringLiteral("The picture is empty."));
    // Qt writes indexed pictures with 1, 4 or 8 bits a pixel and true-colour ones with 24.
    const bool trueColour =
        picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_BGR888;
    const QImage rows = trueColour ? picture : picture.convertToFormat(QImage::Format_RGB32);
    if (rows.isNull())
        return cannotCreate(QStringLiteral("Not enough memory for the picture."));
    // Encoded in memory first, so that the file is written in one piece whose every byte is checked.
    QByteArray encoded;
    QBuffer buffer(&encoded);
    if (!buffer.open(QIODevice::WriteOnly))
        return cannotCreate(buffer.errorString());
    QImageWriter writer(&buffer, "bmp");
    if (!writer.write(rows))
        return cannotCreate(writer.errorString());
    if (encoded.size() < bmpFileHeaderSize + 16 || le16(encoded, 28) != 24)
        return cannotCreate(QStringLiteral("The picture could not be stored with 24 bits a pixel."));
    QString reason;
    if (!writeWholeFile(fileName, encoded, &reason))
        return cannotCreate(reason);
    return true;
}

} // namespace vortigan
