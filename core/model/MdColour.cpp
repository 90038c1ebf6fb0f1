#include "core/model/MdColour.h"
#include <cmath>

namespace vortigan {

namespace {

// Every channel byte snapped to the nearest intensity of mdLevels. Channels are independent, so a picture
// is snapped one byte at a time through this table.
constexpr std::array<std::uint8_t, 256> snappedBytes = [] {
    std::array<std::uint8_t, 256> table{};
    for (int value = 0; value < 256; ++value)
        table[value] =
            static_cast<std::uint8_t>(expandComponent(static_cast<std::uint8_t>(reduceComponent(value))));
    return table;
}();

} // namespace

std::int32_t roundHalfUp(float x) {
    const float whole = std::floor(x);
    return static_cast<std::int32_t>(x - whole >= 0.5f ? std::ceil(x) : whole);
}

MdColour mdColourFromLevels(float red, float green, float blue) {
    // A level that rounds outside 0..7 leaves its component at 0, as the setters ignore it.
    return MdColour(static_cast<std::uint8_t>(roundHalfUp(red) & 0xFF),
                    static_cast<std::uint8_t>(roundHalfUp(green) & 0xFF),
                    static_cast<std::uint8_t>(roundHalfUp(blue) & 0xFF));
}

QImage snappedToMd(const QImage& picture) {
    if (picture.isNull())
        return QImage();
    // ARGB32 holds straight (not premultiplied) colours, so the channels snapped are the picture's own.
    QImage snapped = picture.convertToFormat(QImage::Format_ARGB32);
    if (snapped.isNull())
        return QImage(); // out of memory
    const int width = snapped.width(), height = snapped.height();
    for (int y = 0; y < height; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(snapped.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const QRgb p = row[x];
            row[x] = qRgba(snappedBytes[qRed(p)], snappedBytes[qGreen(p)], snappedBytes[qBlue(p)], qAlpha(p));
        }
    }
    return snapped;
}

} // namespace vortigan
