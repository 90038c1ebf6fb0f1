#pragma once
#include <QImage>
#include <QRgb>
#include <array>
#include <cstdint>

namespace vortigan {

// The eight 8-bit intensities a 3-bit Mega Drive component stands for: round(c * 255 / 7).
constexpr std::array<int, 8> mdLevels = {0, 36, 73, 109, 146, 182, 219, 255};

// The lowest intensity that reduces to each component 1..7; everything below 19 reduces to 0.
constexpr std::array<int, 7> mdComponentThresholds = {19, 55, 92, 128, 164, 201, 237};

// One Mega Drive colour: three 3-bit components. The setters keep each component within 0..7 by ignoring
// values of 8 or more.
class MdColour {
  public:
    constexpr MdColour() = default;
    constexpr MdColour(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
        setRed(red);
        setGreen(green);
        setBlue(blue);
    }
    constexpr std::uint8_t red() const { return red_; }
    constexpr std::uint8_t green() const { return green_; }
    constexpr std::uint8_t blue() const { return blue_; }
    constexpr void setRed(std::uint8_t value) { red_ = value < 8 ? value : red_; }
    constexpr void setGreen(std::uint8_t value) { green_ = value < 8 ? value : green_; }
    constexpr void setBlue(std::uint8_t value) { blue_ = value < 8 ? value : blue_; }
    constexpr bool operator==(const MdColour& o) const {
        return red_ == o.red_ && green_ == o.green_ && blue_ == o.blue_;
    }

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
MdColour mdColourFromLevels(float red, float green, float blue);

// The nearest console colour of an RGB colour (alpha ignored).
constexpr MdColour toMdColour(QRgb colour) {
    return MdColour(static_cast<std::uint8_t>(reduceComponent(qRed(colour))),
                    static_cast<std::uint8_t>(reduceComponent(qGreen(colour))),
                    static_cast<std::uint8_t>(reduceComponent(qBlue(colour))));
}

// The opaque RGB colour a console colour is shown as.
constexpr QRgb toRgb(MdColour md) {
    return qRgb(expandComponent(md.red()), expandComponent(md.green()), expandComponent(md.blue()));
}

// Snaps each channel to the nearest console intensity; the result is opaque.
constexpr QRgb snapToMd(QRgb colour) {
    return toRgb(toMdColour(colour));
}

// A colour as the console stores it in colour RAM and in the ROM: a 16-bit word 0000 BBB0 GGG0 RRR0.
constexpr std::uint16_t toColourWord(MdColour md) {
    return static_cast<std::uint16_t>(md.blue() << 9 | md.green() << 5 | md.red() << 1);
}
// The bits of a colour word the console reads (BBB0 GGG0 RRR0); it ignores the others.
constexpr std::uint16_t colourWordBits = 0x0EEE;
// A word that could be a colour as the game stores it: no bit set outside the colour bits.
constexpr bool isColourWord(std::uint16_t word) {
    return (word & ~colourWordBits) == 0;
}
constexpr MdColour fromColourWord(std::uint16_t word) {
    return MdColour(static_cast<std::uint8_t>((word >> 1) & 7), static_cast<std::uint8_t>((word >> 5) & 7),
                    static_cast<std::uint8_t>((word >> 9) & 7));
}

// The picture as Format_ARGB32 with every colour channel snapped to the console's intensities; alpha is kept
// as it is. A null picture gives a null picture.
QImage snappedToMd(const QImage& picture);

} // namespace vortigan
