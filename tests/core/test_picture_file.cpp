// Picture files: what Qt reads comes back as Qt reads it; damaged files that Qt would only half read,
// headers that claim more than can be held, and things that are not files at all are refused; BMPs are
// written with 24 bits a pixel and replace an old file only when complete.
#include "core/formats/PictureFile.h"
#include "support/TestFiles.h"
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QtEndian>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <string>

using namespace vortigan;

namespace {

QByteArray encoded(const QImage& picture, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(picture.save(&buffer, format));
    return bytes;
}

void putLe32(QByteArray& bytes, int at, quint32 value) {
    qToLittleEndian(value, bytes.data() + at);
}

int bmpBitCount(const QByteArray& file) {
    return qFromLittleEndian<quint16>(file.constData() + 28);
}

// Every pixel a different colour, so that a pixel from the wrong place shows.
QImage gradient(int width, int height) {
    QImage picture(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, qRgb(x * 5 % 256, y * 7 % 256, (x + y) * 3 % 256));
    return picture;
}

QImage solid(int width, int height) {
    QImage picture(width, height, QImage::Format_RGB888);
    picture.fill(qRgb(255, 0, 255));
    return picture;
}

// "" when the pictures have the same size and colours (alpha aside), else where they first differ.
std::string pictureDifference(const QImage& actual, const QImage& expected) {
    if (actual.size() != expected.size())
        return "sizes differ";
    const QImage a = actual.convertToFormat(QImage::Format_RGB32);
    const QImage e = expected.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != e.pixel(x, y))
                return "first difference at " + std::to_string(x) + "," + std::to_string(y);
    return "";
}

// An 8-bit run-length coded BMP of a grey palette, its pixel stream as given.
QByteArray rle8Bmp(int width, int height, const QByteArray& stream) {
    QByteArray file(54, '\0');
    file[0] = 'B';
    file[1] = 'M';
    for (int i = 0; i < 256; ++i)
        file.append(3, char(i)).append('\0');
    putLe32(file, 10, quint32(file.size()));
    file.append(stream);
    putLe32(file, 2, quint32(file.size()));
    putLe32(file, 14, 40);
    putLe32(file, 18, quint32(width));
    putLe32(file, 22, quint32(height));
    qToLittleEndian<quint16>(1, file.data() + 26);
    qToLittleEndian<quint16>(8, file.data() + 28);
    putLe32(file, 30, 1); // BI_RLE8
    putLe32(file, 34, quint32(stream.size()));
    return file;
}

// A 4 x 2 picture: the bottom row (first in the stream) all 1, the top row 2, 2, 3, 3.
const QByteArray completeRle = QByteArray("\x04\x01\x00\x00\x02\x02\x02\x03\x00\x01", 10);

quint32 crc32Of(const QByteArray& bytes) {
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A real PNG whose header claims width x height (with a correct checksum, so that readers believe it).
QByteArray pngClaiming(quint32 width, quint32 height) {
    QByteArray file = encoded(solid(4, 4), "PNG");
    qToBigEndian(width, file.data() + 16);
    qToBigEndian(height, file.data() + 20);
    qToBigEndian(crc32Of(file.mid(12, 17)), file.data() + 29);
    return file;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Reading

TEST(ReadPicture, ReadsEachFormatAsQtDoes) {
    QImage indexed = gradient(48, 48).convertToFormat(QImage::Format_Indexed8);
    QImage sixteen(48, 48, QImage::Format_Indexed8); // up to 16 colours: Qt writes 4 bits a pixel
    for (int i = 0; i < 16; ++i)
        sixteen.setColor(i, qRgb(i * 16, 255 - i * 16, i * 8));
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x)
            sixteen.setPixel(x, y, (x + y) % 16);
    ASSERT_EQ(bmpBitCount(encoded(sixteen, "BMP")), 4);
    const std::vector<std::pair<const char*, QByteArray>> files = {
        {"24-bit BMP", encoded(gradient(48, 48), "BMP")},
        {"8-bit BMP", encoded(indexed, "BMP")},
        {"4-bit BMP", encoded(sixteen, "BMP")},
        {"PNG", encoded(gradient(432, 240), "PNG")},
        {"run-length BMP", rle8Bmp(4, 2, completeRle)},
        {"run-length BMP without its end marker", rle8Bmp(4, 2, completeRle.chopped(2))}};
    TestFolder folder;
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        const QString path = folder.path("picture");
        writeFileBytes(path, bytes);
        QString error;
        const std::optional<QImage> picture = readPicture(path, &error);
        ASSERT_TRUE(picture) << error.toStdString();
        EXPECT_EQ(pictureDifference(*picture, QImage::fromData(bytes)), "");
    }
    const std::optional<QImage> rle = readPicture(folder.path("picture"));
    ASSERT_TRUE(rle);
    EXPECT_EQ(rle->pixel(0, 1), qRgb(1, 1, 1));
    EXPECT_EQ(rle->pixel(3, 0), qRgb(3, 3, 3));
}

