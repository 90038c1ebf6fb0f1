#include "vcl/TCanvas.h"
#include "vcl/Exception.h"
#include "vcl/TBitmap.h"
#include "vcl/TColor.h"
#include <QPainter>
#include <QtEndian>
#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// The source pixels in the target's format, so that rows can be copied byte for byte.
QImage inFormatOf(const QImage& source, const QImage& target) {
    if (source.format() == target.format())
        return source;
    QImage converted = source.convertToFormat(target.format());
    if (converted.isNull())
        throw Exception(QStringLiteral("Not enough memory to convert a picture"));
    return converted;
}

bool copiesBytewise(const QImage& image) {
    return image.depth() % 8 == 0;
}

// Repeats each of count 24-bit pixels factor times along a row. Four copies of a pixel (blue, green, red
// four times over) are the twelve bytes b g r b | g r b g | r b g r, written as two stores.
void enlargeRow24(const uchar* in, uchar* out, int count, int factor) {
    if (factor == 4) {
        for (int i = 0; i < count; ++i, in += 3, out += 12) {
            // One 4-byte read where the row has a byte to spare after the pixel, three reads at its end.
            const std::uint32_t v =
                i + 1 < count ? qFromLittleEndian<quint32>(in) & 0xFFFFFF
                              : std::uint32_t(in[0]) | std::uint32_t(in[1]) << 8 | std::uint32_t(in[2]) << 16;
            qToLittleEndian<quint64>(std::uint64_t(v | v << 24) | std::uint64_t(v >> 8 | v << 16) << 32, out);
            qToLittleEndian<quint32>(v >> 16 | v << 8, out + 8);
        }
        return;
    }
    for (int i = 0; i < count; ++i, in += 3)
        for (int k = 0; k < factor; ++k, out += 3)
            std::memcpy(out, in, 3);
}

// Nearest-neighbour stretch of source (already in target's format) into dest of target, clipped to target.
// Each distinct source row is stretched once; the rows that repeat it are copies.
void stretchRows(const QImage& source, QImage& target, const TRect& dest) {
    const int bytesPerPixel = target.depth() / 8;
    const int sw = source.width(), sh = source.height();
    const int dw = dest.Width(), dh = dest.Height();
    const int x0 = std::max(dest.Left, 0), x1 = std::min(dest.Right, target.width());
    const int y0 = std::max(dest.Top, 0), y1 = std::min(dest.Bottom, target.height());
    if (x0 >= x1 || y0 >= y1)
        return;
    const bool wholeRows = x0 == dest.Left && x1 == dest.Right;
    const int factor = dw % sw == 0 ? dw / sw : 0;
    const std::size_t spanBytes = std::size_t(x1 - x0) * bytesPerPixel;
    uchar* targetBits = target.bits(); // one detach, not one a row
    const qsizetype targetStride = target.bytesPerLine();
    const uchar* sourceBits = source.constBits();
    const qsizetype sourceStride = source.bytesPerLine();
    int previousSourceRow = -1;
    const uchar* previousRow = nullptr;
    for (int y = y0; y < y1; ++y) {
        const int sy = static_cast<int>(static_cast<qint64>(y - dest.Top) * sh / dh);
        uchar* out = targetBits + y * targetStride + x0 * bytesPerPixel;
        if (sy == previousSourceRow) {
            std::memcpy(out, previousRow, spanBytes);
            continue;
        }
        const uchar* in = sourceBits + sy * sourceStride;
        if (dw == sw) {
            std::memcpy(out, in + (x0 - dest.Left) * bytesPerPixel, spanBytes);
        } else if (factor > 0 && wholeRows && bytesPerPixel == 3) {
            enlargeRow24(in, out, sw, factor);
        } else {
            for (int x = x0; x < x1; ++x, out += bytesPerPixel) {
                const int sx = static_cast<int>(static_cast<qint64>(x - dest.Left) * sw / dw);
                std::memcpy(out, in + sx * bytesPerPixel, bytesPerPixel);
            }
        }
        previousSourceRow = sy;
        previousRow = targetBits + y * targetStride + x0 * bytesPerPixel;
    }
}

} // namespace

TCanvas::TCanvas(TBitmap& target, std::function<void()> changed)
    : target_(target), changed_(std::move(changed)) {}

void TCanvas::Draw(int x, int y, const TBitmap& picture) {
    StretchDraw(Rect(x, y, x + picture.Width(), y + picture.Height()), picture);
}

void TCanvas::StretchDraw(const TRect& dest, const TBitmap& picture) {
    QImage& target = target_.image();
    const QImage& source = picture.image();
    if (!target.isNull() && !source.isNull() && dest.Width() > 0 && dest.Height() > 0) {
        if (copiesBytewise(target)) {
            stretchRows(inFormatOf(source, target), target, dest);
        } else {
            QPainter painter(&target);
            painter.drawImage(QRect(dest.Left, dest.Top, dest.Width(), dest.Height()), source);
        }
    }
    if (changed_)
        changed_();
}

void TCanvas::CopyRect(const TRect& dest, TCanvas& source, const TRect& sourceRect) {
    // QImage::copy gives black for any part of sourceRect outside the source.
    TBitmap part;
    part.setImage(source.target_.image().copy(
        QRect(sourceRect.Left, sourceRect.Top, sourceRect.Width(), sourceRect.Height())));
    StretchDraw(dest, part);
}

void TCanvas::Fill(TColor colour) {
    if (!target_.image().isNull())
        target_.image().fill(QColor(redOf(colour), greenOf(colour), blueOf(colour)));
    if (changed_)
        changed_();
}
