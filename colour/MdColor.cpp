/*
 * Snaps colours and whole bitmaps to the Mega Drive's eight intensities per channel. The
 * conversions declared in the header run at compile time to fill a 256-entry table, so each image
 * byte costs one lookup. Bitmaps take one of two paths: 32-bit RGB images are converted into a new
 * 24-bit image, while other formats are first switched to 24 bits and then changed in place.
 */
#include "colour/MdColor.h"
#include "vcl/Exception.h"
#include "vcl/TBitmap.h"
#include <cmath>

namespace {

// Every channel byte snapped to the nearest intensity of mdLevels; channels are independent, so a 24-bit
// row can be snapped byte by byte.
constexpr std::array<std::uint8_t, 256> makeSnappedBytes() {
    std::array<std::uint8_t, 256> table{};
    // For example, 40 passes only the threshold 19, so it reduces to component 1 and is stored as
    // 36.
    for (int value = 0; value < 256; ++value)
        table[value] =
            static_cast<std::uint8_t>(expandComponent(static_cast<std::uint8_t>(reduceComponent(value))));
    return table;
}

constexpr std::array<std::uint8_t, 256> snappedBytes = makeSnappedBytes();

} // namespace

std::int32_t roundHalfUp(float x) {
    // Comparing the fraction avoids adding 0.5 first, which in float arithmetic would carry the
    // largest value below 0.5 up to 1.
    const float whole = std::floor(x);
    return static_cast<std::int32_t>(x - whole >= 0.5f ? std::ceil(x) : whole);
}

MdColor fromLevels(float red, float green, float blue) {
    MdColor md;
    // A level that rounds to 8..255 is refused by the setter and leaves 0: 7.5 gives 0, not 7.
    md.setRed(static_cast<std::uint8_t>(roundHalfUp(red) & 0xFF));
    md.setGreen(static_cast<std::uint8_t>(roundHalfUp(green) & 0xFF));
    md.setBlue(static_cast<std::uint8_t>(roundHalfUp(blue) & 0xFF));
    return md;
}

void reduceBitmapToMd(TBitmap& bitmap) {
    // A true-colour picture (what Qt reads a 24-bit BMP as) is converted and snapped in one pass.
    const QImage& source = bitmap.image();
    if (!source.isNull() && source.format() == QImage::Format_RGB32) {
        QImage snapped(source.width(), source.height(), QImage::Format_BGR888);
        if (snapped.isNull())
            throw Exception(QStringLiteral("Not enough memory to convert a picture"));
        const int width = source.width(), height = source.height();
        for (int y = 0; y < height; ++y) {
            const QRgb* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
            std::uint8_t* out = snapped.scanLine(y);
            for (int x = 0; x < width; ++x, out += 3) {
                const QRgb p = in[x];
                // BGR888 stores blue first, and blue is the lowest byte of a QRgb.
                out[0] = snappedBytes[p & 0xFF];
                out[1] = snappedBytes[(p >> 8) & 0xFF];
                out[2] = snappedBytes[(p >> 16) & 0xFF];
            }
        }
        bitmap.setImage(snapped);
        return;
    }
    bitmap.SetPixelFormat(pf24bit);
    const int rowBytes = bitmap.Width() * 3;
    for (int y = 0; y < bitmap.Height() && rowBytes > 0; ++y) {
        std::uint8_t* row = bitmap.ScanLine(y);
        for (int i = 0; i < rowBytes; ++i)
            row[i] = snappedBytes[row[i]];
    }
}