namespace {

struct RefusedCase {
    const char* name;
    std::function<QByteArray()> file; // the bytes to read
    const char* reason;               // what the message says after "<file> is not a valid picture: "
};

void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.name;
}

} // namespace

class RefusedPictureTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedPictureTest, IsRefusedSayingWhy) {
    TestFolder folder;
    const QString path = folder.path("refused.bmp");
    writeFileBytes(path, GetParam().file());
    QString error;
    EXPECT_EQ(readPicture(path, &error), std::nullopt);
    const QString prefix = path + " is not a valid picture: ";
    EXPECT_TRUE(error.startsWith(prefix)) << error.toStdString();
    EXPECT_TRUE(error.mid(prefix.size()).contains(QString::fromUtf8(GetParam().reason)))
        << error.toStdString();
}

namespace {

const char* rowsMissing = "the pixel data is shorter than its header says";
const char* tooLarge =
    "the picture has more than 16384 pixels on a side or would take more than 256 MB once read";

QByteArray sprite() {
    return encoded(solid(48, 48), "BMP");
}

// 14-byte file header, 40-byte info header, no pixels: a header claiming far more than it holds.
QByteArray bmpHeaderOnly(qint32 width, qint32 height, quint16 bitCount) {
    QByteArray file(54, '\0');
    file[0] = 'B';
    file[1] = 'M';
    putLe32(file, 2, 54);
    putLe32(file, 10, 54);
    putLe32(file, 14, 40);
    putLe32(file, 18, quint32(width));
    putLe32(file, 22, quint32(height));
    qToLittleEndian<quint16>(1, file.data() + 26);
    qToLittleEndian<quint16>(bitCount, file.data() + 28);
    return file;
}

} // namespace

