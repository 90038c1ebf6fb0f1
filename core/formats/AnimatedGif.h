#pragma once
#include "core/model/IndexedImage.h"
#include "core/model/Palette.h"
#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

namespace vortigan {

// How many times an animation may enlarge its frames: 8 makes a 48-pixel sprite 384 pixels wide.
constexpr int maxAnimationScale = 8;
// The shortest frame a GIF is written with, in hundredths of a second: browsers show a frame of 0 or 1
// hundredth for a tenth of a second instead, far slower than asked.
constexpr int minGifDelayHundredths = 2;

// A GIF keeps a frame's delay in hundredths of a second: milliseconds rounded to the nearest hundredth
// (5 ms and up round up), at least minGifDelayHundredths, at most 65535.
int gifDelayHundredths(int milliseconds);

// An animation of indexed frames, all the same size, shown through one palette of 16 colours.
struct GifAnimation {
    std::vector<IndexedImage> frames;
    Palette palette;
    int scale = 1;          // each pixel a scale x scale block, 1..maxAnimationScale
    int frameDelayMs = 100; // how long each frame shows (see gifDelayHundredths)
    bool colourZeroTransparent = false;
};

// The animation as a GIF89a file: one global colour table of the palette's 16 colours, each frame's pixels
// its indices exactly (nothing dithered or approximated), looping forever. With colour 0 transparent every
// frame replaces the one before, so nothing of it shows through. Nothing, with the reason in error, for an
// animation that cannot be one (no frames, frames of different sizes, a scale out of range).
std::optional<QByteArray> encodeAnimatedGif(const GifAnimation& animation, QString* error = nullptr);

// Writes the animation as the whole file fileName, complete or not at all; the name must end in ".gif".
// On failure error receives "Cannot create file \"<fileName>\". <reason>".
bool writeAnimatedGif(const GifAnimation& animation, const QString& fileName, QString* error = nullptr);

} // namespace vortigan
