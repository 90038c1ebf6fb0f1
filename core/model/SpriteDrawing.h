#pragma once
#include "core/model/SpriteCodec.h"
#include <cstdint>

namespace vortigan {

// Drawing on a sprite's 48 x 48 palette indices. Each operation takes the indices and returns them drawn
// on; points outside the sprite are left out, and an index is kept to its low four bits, as the ROM holds
// it. What the sprite editor window does with the mouse and keys comes down to these.

struct SpritePoint {
    int x = 0;
    int y = 0;
    friend bool operator==(SpritePoint a, SpritePoint b) { return a.x == b.x && a.y == b.y; }
};

constexpr bool isInsideSprite(SpritePoint p) {
    return p.x >= 0 && p.y >= 0 && p.x < spriteSide && p.y < spriteSide;
}

// The pencil: one pixel.
SpriteIndices drawPoint(const SpriteIndices& sprite, SpritePoint point, std::uint8_t index);

// A straight line from one point to another, both ends included, as Bresenham draws it: no gaps, one pixel
// a step along the longer axis.
SpriteIndices drawLine(const SpriteIndices& sprite, SpritePoint from, SpritePoint to, std::uint8_t index);

// Every pixel reached from start through its four neighbours (not diagonals) that has start's index becomes
// index.
SpriteIndices floodFill(const SpriteIndices& sprite, SpritePoint start, std::uint8_t index);

// Left and right swapped.
SpriteIndices mirrorHorizontally(const SpriteIndices& sprite);

// Every pixel moved one step; the row or column pushed off one edge comes back at the other.
enum class ShiftDirection { Left, Right, Up, Down };
SpriteIndices shiftWrapped(const SpriteIndices& sprite, ShiftDirection direction);

// The index at point; 0 outside the sprite.
std::uint8_t pickIndex(const SpriteIndices& sprite, SpritePoint point);

} // namespace vortigan