INSTANTIATE_TEST_SUITE_P(
    Files, RefusedPictureTest,
    ::testing::Values(
        RefusedCase{"EmptyFile", [] { return QByteArray(); }, ""},
        RefusedCase{"TextFile", [] { return QByteArray("not a picture at all\n"); }, ""},
        RefusedCase{"SpriteWithRowsMissing", [] { return sprite().chopped(200); }, rowsMissing},
        RefusedCase{"SheetWithRowsMissing", [] { return encoded(solid(432, 240), "BMP").chopped(5000); },
                    rowsMissing},
        // The pixel offset points into the headers, so Qt reads the rows from just after them; the file
        // ends 40 bytes before the last row does.
        RefusedCase{"PixelOffsetInsideTheHeaderAndRowsMissing",
                    [] {
                        QByteArray file = sprite().chopped(40);
                        putLe32(file, 10, 0);
                        return file;
                    },
                    rowsMissing},
        // Found by fuzzing: Qt's reader took these, with pixels it never set (a new picture each read).
        RefusedCase{"HeaderCutShort", [] { return sprite().left(30); }, "the file ends inside its header"},
        RefusedCase{"PixelsBeyondTheEndOfTheFile",
                    [] {
                        return QByteArray::fromHex(
                            "424d4200000000310000fe3711000000000000003e0008f80100010000"
                            "0000");
                    },
                    "its pixels would start beyond the end of the file"},
        RefusedCase{"PixelOffsetBeyondTheEndOfTheFile",
                    [] {
                        QByteArray file = sprite();
                        putLe32(file, 10, quint32(file.size() + 1));
                        return file;
                    },
                    "its pixels would start beyond the end of the file"},
        // A 1-bit picture whose palette has one colour while its pixels use two.
        RefusedCase{"PixelsBeyondAOneColourPalette",
                    [] {
                        QImage mono(48, 48, QImage::Format_Mono);
                        mono.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
                        mono.fill(0);
                        for (int y = 0; y < 48; ++y)
                            for (int x = y % 2; x < 48; x += 2)
                                mono.setPixel(x, y, 1);
                        QByteArray file = encoded(mono, "BMP");
                        EXPECT_EQ(bmpBitCount(file), 1);
                        putLe32(file, 46, 1); // colours used
                        return file;
                    },
                    "a pixel refers to a colour beyond the palette"},
        // An 8-bit picture with a table of 4 colours and a pixel of colour 200.
        RefusedCase{"PixelsBeyondAShortEightBitPalette",
                    [] {
                        QImage indexed(48, 48, QImage::Format_Indexed8);
                        indexed.setColorCount(256);
                        indexed.fill(1);
                        indexed.setPixel(47, 47, 200);
                        QByteArray file = encoded(indexed, "BMP");
                        EXPECT_EQ(bmpBitCount(file), 8);
                        putLe32(file, 46, 4);
                        return file;
                    },
                    "a pixel refers to a colour beyond the palette"},
        RefusedCase{"PngCutShort", [] { return encoded(solid(48, 48), "PNG").chopped(30); }, ""},
        RefusedCase{"RunLeavingItsRow", [] { return rle8Bmp(4, 2, QByteArray("\x05\x01\x00\x01", 4)); },
                    "a run goes beyond the end of its row"},
        RefusedCase{"RunLengthRowEndingEarly",
                    [] { return rle8Bmp(4, 2, QByteArray("\x03\x01\x00\x00\x04\x02\x00\x01", 8)); },
                    "a row ends before all its pixels are set"},
        RefusedCase{"RunLengthPictureEndingEarly",
                    [] { return rle8Bmp(4, 2, QByteArray("\x04\x01\x00\x01", 4)); },
                    "the picture ends before all its pixels are set"},
        RefusedCase{"RunLengthDataCutShort", [] { return rle8Bmp(4, 2, completeRle.left(6)); },
                    "the run-length data ends before the picture is complete"},
        RefusedCase{
            "RunLengthJump",
            [] { return rle8Bmp(4, 2, QByteArray("\x00\x02\x01\x00\x03\x01\x00\x00\x04\x02\x00\x01", 12)); },
            "a jump leaves pixels unset"},
        RefusedCase{"RunLengthTopRowFirst", [] { return rle8Bmp(4, -2, completeRle); },
                    "a run-length coded picture cannot be stored top row first"},
        // Row size times height overflows 64 bits unless the sides are bounded first.
        RefusedCase{"HeaderClaimingTheLargestSides", [] { return bmpHeaderOnly(0x7FFFFFFF, 0x7FFFFFFF, 32); },
                    tooLarge},
        RefusedCase{"HeaderClaimingTheLargestTopDownHeight",
                    [] { return bmpHeaderOnly(0x7FFFFFFF, qint32(0x80000000u), 32); }, tooLarge},
        RefusedCase{"HeaderClaimingOneSideTooLong", [] { return bmpHeaderOnly(16385, 1, 24); }, tooLarge},
        RefusedCase{"PngClaimingAHugePicture", [] { return pngClaiming(100000, 100000); }, tooLarge},
        RefusedCase{"PngClaimingOneSideTooLong", [] { return pngClaiming(20000, 1); }, tooLarge}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

// A picture that must have a given size (a sprite, a sheet) is judged by its header before it is decoded: a
// small file claiming a huge picture costs nothing, and a file larger than such a picture can need (a sparse
// file, say) is refused before it is read.
TEST(ReadPicture, PictureOfSizeIsJudgedBeforeItIsDecoded) {
    TestFolder folder;
    const QString path = folder.path(QStringLiteral("sheet.png"));
    const QSize sheet(432, 240);
    QSize other;
    QString error;
    writeFileBytes(path, pngClaiming(8000, 8000));
    EXPECT_EQ(readPictureOfSize(path, sheet, &other, &error), std::nullopt);
    EXPECT_EQ(other, QSize(8000, 8000)); // the picture's data (4 x 4 pixels) would not decode at this size
    EXPECT_EQ(error, QString());

    QFile sparse(path);
    ASSERT_TRUE(sparse.open(QIODevice::ReadWrite));
    ASSERT_TRUE(sparse.resize(largestPictureFileFor(sheet) + 1));
    sparse.close();
    other = QSize();
    EXPECT_EQ(readPictureOfSize(path, sheet, &other, &error), std::nullopt);
    EXPECT_FALSE(other.isValid());
    EXPECT_TRUE(error.contains(QStringLiteral("larger than %1 bytes").arg(largestPictureFileFor(sheet))))
        << error.toStdString();

    writeFileBytes(path, encoded(solid(432, 240), "PNG"));
    const std::optional<QImage> read = readPictureOfSize(path, sheet, &other, &error);
    ASSERT_TRUE(read.has_value()) << error.toStdString();
    EXPECT_EQ(read->size(), sheet);
}

// An indexed PNG whose pixel refers to an entry beyond the PNG's own palette is damaged (libpng only warns,
// and Qt would take the pixel as colour 0): refused as in a BMP, as sprite, sheet and palette picture. The
// same picture whose pixels stay within its palette reads with that palette, no longer.
TEST(ReadPicture, PngPixelBeyondItsOwnPaletteIsRefused) {
    TestFolder folder;
    const QString path = folder.path(QStringLiteral("short-palette.png"));
    for (const int index : {3, 200}) {
        SCOPED_TRACE(index);
        QImage indexed(48, 48, QImage::Format_Indexed8);
        indexed.setColorTable({qRgb(0, 0, 0), qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)});
        indexed.fill(1);
        indexed.scanLine(0)[2] = uchar(index); // among the first 16 pixels, which a palette picture reads
        writeFileBytes(path, encoded(indexed, "PNG"));
        for (const bool firstPixels : {false, true}) {
            QString error;
            const std::optional<QImage> read =
                firstPixels ? readPictureFirstPixels(path, 16, &error) : readPicture(path, &error);
            if (index < 4) {
                ASSERT_TRUE(read) << error.toStdString();
                EXPECT_EQ(read->colorCount(), 4);
                EXPECT_EQ(read->pixelIndex(2, 0), index);
            } else {
                EXPECT_EQ(read, std::nullopt);
                EXPECT_EQ(error,
                          path + " is not a valid picture: a pixel refers to a colour beyond the palette");
            }
        }
    }
}

// A FIFO without a writer would block an ordinary open for ever, and /dev/zero never ends: both are refused
// at once, as are a folder and a missing file.
TEST(ReadPicture, RefusesAnythingButARegularFile) {
    TestFolder folder;
    QStringList refused{linkToDevice(folder.path("zero.bmp")), folder.path(".")};
    if (const QString fifo = folder.path("fifo.bmp"); makeFifo(fifo))
        refused << fifo;
    for (const QString& path : std::as_const(refused)) {
        SCOPED_TRACE(path.toStdString());
        QString error;
        EXPECT_EQ(readPicture(path, &error), std::nullopt);
        EXPECT_TRUE(error.startsWith(path + " is not a valid picture: ") &&
                    error.contains("not a regular file"))
            << error.toStdString();
    }
    const QString missing = folder.path("missing.bmp");
    QString error;
    EXPECT_EQ(readPicture(missing, &error), std::nullopt);
    EXPECT_EQ(error, missing + " is not a valid picture: Cannot open the file: No such file or directory");
}

// Files that Qt reads without an error but only in part: pixels it leaves unset (rows or runs missing,
// run-length jumps, runs leaving their row, a top-down run-length picture, rows read from the wrong place
// behind a short OS/2 palette) or indices beyond the palette.
TEST(ReadPicture, BmpSuiteFilesReadAsQtReadsThemOrAreRefused) {
    const QString suite = QStringLiteral(TEST_PICTURES_DIR "/bmpsuite/");
    if (!QDir(suite).exists())
        GTEST_SKIP() << "the BMP suite is not at " << suite.toStdString();
    const QStringList halfReadByQt = {
        "b/shortfile.bmp",  "b/badrle.bmp",      "b/badrlebis.bmp",    "b/badrleter.bmp",  "b/badrle4.bmp",
        "b/badrle4bis.bmp", "b/badrle4ter.bmp",  "b/pal8badindex.bmp", "b/rletopdown.bmp", "q/pal4rlecut.bmp",
        "q/pal8rlecut.bmp", "q/pal4rletrns.bmp", "q/pal8rletrns.bmp",  "q/pal8os2sp.bmp"};
    int files = 0;
    for (const char* kind : {"g", "q", "b"}) {
        for (const QString& name : QDir(suite + kind).entryList({"*.bmp"}, QDir::Files, QDir::Name)) {
            const QString file = QString::fromLatin1(kind) + '/' + name;
            SCOPED_TRACE(file.toStdString());
            ++files;
            QString error;
            const std::optional<QImage> picture = readPicture(suite + file, &error);
            const QImage qt(suite + file); // after readPicture, under the same allocation limit
            if (qt.isNull() || halfReadByQt.contains(file)) {
                EXPECT_EQ(picture, std::nullopt);
                EXPECT_TRUE(error.startsWith(suite + file + " is not a valid picture: "))
                    << error.toStdString();
            } else {
                ASSERT_TRUE(picture) << error.toStdString();
                EXPECT_EQ(picture->convertToFormat(QImage::Format_ARGB32),
                          qt.convertToFormat(QImage::Format_ARGB32));
            }
        }
    }
    EXPECT_GT(files, 80);
    for (const QString& name : halfReadByQt)
        EXPECT_TRUE(fileExists(suite + name)) << name.toStdString();
}

// ---------------------------------------------------------------------------------------------------------
// Reading only the first pixels

namespace {

// readPicture's picture cut to the rows that hold its first pixelCount pixels.
QImage topRowsOf(const QImage& picture, qint64 pixelCount) {
    const int rows =
        int(std::min<qint64>(picture.height(), (pixelCount + picture.width() - 1) / picture.width()));
    return picture.copy(0, 0, picture.width(), rows);
}

// A top-down copy of a bottom-up BMP without compression: the rows in the other order, the height negated.
QByteArray topDown(const QByteArray& bmp) {
    const qint32 width = qFromLittleEndian<qint32>(bmp.constData() + 18);
    const qint32 height = qFromLittleEndian<qint32>(bmp.constData() + 22);
    const quint32 offset = qFromLittleEndian<quint32>(bmp.constData() + 10);
    const int rowBytes = (width * bmpBitCount(bmp) + 31) / 32 * 4;
    QByteArray file = bmp.left(offset);
    for (int row = height - 1; row >= 0; --row)
        file += bmp.mid(offset + row * rowBytes, rowBytes);
    putLe32(file, 22, quint32(-height));
    return file;
}

// A 2 x 20 1-bit BMP whose info header claims to be 0 bytes long: Qt reads it as the 12-byte OS/2 one, and
// with the pixel offset 0 the rows start right after the colour table, inside those 12 bytes.
QByteArray headerClaimingNoSize() {
    QByteArray file(26, '\0');
    file[0] = 'B';
    file[1] = 'M';
    qToLittleEndian<qint16>(2, file.data() + 18);
    qToLittleEndian<qint16>(20, file.data() + 20);
    qToLittleEndian<quint16>(1, file.data() + 22);
    qToLittleEndian<quint16>(1, file.data() + 24);
    file += QByteArray("\x00\x00\x00\xff\xff\xff", 6);
    for (int i = 0; i < 20 * 4; ++i)
        file += char(i * 37);
    return file;
}

// The PNG chunk of the given type, from its length field to its checksum.
std::pair<int, int> pngChunkSpan(const QByteArray& png, const char* type) {
    const int at = png.indexOf(type) - 4;
    return {at, 12 + int(qFromBigEndian<quint32>(png.constData() + at))};
}

// While it lives, the reader's allocation limit is set lower: a picture decoded whole would be refused.
class LowAllocationLimit {
  public:
    explicit LowAllocationLimit(int megabytes) : saved_(QImageReader::allocationLimit()) {
        QImageReader::setAllocationLimit(megabytes);
    }
    ~LowAllocationLimit() { QImageReader::setAllocationLimit(saved_); }
    LowAllocationLimit(const LowAllocationLimit&) = delete;
    LowAllocationLimit& operator=(const LowAllocationLimit&) = delete;

  private:
    int saved_;
};

} // namespace

// Whatever route a format takes (a cut BMP or PNG, the reader's clip rectangle, a whole read), the rows
// come back as readPicture reads them, for counts that need one row, several, or the whole picture.
TEST(ReadPictureFirstPixels, GivesTheTopRowsAsReadPictureReadsThem) {
    QImage mono(37, 9, QImage::Format_Mono);
    mono.setColorTable({qRgb(10, 20, 30), qRgb(200, 100, 0)});
    for (int y = 0; y < mono.height(); ++y)
        for (int x = 0; x < mono.width(); ++x)
            mono.setPixel(x, y, (x * y + x / 3) % 2);
    const QImage indexed = gradient(21, 13).convertToFormat(QImage::Format_Indexed8);
    QImage sixteen(9, 7, QImage::Format_Indexed8); // up to 16 colours: Qt writes 4 bits a pixel
    for (int i = 0; i < 16; ++i)
        sixteen.setColor(i, qRgb(i * 16, 255 - i * 16, i * 8));
    for (int y = 0; y < sixteen.height(); ++y)
        for (int x = 0; x < sixteen.width(); ++x)
            sixteen.setPixel(x, y, (x + 2 * y) % 16);
    QImage alpha = gradient(7, 5).convertToFormat(QImage::Format_ARGB32);
    alpha.setPixel(3, 0, qRgba(1, 2, 3, 4));
    const std::vector<std::pair<const char*, QByteArray>> files = {
        {"1-bit BMP", encoded(mono, "BMP")},
        {"4-bit BMP", encoded(sixteen, "BMP")},
        {"8-bit BMP", encoded(indexed, "BMP")},
        {"24-bit BMP", encoded(gradient(5, 11), "BMP")},
        {"24-bit BMP stored top row first", topDown(encoded(gradient(5, 11), "BMP"))},
        {"32-bit BMP", encoded(alpha, "BMP")},
        {"run-length BMP", rle8Bmp(4, 2, completeRle)},
        {"BMP whose rows start inside its header", headerClaimingNoSize()},
        {"1-bit PNG", encoded(mono, "PNG")},
        {"8-bit PNG", encoded(indexed, "PNG")},
        {"24-bit PNG", encoded(gradient(13, 20), "PNG")},
        {"PNG with alpha", encoded(alpha, "PNG")},
        {"64-bit PNG", encoded(gradient(6, 8).convertToFormat(QImage::Format_RGBA64), "PNG")},
        {"XPM", encoded(gradient(40, 40), "XPM")},
        {"PPM", encoded(gradient(3, 30), "PPM")},
    };
    TestFolder folder;
    for (const auto& [name, bytes] : files) {
        const QString path = folder.path("picture");
        writeFileBytes(path, bytes);
        const std::optional<QImage> whole = readPicture(path);
        ASSERT_TRUE(whole) << name;
        for (const qint64 pixelCount : {qint64(1), qint64(16), qint64(whole->width()) + 1, qint64(1) << 40}) {
            SCOPED_TRACE(std::string(name) + ", " + std::to_string(pixelCount) + " pixels");
            QString error;
            const std::optional<QImage> top = readPictureFirstPixels(path, pixelCount, &error);
            ASSERT_TRUE(top) << error.toStdString();
            EXPECT_EQ(pictureDifference(*top, topRowsOf(*whole, pixelCount)), "");
            EXPECT_EQ(top->hasAlphaChannel(), whole->hasAlphaChannel());
        }
    }
}

// A few kilobytes of PNG, or a BMP, can describe a picture of hundreds of megabytes: the first pixels come
// from its first rows alone, with the allocation limit set so low that decoding the whole would fail.
TEST(ReadPictureFirstPixels, DecodesOnlyTheRowsItNeeds) {
    QImage huge(8000, 8000, QImage::Format_Mono);
    huge.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    huge.fill(0);
    for (int x = 0; x < 16; x += 3)
        huge.setPixel(x, 0, 1);
    const QImage expected = huge.copy(0, 0, 8000, 1);
    TestFolder folder;
    for (const char* format : {"PNG", "BMP"}) {
        SCOPED_TRACE(format);
        const QString path = folder.path(QStringLiteral("huge.") + format);
        writeFileBytes(path, encoded(huge, format));
        LowAllocationLimit limit(16);
        EXPECT_EQ(readPicture(path), std::nullopt);
        QString error;
        const std::optional<QImage> top = readPictureFirstPixels(path, 16, &error);
        ASSERT_TRUE(top) << error.toStdString();
        EXPECT_EQ(pictureDifference(*top, expected), "");
        EXPECT_EQ(QImageReader::allocationLimit(), 16); // a lower limit stays
    }
}

// Damage in the rows that are read is refused as readPicture refuses it, and so is a picture too large for
// readPicture, even though its first rows alone would fit.
TEST(ReadPictureFirstPixels, RefusesDamageInTheRowsItReadsAndPicturesTooLarge) {
    const QByteArray png = encoded(gradient(300, 200), "PNG");
    const auto [dataAt, dataSize] = pngChunkSpan(png, "IDAT");
    const std::vector<std::pair<std::string, QByteArray>> cases = {
        {"the header is damaged",
         [&] {
             QByteArray file = png;
             file[20] = char(file[20] ^ 1); // the height, no longer matching the checksum
             return file;
         }()},
        {"the pixel data is damaged",
         [&] {
             QByteArray file = png;
             file[dataAt + 40] = char(file[dataAt + 40] ^ 0x55);
             return file;
         }()},
        {"the pixel data is damaged",
         [&] {
             QByteArray file = png; // a stream that is no zlib stream, under a checksum that matches it
             file[dataAt + 8] = char(0xFF);
             file[dataAt + 9] = char(0xFF);
             qToBigEndian(crc32Of(file.mid(dataAt + 4, dataSize - 8)), file.data() + dataAt + dataSize - 4);
             return file;
         }()},
        {"the pixel data is shorter than its header says", png.left(dataAt + 30)},
        {"the pixel data is shorter than its header says", encoded(solid(48, 48), "BMP").chopped(100)},
        {"the picture has more than 16384 pixels on a side or would take more than 256 MB once read",
         pngClaiming(100000, 100000)},
    };
    TestFolder folder;
    const QString path = folder.path("picture.png");
    for (const auto& [reason, bytes] : cases) {
        SCOPED_TRACE(reason);
        writeFileBytes(path, bytes);
        QString error;
        EXPECT_EQ(readPictureFirstPixels(path, 16, &error), std::nullopt);
        EXPECT_EQ(error, path + " is not a valid picture: " + QString::fromStdString(reason));
    }
}

// Every BMP Suite file that readPicture takes gives its top rows the same way.
TEST(ReadPictureFirstPixels, BmpSuiteFilesGiveTheirTopRows) {
    const QString suite = QStringLiteral(TEST_PICTURES_DIR "/bmpsuite/");
    if (!QDir(suite).exists())
        GTEST_SKIP() << "the BMP suite is not at " << suite.toStdString();
    int files = 0;
    for (const char* kind : {"g", "q"}) {
        for (const QString& name : QDir(suite + kind).entryList({"*.bmp"}, QDir::Files, QDir::Name)) {
            const QString file = suite + kind + '/' + name;
            const std::optional<QImage> whole = readPicture(file);
            if (!whole)
                continue;
            ++files;
            for (const qint64 pixelCount : {qint64(16), qint64(whole->width()) * 3 + 1}) {
                SCOPED_TRACE(file.toStdString() + ", " + std::to_string(pixelCount) + " pixels");
                QString error;
                const std::optional<QImage> top = readPictureFirstPixels(file, pixelCount, &error);
                ASSERT_TRUE(top) << error.toStdString();
                EXPECT_EQ(top->convertToFormat(QImage::Format_ARGB32),
                          topRowsOf(*whole, pixelCount).convertToFormat(QImage::Format_ARGB32));
            }
        }
    }
    EXPECT_GT(files, 50);
}

// ---------------------------------------------------------------------------------------------------------
// Writing

TEST(WriteBmp, WritesEveryPictureWith24BitsAPixel) {
    const QImage picture = gradient(48, 48);
    QImage indexed = picture.convertToFormat(QImage::Format_Indexed8);
    QImage mono(48, 48, QImage::Format_Mono);
    mono.setColorTable({qRgb(10, 20, 30), qRgb(200, 100, 50)});
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x)
            mono.setPixel(x, y, (x ^ y) & 1);
    const std::vector<std::pair<const char*, QImage>> pictures = {
        {"RGB888", picture},
        {"RGB32", picture.convertToFormat(QImage::Format_RGB32)},
        {"ARGB32", picture.convertToFormat(QImage::Format_ARGB32)},
        {"BGR888", picture.convertToFormat(QImage::Format_BGR888)},
        {"RGB16", gradient(432, 240).convertToFormat(QImage::Format_RGB16)},
        {"Indexed8", indexed},
        {"Mono", mono}};
    TestFolder folder;
    for (const auto& [name, image] : pictures) {
        SCOPED_TRACE(name);
        const QString path = folder.path("picture.bmp");
        QString error;
        ASSERT_TRUE(writeBmp(image, path, &error)) << error.toStdString();
        const QByteArray file = readFileBytes(path);
        ASSERT_TRUE(file.startsWith("BM"));
        EXPECT_EQ(bmpBitCount(file), 24);
        EXPECT_EQ(pictureDifference(QImage(path), image), "");
    }
}

