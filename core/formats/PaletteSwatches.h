#pragma once
#include "core/model/Palette.h"
#include <QImage>
#include <QString>
#include <vector>

namespace vortigan {

// The side of one colour's square in a swatch picture, in pixels.
constexpr int swatchSide = 16;

// The most palettes a swatch picture shows: 4096 rows of 16 pixels make a picture of 256 x 65536 pixels
// (64 MB in memory), which any viewer still opens. A ROM full of colour words holds hundreds of thousands.
constexpr int maxSwatchPalettes = 4096;

// Palettes drawn as squares: one row of 16 squares of side pixels a palette, colour 0 on the left, the
// palettes top to bottom in the order given (Format_RGB32). No palettes give a null picture.
QImage paletteSwatches(const std::vector<Palette>& palettes, int side = swatchSide);

// Writes paletteSwatches(palettes) as PNG when fileName ends in ".png" (any case), otherwise as a 24-bit
// BMP; an existing file is replaced only by a complete new one. On failure error receives "Cannot create
// file \"<fileName>\". <reason>".
bool writePaletteSwatches(const std::vector<Palette>& palettes, const QString& fileName,
                          QString* error = nullptr);

} // namespace vortigan
