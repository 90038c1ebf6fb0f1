#include "vcl/TCanvas.h"
#include "vcl/Exception.h"
#include "vcl/TBitmap.h"
#include "vcl/TColor.h"
#include <QPainter>
#include <algorithm>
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

// Nearest-neighbour stretch of source (already in target's format) into dest of target, clipped to target.
void stretchRows(const QImage& source, QImage& target, const TRect& dest) {
    const int bytesPerPixel = target.depth() / 8;
    const int sw = source.width(), sh = source.height();
    const int dw = dest.Width(), dh = dest.Height();
    const int x0 = std::max(dest.Left, 0), x1 = std::min(dest.Right, target.width());
    const int y0 = std::max(dest.Top, 0), y1 = std::min(dest.Bottom, target.height());
    if (x0 >= x1 || y0 >= y1)
        return;
    int previousSourceRow = -1;
    uchar* previousRow = nullptr;
    for (int y = y0; y < y1; ++y) {
        const int sy = static_cast<int>(static_cast<qint64>(y - dest.Top) * sh / dh);
        uchar* out = target.scanLine(y) + x0 * bytesPerPixel;
        if (sy == previousSourceRow) {
            std::memcpy(out, previousRow, (x1 - x0) * bytesPerPixel);
            continue;
        }
        const uchar* in = source.constScanLine(sy);
        if (dw == sw) {
            std::memcpy(out, in + (x0 - dest.Left) * bytesPerPixel, (x1 - x0) * bytesPerPixel);
        } else if (dw % sw == 0 && bytesPerPixel == 3) {
            // Whole-number enlargement of 24-bit pixels: each source pixel repeated factor times.
            const int factor = dw / sw;
            for (int x = x0; x < x1;) {
                const uchar* pixel = in + ((x - dest.Left) / factor) * 3;
                const int runEnd = std::min(x1, dest.Left + ((x - dest.Left) / factor + 1) * factor);
                for (; x < runEnd; ++x, out += 3) {
                    out[0] = pixel[0];
                    out[1] = pixel[1];
                    out[2] = pixel[2];
                }
            }
        } else {
            for (int x = x0; x < x1; ++x, out += bytesPerPixel) {
                const int sx = static_cast<int>(static_cast<qint64>(x - dest.Left) * sw / dw);
                std::memcpy(out, in + sx * bytesPerPixel, bytesPerPixel);
            }
        }
        previousSourceRow = sy;
        previousRow = target.scanLine(y) + x0 * bytesPerPixel;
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
