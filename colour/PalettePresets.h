#pragma once
#include "colour/MdColor.h"
#include <array>

class palette;
struct EditorState;

constexpr int paletteSize = 16;
constexpr int builtInPresetCount = 6; // presets 0..5; preset 6 is the custom palette
constexpr int customPreset = 6;
using PaletteColours = std::array<TColor, paletteSize>;

// What colour 0 of presets 0..4 is shown as: magenta.
constexpr TColor presetBackdrop = 0xFF00FF;

struct Components {
    std::uint8_t red, green, blue;
};

namespace detail {
constexpr PaletteColours fromComponents(const std::array<Components, paletteSize>& components) {
    PaletteColours colours{};
    for (int i = 0; i < paletteSize; ++i) {
        MdColor md;
        md.setRed(components[i].red);
        md.setGreen(components[i].green);
        md.setBlue(components[i].blue);
        colours[i] = toTColor(md);
    }
    return colours;
}
constexpr PaletteColours quantised(const PaletteColours& constants) {
    PaletteColours colours{};
    for (int i = 0; i < paletteSize; ++i)
        colours[i] = quantiseColour(constants[i]);
    return colours;
}
// Colours 4..14 are shared by presets 0..4; colours 1..3 and 15 give each its hue.
constexpr std::array<Components, paletteSize> colouredPreset(Components c1, Components c2, Components c3,
                                                             Components c15) {
    return {{{0, 0, 0},
             c1,
             c2,
             c3,
             {2, 2, 2},
             {1, 1, 1},
             {0, 3, 2},
             {0, 3, 2},
             {0, 3, 2},
             {0, 3, 2},
             {0, 3, 2},
             {7, 7, 7},
             {5, 5, 5},
             {2, 2, 2},
             {0, 0, 0},
             c15}};
}
} // namespace detail

// The six built-in palettes, as red, green, blue components (presets 0..4) and as 24-bit constants snapped
// to the Mega Drive grid (preset 5). Colour 0 of presets 0..4 is replaced by presetBackdrop when chosen.
constexpr std::array<PaletteColours, builtInPresetCount> presetColours = {
    detail::fromComponents(detail::colouredPreset({2, 2, 2}, {1, 1, 1}, {0, 0, 0}, {6, 0, 0})), // black
    detail::fromComponents(detail::colouredPreset({3, 4, 6}, {2, 2, 6}, {1, 1, 5}, {5, 0, 0})), // blue
    detail::fromComponents(detail::colouredPreset({6, 1, 2}, {5, 0, 0}, {4, 0, 0}, {6, 0, 0})), // red
    detail::fromComponents(detail::colouredPreset({0, 5, 0}, {0, 3, 0}, {0, 1, 0}, {6, 0, 0})), // green
    detail::fromComponents(detail::colouredPreset({7, 6, 0}, {5, 3, 0}, {4, 1, 0}, {6, 0, 0})), // yellow
    detail::quantised({0x008000, 0x0000FF, 0x0000AA, 0x000055, 0xE0E000, 0xE00000, 0x800080, 0x800080,
                       0x800080, 0x800080, 0x800080, 0xE0E0E0, 0xA0A0A0, 0x404040, 0x000000,
                       0x00FFFF}), // import colors
};

// The custom palette every run starts with.
constexpr PaletteColours defaultCustomPalette = detail::fromComponents({{{7, 7, 7},
                                                                         {4, 0, 0},
                                                                         {7, 0, 0},
                                                                         {0, 4, 0},
                                                                         {4, 4, 0},
                                                                         {7, 4, 0},
                                                                         {0, 7, 0},
                                                                         {4, 7, 0},
                                                                         {7, 7, 0},
                                                                         {0, 0, 7},
                                                                         {4, 0, 7},
                                                                         {7, 0, 7},
                                                                         {0, 4, 7},
                                                                         {4, 4, 7},
                                                                         {0, 7, 7},
                                                                         {0, 0, 0}}});

// Makes target exactly the 16 colours of preset type: 0..5 built in, any other value the custom palette.
void installPalettePreset(palette& target, int type, const PaletteColours& customPalette);

// Installs preset type into the working image's palette; pixels and size are left alone.
void selectPalettePreset(EditorState& state, int type);
