#pragma once
#include "core/model/Palette.h"
#include "core/model/SpriteCodec.h"
#include <QImage>

namespace vortigan {

// How many times the preview enlarges a sprite: 48 pixels fill the 192-pixel box.
constexpr int previewZoom = 4;
constexpr int previewSide = spriteSide * previewZoom;

// Makes target the preview of a sprite: drawn through palette, mirrored left-right when mirrored is set,
// each pixel enlarged to a previewZoom x previewZoom block; 192 x 192, Format_RGB32. target's memory is
// reused when it already has that size and format.
void renderPreview(const SpriteIndices& sprite, const Palette& palette, bool mirrored, QImage& target);

// picture (Format_RGB32) with every pixel repeated as a factor x factor block.
QImage enlarged(const QImage& picture, int factor);
// picture (Format_RGB32) mirrored left-right.
QImage mirroredLeftRight(const QImage& picture);

} // namespace vortigan
