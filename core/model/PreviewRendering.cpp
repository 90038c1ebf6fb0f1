#include "core/model/PreviewRendering.h"
#include <array>
#include <cstring>
#include <limits>

namespace vortigan {

namespace {

// picture in the one layout the transforms work on.
QImage asRgb32(const QImage& picture) {
    return picture.format() == QImage::Format_RGB32 ? picture : picture.convertToFormat(QImage::Format_RGB32);
}

} // namespace

// This runs on every animation tick, so it makes the picture in one pass: each sprite row becomes one
// enlarged output row, built straight in target, which is then copied to the rows below it.
void renderPreview(const SpriteIndices& sprite, const Palette& palette, bool mirrored, QImage& target) {
    // A target shared with another QImage would be copied on the first write only to be overwritten.
    if (target.width() != previewSide || target.height() != previewSide ||
        target.format() != QImage::Format_RGB32 || !target.isDetached())
        target = QImage(previewSide, previewSide, QImage::Format_RGB32);
    if (target.isNull())
        return; // out of memory
    std::array<QRgb, paletteSize> lookUp{};
    for (int i = 0; i < paletteSize; ++i)
        lookUp[i] = palette.colour(i) | 0xFF000000u; // RGB32 wants the alpha byte at 0xFF
    uchar* bits = target.bits();
    const qsizetype bytesPerLine = target.bytesPerLine();
    constexpr std::size_t rowBytes = previewSide * sizeof(QRgb);
    static_assert(previewZoom == 4, "a sprite pixel is written as four words");
    const int firstColumn = mirrored ? spriteSide - 1 : 0, step = mirrored ? -1 : 1;
    for (int y = 0; y < spriteSide; ++y) {
        const std::uint8_t* in = sprite.data() + y * spriteSide;
        uchar* first = bits + qsizetype(y) * previewZoom * bytesPerLine;
        uchar* out = first;
        for (int x = 0, column = firstColumn; x < spriteSide;
             ++x, column += step, out += sizeof(QRgb) * previewZoom) {
            const QRgb colour = lookUp[in[column] & 15];
            const QRgb block[previewZoom] = {colour, colour, colour, colour};
            std::memcpy(out, block, sizeof block);
        }
        for (int copy = 1; copy < previewZoom; ++copy)
            std::memcpy(first + copy * bytesPerLine, first, rowBytes);
    }
}

QImage enlarged(const QImage& picture, int factor) {
    const QImage source = asRgb32(picture);
    const qint64 width = qint64(source.width()) * factor, height = qint64(source.height()) * factor;
    if (source.isNull() || factor < 1 || width > std::numeric_limits<int>::max() ||
        height > std::numeric_limits<int>::max())
        return QImage();
    QImage result(int(width), int(height), QImage::Format_RGB32);
    if (result.isNull())
        return result; // out of memory
    const std::size_t rowBytes = std::size_t(width) * sizeof(QRgb);
    for (int y = 0; y < source.height(); ++y) {
        const QRgb* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        uchar* first = result.scanLine(y * factor);
        QRgb* out = reinterpret_cast<QRgb*>(first);
        for (int x = 0; x < source.width(); ++x)
            for (int i = 0; i < factor; ++i)
                *out++ = in[x];
        for (int copy = 1; copy < factor; ++copy)
            std::memcpy(result.scanLine(y * factor + copy), first, rowBytes);
    }
    return result;
}

QImage mirroredLeftRight(const QImage& picture) {
    return asRgb32(picture).mirrored(true, false);
}

} // namespace vortigan
