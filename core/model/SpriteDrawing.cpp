/*
 * Implements the sprite editor's drawing operations as functions that copy the sprite, change the
 * copy and return it, so the caller's indices stay as they were. Points and lines go through plot,
 * which drops what lies outside; the fill does its own bounds check, and mirroring and shifting
 * move whole rows or columns.
 */
#include "core/model/SpriteDrawing.h"
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace vortigan {

namespace {

// Needs a point inside the sprite: (48, 0) would give 48, which is pixel (0, 1).
constexpr std::size_t at(SpritePoint p) {
    return std::size_t(p.y) * spriteSide + std::size_t(p.x);
}

void plot(SpriteIndices& sprite, SpritePoint p, std::uint8_t index) {
    if (isInsideSprite(p))
        sprite[at(p)] = index & 15;
}

} // namespace

SpriteIndices drawPoint(const SpriteIndices& sprite, SpritePoint point, std::uint8_t index) {
    SpriteIndices drawn = sprite;
    plot(drawn, point, index);
    return drawn;
}

// Ends may lie outside the sprite (a drag that left the canvas): the part inside is drawn.
SpriteIndices drawLine(const SpriteIndices& sprite, SpritePoint from, SpritePoint to, std::uint8_t index) {
    SpriteIndices drawn = sprite;
    // dy is kept negative so that one error term serves both axes. From (0, 0) to (3, 1), dx is 3,
    // dy is -1 and error starts at 2; the pixels are (0, 0), (1, 0), (2, 1) and (3, 1).
    const int dx = std::abs(to.x - from.x), dy = -std::abs(to.y - from.y);
    const int stepX = from.x < to.x ? 1 : -1, stepY = from.y < to.y ? 1 : -1;
    int error = dx + dy;
    SpritePoint p = from;
    for (;;) {
        plot(drawn, p, index);
        // Tested after plotting, so the last point is drawn and a line of one point still gets its
        // pixel.
        if (p == to)
            break;
        // Taken once before either step, so both tests see the same error and a diagonal move can
        // change x and y together.
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            p.x += stepX;
        }
        if (twice <= dx) {
            error += dx;
            p.y += stepY;
        }
    }
    return drawn;
}

// A stack of points rather than recursion: a whole sprite of one colour is 2304 pixels deep.
SpriteIndices floodFill(const SpriteIndices& sprite, SpritePoint start, std::uint8_t index) {
    SpriteIndices filled = sprite;
    // Masked before the comparison below, so 18 counts as 2.
    index &= 15;
    // Filling with the index already there must stop here: painted pixels would still match
    // replaced and be pushed without end.
    if (!isInsideSprite(start) || sprite[at(start)] == index)
        return filled;
    const std::uint8_t replaced = sprite[at(start)];
    std::vector<SpritePoint> pending{start};
    filled[at(start)] = index;
    while (!pending.empty()) {
        const SpritePoint p = pending.back();
        pending.pop_back();
        for (const SpritePoint next : {SpritePoint{p.x - 1, p.y}, SpritePoint{p.x + 1, p.y},
                                       SpritePoint{p.x, p.y - 1}, SpritePoint{p.x, p.y + 1}})
            if (isInsideSprite(next) && filled[at(next)] == replaced) {
                // Painted when pushed, not when popped, so no pixel enters the stack twice.
                filled[at(next)] = index;
                pending.push_back(next);
            }
    }
    return filled;
}

SpriteIndices mirrorHorizontally(const SpriteIndices& sprite) {
    SpriteIndices mirrored = sprite;
    for (int y = 0; y < spriteSide; ++y) {
        auto row = mirrored.begin() + y * spriteSide;
        std::reverse(row, row + spriteSide);
    }
    return mirrored;
}

SpriteIndices shiftWrapped(const SpriteIndices& sprite, ShiftDirection direction) {
    SpriteIndices shifted = sprite;
    switch (direction) {
    case ShiftDirection::Left:
    case ShiftDirection::Right:
        for (int y = 0; y < spriteSide; ++y) {
            auto row = shifted.begin() + y * spriteSide;
            // std::rotate brings its middle iterator to the front: row + 1 moves the row left, its
            // last pixel moves it right.
            if (direction == ShiftDirection::Left)
                std::rotate(row, row + 1, row + spriteSide);
            else
                std::rotate(row, row + spriteSide - 1, row + spriteSide);
        }
        break;
    case ShiftDirection::Up:
        // Rows lie one after another, so rotating by 48 entries moves them all up and puts row 0
        // last.
        std::rotate(shifted.begin(), shifted.begin() + spriteSide, shifted.end());
        break;
    case ShiftDirection::Down:
        std::rotate(shifted.begin(), shifted.end() - spriteSide, shifted.end());
        break;
    }
    return shifted;
}

// An outside point gives 0, the same answer as a pixel of colour 0; callers that must tell them
// apart need isInsideSprite.
std::uint8_t pickIndex(const SpriteIndices& sprite, SpritePoint point) {
    return isInsideSprite(point) ? sprite[at(point)] & 15 : 0;
}

} // namespace vortigan