TEST(WriteBmp, ReplacesALargerFileWhollyAndLeavesNothingBeside) {
    TestFolder folder;
    const QString path = folder.path("picture.bmp");
    writeFileBytes(path, patternBytes(400000, 5));
    ASSERT_TRUE(writeBmp(gradient(16, 1), path));
    const QByteArray file = readFileBytes(path);
    EXPECT_EQ(qFromLittleEndian<quint32>(file.constData() + 2), quint32(file.size())); // no old tail
    EXPECT_EQ(pictureDifference(QImage(path), gradient(16, 1)), "");
    EXPECT_EQ(entriesOf(folder.path(".")), QStringList{"picture.bmp"});
}

TEST(WriteBmp, FailureNamesTheFileAndLeavesTheOldOneAlone) {
    TestFolder folder;
    const QString path = folder.path("picture.bmp");
    const QByteArray old = patternBytes(400000, 5);
    writeFileBytes(path, old);
    const QString prefix = "Cannot create file \"" + path + "\". ";

    QString error;
    EXPECT_FALSE(writeBmp(QImage(), path, &error));
    EXPECT_EQ(error, prefix + "The picture is empty.");
    if (fileSizeLimitsExist()) {
        EXPECT_TRUE(holdsUnderFileSizeLimit(32, [&] { // not even the header fits
            QString error;
            return !writeBmp(gradient(48, 48), path, &error) && error.startsWith(prefix) &&
                   error.contains("File too large");
        }));
    }
    EXPECT_EQ(readFileBytes(path), old);
    EXPECT_EQ(entriesOf(folder.path(".")), QStringList{"picture.bmp"});

    const QString elsewhere = folder.path("no such folder/picture.bmp");
    EXPECT_FALSE(writeBmp(gradient(48, 48), elsewhere, &error));
    EXPECT_TRUE(error.startsWith("Cannot create file \"" + elsewhere + "\". ")) << error.toStdString();
    EXPECT_TRUE(error.contains("No such file or directory") ||
                error.contains("no such folder does not exist"))
        << error.toStdString();
}
