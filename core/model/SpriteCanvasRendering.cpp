#include "core/model/SpriteCanvasRendering.h"
#include <array>
#include <cstring>

namespace vortigan {

namespace {

// A third of colour over two thirds of background: visible, never mistaken for a drawn pixel.
QRgb faint(QRgb colour, QRgb background) {
    auto mix = [](int c, int b) { return (c + 2 * b) / 3; };
    return qRgb(mix(qRed(colour), qRed(background)), mix(qGreen(colour), qGreen(background)),
                mix(qBlue(colour), qBlue(background)));
}

} // namespace

// Runs at every mouse move of a stroke: each sprite row becomes one enlarged row built straight in target,
// then copied to the rows below it.
void renderSpriteCanvas(const SpriteIndices& sprite, const Palette& palette, int zoom, OnionSkins onion,
                        QImage& target) {
    const int side = spriteSide * zoom;
    if (target.width() != side || target.height() != side || target.format() != QImage::Format_RGB32 ||
        !target.isDetached())
        target = QImage(side, side, QImage::Format_RGB32);
    if (target.isNull())
        return; // out of memory
    std::array<QRgb, paletteSize> colour{}, faintColour{};
    for (int i = 0; i < paletteSize; ++i) {
        colour[i] = palette.colour(i) | 0xFF000000u;
        faintColour[i] = faint(palette.colour(i), palette.colour(0)) | 0xFF000000u;
    }
    uchar* bits = target.bits();
    const qsizetype bytesPerLine = target.bytesPerLine();
    const std::size_t rowBytes = std::size_t(side) * sizeof(QRgb);
    for (int y = 0; y < spriteSide; ++y) {
        uchar* first = bits + qsizetype(y) * zoom * bytesPerLine;
        QRgb* out = reinterpret_cast<QRgb*>(first);
        const std::size_t row = std::size_t(y) * spriteSide;
        for (int x = 0; x < spriteSide; ++x) {
            const std::size_t at = row + std::size_t(x);
            const std::uint8_t index = sprite[at] & 15;
            QRgb shown = colour[index];
            if (index == 0) {
                if (onion.later && (*onion.later)[at] & 15)
                    shown = faintColour[(*onion.later)[at] & 15];
                else if (onion.earlier && (*onion.earlier)[at] & 15)
                    shown = faintColour[(*onion.earlier)[at] & 15];
            }
            for (int i = 0; i < zoom; ++i)
                *out++ = shown;
        }
        for (int copy = 1; copy < zoom; ++copy)
            std::memcpy(first + copy * bytesPerLine, first, rowBytes);
    }
}

} // namespace vortigan
