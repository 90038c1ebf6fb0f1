/*
 * Keeps a picture as a QImage together with its own record of size and format. That record matters
 * while the image is null: a bitmap with one side 0 still remembers the other side and the format
 * for its next allocation. Resizing and format conversion build a new image first and store it
 * only on success, so an exception leaves the bitmap as it was. Loading and saving go through the
 * picture file functions.
 */
#include "vcl/TBitmap.h"
#include "vcl/Exception.h"
#include "vcl/PictureFile.h"
#include <algorithm>
#include <cstring>

namespace {

// The 1-bit, 4-bit, device and custom formats fall to the default, so asking for one of them
// leaves the bitmap unchanged.
QImage::Format qtFormatOf(TPixelFormat format, QImage::Format current) {
    switch (format) {
    case pf8bit:
        return QImage::Format_Indexed8;
    case pf15bit:
        return QImage::Format_RGB555;
    case pf16bit:
        return QImage::Format_RGB16;
    case pf24bit:
        return QImage::Format_BGR888;
    case pf32bit:
        return QImage::Format_RGB32;
    default:
        return current; // formats Qt has no exact counterpart for keep what they are
    }
}

} // namespace

TBitmap::TBitmap() : canvas_(*this) {}

void TBitmap::SetWidth(int width) {
    SetSize(width, height_);
}

void TBitmap::SetHeight(int height) {
    SetSize(width_, height);
}

void TBitmap::SetSize(int width, int height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width != width_ || height != height_)
        reallocate(width, height);
}

// Sides can be set one at a time: on a new bitmap SetWidth(5) only records 5 x 0, and SetHeight(3)
// then allocates 5 x 3. Setting either side to 0 drops the pixels.
void TBitmap::reallocate(int width, int height) {
    QImage resized;
    if (width > 0 && height > 0) {
        resized = QImage(width, height, format_);
        if (resized.isNull())
            throw Exception(
                QStringLiteral("Not enough memory for a picture of %1 x %2 pixels").arg(width).arg(height));
        // A new indexed image has no palette, so it takes the old one, or a single black entry
        // when there is none.
        if (format_ == QImage::Format_Indexed8)
            resized.setColorTable(image_.isNull() ? QList<QRgb>{qRgb(0, 0, 0)} : image_.colorTable());
        // QImage leaves new pixels uninitialised, so they are cleared before the old rows are
        // copied in.
        resized.fill(0);
        const int keepRows = std::min(height, height_);
        const int keepBytes = std::min(resized.bytesPerLine(), image_.isNull() ? 0 : image_.bytesPerLine());
        // Counts only the bytes that hold pixels, rounded up. Five 24-bit pixels use 15 bytes of a
        // 16-byte row; copying the padding byte too would put it into the sixth pixel of a wider
        // picture.
        const int usedBytes = (std::min(width, width_) * resized.depth() + 7) / 8;
        for (int y = 0; y < keepRows && keepBytes > 0; ++y)
            std::memcpy(resized.scanLine(y), image_.constScanLine(y), std::min(keepBytes, usedBytes));
    }
    image_ = resized;
    width_ = width;
    height_ = height;
}

TPixelFormat TBitmap::PixelFormat() const {
    switch (format_) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
        return pf1bit;
    case QImage::Format_Indexed8:
        return pf8bit;
    case QImage::Format_RGB555:
        return pf15bit;
    case QImage::Format_RGB16:
        return pf16bit;
    case QImage::Format_BGR888:
        return pf24bit;
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        return pf32bit;
    default:
        return pfCustom;
    }
}

void TBitmap::SetPixelFormat(TPixelFormat format) {
    const QImage::Format wanted = qtFormatOf(format, format_);
    if (wanted == format_)
        return;
    if (!image_.isNull()) {
        QImage converted = image_.convertToFormat(wanted);
        if (converted.isNull())
            throw Exception(QStringLiteral("Not enough memory to convert a picture of %1 x %2 pixels")
                                .arg(width_)
                                .arg(height_));
        image_ = converted;
    }
    format_ = wanted;
}

// The pointer holds only until the pixels are reallocated or converted. Getting it for writing
// first separates pixels shared with another bitmap. A bitmap of width 0 can have valid rows, and
// they give null.
std::uint8_t* TBitmap::ScanLine(int y) {
    if (y < 0 || y >= height_)
        throw Exception(QStringLiteral("Scan line index out of range"));
    return image_.isNull() ? nullptr : image_.scanLine(y);
}

const std::uint8_t* TBitmap::ScanLine(int y) const {
    if (y < 0 || y >= height_)
        throw Exception(QStringLiteral("Scan line index out of range"));
    return image_.isNull() ? nullptr : image_.constScanLine(y);
}

// The canvas is not copied, as it stays bound to its own bitmap.
void TBitmap::Assign(const TBitmap& source) {
    if (&source == this)
        return;
    image_ = source.image_;
    width_ = source.width_;
    height_ = source.height_;
    format_ = source.format_;
}

void TBitmap::setImage(const QImage& image) {
    image_ = image;
    width_ = image.width();
    height_ = image.height();
    // A null image has no valid format, so the previous one is kept for a later SetSize.
    if (!image.isNull())
        format_ = image.format();
}

void TBitmap::LoadFromFile(const QString& fileName) {
    setImage(readPictureFile(fileName));
}

void TBitmap::SaveToFile(const QString& fileName) const {
    writeBmpFile(image_, fileName);
}
