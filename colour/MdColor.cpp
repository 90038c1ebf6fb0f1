#include "colour/MdColor.h"
#include "vcl/TBitmap.h"
#include <cmath>

namespace {

// Every channel byte snapped to the nearest intensity of mdLevels; channels are independent, so a 24-bit
// row can be snapped byte by byte.
constexpr std::array<std::uint8_t, 256> makeSnappedBytes() {
    std::array<std::uint8_t, 256> table{};
    for (int value = 0; value < 256; ++value)
        table[value] =
            static_cast<std::uint8_t>(expandComponent(static_cast<std::uint8_t>(reduceComponent(value))));
    return table;
}

constexpr std::array<std::uint8_t, 256> snappedBytes = makeSnappedBytes();

} // namespace

std::int32_t roundHalfUp(float x) {
    const float whole = std::floor(x);
    return static_cast<std::int32_t>(x - whole >= 0.5f ? std::ceil(x) : whole);
}

MdColor fromLevels(float red, float green, float blue) {
    MdColor md;
    md.setRed(static_cast<std::uint8_t>(roundHalfUp(red) & 0xFF));
    md.setGreen(static_cast<std::uint8_t>(roundHalfUp(green) & 0xFF));
    md.setBlue(static_cast<std::uint8_t>(roundHalfUp(blue) & 0xFF));
    return md;
}

void reduceBitmapToMd(TBitmap& bitmap) {
    bitmap.SetPixelFormat(pf24bit);
    const int rowBytes = bitmap.Width() * 3;
    for (int y = 0; y < bitmap.Height() && rowBytes > 0; ++y) {
        std::uint8_t* row = bitmap.ScanLine(y);
        for (int i = 0; i < rowBytes; ++i)
            row[i] = snappedBytes[row[i]];
    }
}
