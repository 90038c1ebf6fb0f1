#pragma once
#include "vcl/TColor.h"
#include <functional>

class TBitmap;

// A rectangle with exclusive right and bottom edges.
struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
};

inline TRect Rect(int left, int top, int right, int bottom) {
    return TRect{left, top, right, bottom};
}

// The drawing surface of a bitmap. Copies work on whole rows; a stretch replicates pixels (nearest
// neighbour), never smooths. changed, when given, runs after every drawing call (a paint box uses it to
// bring its pixels to the screen).
class TCanvas {
  public:
    explicit TCanvas(TBitmap& target, std::function<void()> changed = {});
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    // Draws picture unscaled with its top-left corner at (x, y).
    void Draw(int x, int y, const TBitmap& picture);
    // Draws picture stretched to fill dest.
    void StretchDraw(const TRect& dest, const TBitmap& picture);
    // Copies sourceRect of source's surface into dest of this one, stretching when the sizes differ.
    void CopyRect(const TRect& dest, TCanvas& source, const TRect& sourceRect);
    // Paints the whole surface in one colour.
    void Fill(TColor colour);

    TBitmap& target() { return target_; }

  private:
    TBitmap& target_;
    std::function<void()> changed_;
};
