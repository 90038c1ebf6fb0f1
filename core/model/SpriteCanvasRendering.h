#pragma once
#include "core/model/Palette.h"
#include "core/model/SpriteCodec.h"
#include <QImage>

namespace vortigan {

// The sprite editor's canvas: a sprite drawn through palette, each pixel a zoom x zoom block, 48 * zoom
// square, Format_RGB32. Where onion skins are given, the pixels of colour 0 show those sprites' other
// colours faintly (the later one over the earlier), as the neighbours in the rotation. target's memory is
// reused when it already has that size and format.
struct OnionSkins {
    const SpriteIndices* earlier = nullptr;
    const SpriteIndices* later = nullptr;
};
void renderSpriteCanvas(const SpriteIndices& sprite, const Palette& palette, int zoom, OnionSkins onion,
                        QImage& target);

} // namespace vortigan
