#pragma once
#include <QImage>
#include <QString>
#include <optional>

namespace vortigan {

// Reads a picture of any format Qt reads (BMP of every depth and compression, PNG, ...), refusing damaged
// files that Qt would otherwise half read (pixel data shorter than the header says, run-length data that
// leaves pixels unset, palette indices beyond the palette) and pictures too large to hold. On failure error
// receives "<fileName> is not a valid picture: <reason>".
std::optional<QImage> readPicture(const QString& fileName, QString* error = nullptr);

// The largest file a picture of size can need in any format read: 8 bytes a pixel (a 16-bit RGBA PNG stored
// without compression) and a filter byte a row, with 16 MB more for headers, a palette and what paint
// programs add (profiles, text). A sheet (432 x 240) comes to 17 MB.
constexpr qint64 largestPictureFileFor(QSize size) {
    return qint64(size.width()) * size.height() * 8 + size.height() + 16 * 1024 * 1024;
}

// readPicture for a picture that must be size: a larger file than such a picture can need
// (largestPictureFileFor) is refused before it is read, and a picture whose header announces another size is
// not decoded: nothing is returned, with that size in otherSize and error untouched.
std::optional<QImage> readPictureOfSize(const QString& fileName, QSize size, QSize* otherSize,
                                        QString* error = nullptr);

// The top rows of a picture that hold its first pixelCount pixels, row by row (all rows of a picture with
// fewer), read without decoding the rest where the format allows: through the reader's clip rectangle, or
// by cutting an uncompressed BMP or a non-interlaced PNG down to those rows before decoding. Other pictures
// are decoded whole within readPicture's limits. The rows read get the same checks as readPicture's, and
// pictures readPicture refuses as too large are refused here too; a lower QImageReader allocation limit
// set by the caller is kept.
std::optional<QImage> readPictureFirstPixels(const QString& fileName, qint64 pixelCount,
                                             QString* error = nullptr);

// Writes picture as a Windows BMP, 24 bits a pixel. An existing file is replaced only by a complete new one.
// On failure error receives "Cannot create file \"<fileName>\". <reason>".
bool writeBmp(const QImage& picture, const QString& fileName, QString* error = nullptr);

} // namespace vortigan
