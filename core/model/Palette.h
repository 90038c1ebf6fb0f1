#pragma once
#include <QRgb>
#include <array>

namespace vortigan {

constexpr int paletteSize = 16;

// The 16 colours a sprite's 4-bit indices stand for, as opaque RGB. Colours may repeat.
class Palette {
  public:
    constexpr Palette() = default;
    constexpr explicit Palette(const std::array<QRgb, paletteSize>& colours) : colours_(colours) {}

    constexpr QRgb colour(int index) const { return colours_[index & 15]; }
    constexpr void setColour(int index, QRgb colour) { colours_[index & 15] = colour; }
    // The lowest index holding colour (RGB compared, alpha ignored), or -1.
    constexpr int indexOf(QRgb colour) const {
        for (int i = 0; i < paletteSize; ++i)
            if (((colours_[i] ^ colour) & 0xFFFFFF) == 0)
                return i;
        return -1;
    }
    constexpr const std::array<QRgb, paletteSize>& colours() const { return colours_; }
    constexpr bool operator==(const Palette& other) const {
        for (int i = 0; i < paletteSize; ++i)
            if (colours_[i] != other.colours_[i])
                return false;
        return true;
    }
    constexpr bool operator!=(const Palette& other) const { return !(*this == other); }

  private:
    std::array<QRgb, paletteSize> colours_{};
};

} // namespace vortigan
