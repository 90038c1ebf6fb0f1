#pragma once
#include "vcl/TColor.h"
#include <vector>

// An ordered list of colours; a colour's position is its palette index. Colours may repeat.
class palette {
  public:
    int colourCount() const { return static_cast<int>(colours_.size()); }
    // Entry i, or black when i is not a position of the list.
    TColor colourAt(int i) const { return i >= 0 && i < colourCount() ? colours_[i] : clBlack; }
    // The lowest position holding c (all 32 bits compared), or -1.
    int indexOf(TColor c) const;
    void clearColours() { colours_.clear(); }
    void appendColour(TColor c) { colours_.push_back(c); }
    // The caller guarantees 0 <= i < colourCount().
    void setColour(int i, TColor c) { colours_[i] = c; }

  private:
    std::vector<TColor> colours_;
};
