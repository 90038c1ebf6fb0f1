#pragma once
#include "core/model/Palette.h"
#include "core/model/SpriteCodec.h"
#include <QImage>
#include <cstdint>
#include <vector>

namespace vortigan {

// A picture of palette indices 0..15, rows top to bottom.
class IndexedImage {
  public:
    IndexedImage() = default;
    // A width x height picture of index 0. Negative sizes count as 0.
    IndexedImage(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }
    std::uint8_t index(int x, int y) const { return indices_[std::size_t(y) * width_ + x]; }
    void setIndex(int x, int y, std::uint8_t index) { indices_[std::size_t(y) * width_ + x] = index & 15; }
    const std::uint8_t* row(int y) const { return indices_.data() + std::size_t(y) * width_; }
    std::uint8_t* row(int y) { return indices_.data() + std::size_t(y) * width_; }

    // The 48 x 48 cell whose top left pixel is (left, top); pixels outside the picture read as 0.
    SpriteIndices sprite(int left, int top) const;
    // Puts a sprite's indices at (left, top); pixels falling outside the picture are dropped.
    void setSprite(int left, int top, const SpriteIndices& sprite);

    // The picture drawn through palette, as Format_RGB32.
    QImage render(const Palette& palette) const;

    bool operator==(const IndexedImage& other) const {
        return width_ == other.width_ && height_ == other.height_ && indices_ == other.indices_;
    }

  private:
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint8_t> indices_;
};

// A picture turned into palette indices. A pixel whose alpha is 0 becomes index 0 and counts as matched.
// An indexed picture whose first 16 colour-table entries, snapped to the console's colours, are the palette
// in order keeps its indices as they are (an index of 16 or more is matched by its colour, as below; a
// transparent entry 0 matches whatever its colour); so does one whose table is the palette one entry
// further on, after a transparent entry 0 (paint programs insert one when a picture gains transparency):
// its index i + 1 is index i. Any other picture has each pixel's colour snapped and looked up in the
// palette (the lowest index holding it). What matches nothing becomes index 0 and is counted.
struct ColourMatch {
    IndexedImage image;
    std::int64_t unmatchedPixels = 0;
    std::vector<QRgb> unmatchedColours; // distinct snapped colours that matched nothing, in order first seen
    // For each pixel matched by a colour the palette holds at more than one index, those indices (bit i for
    // index i), row by row; 0 for every other pixel. Empty when no pixel is such.
    std::vector<std::uint16_t> sameColourIndices;
};
ColourMatch matchColours(const QImage& picture, const Palette& palette);

// The matched picture with, at each pixel whose colour the palette holds at several indices, the index that
// current (the indices the ROM holds there now, same size) has when it is one of them: a picture saved as
// plain colours by a paint program comes back with the indices it went out with. Elsewhere the lowest index
// stays; keptLowest, when given, receives how many pixels that was.
IndexedImage keepCurrentIndices(const ColourMatch& match, const IndexedImage& current,
                                std::int64_t* keptLowest = nullptr);

} // namespace vortigan
