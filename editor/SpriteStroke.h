#pragma once
#include "core/model/SpriteCodec.h"

namespace vortigan {

// One stroke of the sprite editor as it was written: the sprite of the current car it was made on, and its
// indices just before and just after.
struct SpriteStroke {
    int sprite = 0;
    SpriteIndices before{};
    SpriteIndices after{};
};

} // namespace vortigan
