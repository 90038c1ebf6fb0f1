#pragma once
#include "vcl/TColor.h"
#include <array>
#include <cstdint>

class TBitmap;

// The eight 8-bit intensities a 3-bit Mega Drive component stands for: round(c * 255 / 7).
constexpr std::array<int, 8> mdLevels = {0, 36, 73, 109, 146, 182, 219, 255};

// The lowest intensity that reduces to each component 1..7; everything below 19 reduces to 0.
constexpr std::array<int, 7> mdComponentThresholds = {19, 55, 92, 128, 164, 201, 237};

// One Mega Drive colour: three 3-bit components. The setters keep each component within 0..7 by ignoring
// values of 8 or more.
class MdColor {
  public:
    constexpr MdColor() = default;
    constexpr std::uint8_t red() const { return red_; }
    constexpr std::uint8_t green() const { return green_; }
    constexpr std::uint8_t blue() const { return blue_; }
    constexpr void setRed(std::uint8_t value) { red_ = value < 8 ? value : red_; }
    constexpr void setGreen(std::uint8_t value) { green_ = value < 8 ? value : green_; }
    constexpr void setBlue(std::uint8_t value) { blue_ = value < 8 ? value : blue_; }

  private:
    std::uint8_t red_ = 0;
    std::uint8_t green_ = 0;
    std::uint8_t blue_ = 0;
};

// Rounds halves up, towards positive infinity (2.5 gives 3, -2.5 gives -2).
std::int32_t roundHalfUp(float x);

// Component 0..7 to its intensity (mdLevels).
constexpr int expandComponent(std::uint8_t component) {
    return mdLevels[component & 7];
}

// Intensity to the nearest component; only the low 8 bits of value count.
constexpr int reduceComponent(int value) {
    const int intensity = value & 0xFF;
    int component = 0;
    for (int threshold : mdComponentThresholds)
        component += intensity >= threshold ? 1 : 0;
    return component;
}

// Builds a colour from three levels on the 0..7 scale, each rounded half up.
MdColor fromLevels(float red, float green, float blue);

constexpr MdColor fromTColor(TColor colour) {
    MdColor md;
    md.setRed(static_cast<std::uint8_t>(reduceComponent(redOf(colour))));
    md.setGreen(static_cast<std::uint8_t>(reduceComponent(greenOf(colour))));
    md.setBlue(static_cast<std::uint8_t>(reduceComponent(blueOf(colour))));
    return md;
}

constexpr TColor toTColor(MdColor md) {
    return colourFromBytes(expandComponent(md.red()), expandComponent(md.green()),
                           expandComponent(md.blue()));
}

// Snaps each channel of colour to the nearest Mega Drive intensity; bits 24-31 come back clear.
constexpr TColor quantiseColour(TColor colour) {
    return toTColor(fromTColor(colour));
}

// Snaps every pixel of bitmap to the Mega Drive colours in place; the bitmap becomes 24 bits a pixel.
void reduceBitmapToMd(TBitmap& bitmap);
