/*
 * Builds the fixed palettes as compile-time tables and hands them out by preset. Five share one
 * table of console components and differ in four colours, the sixth is written in 8-bit colours
 * and snapped, and a separate table holds the starting custom palette. Lookups pass through
 * isBuiltIn before a preset's number is used as an index. presetBackdrop is put in when a palette
 * is handed out, so the tables themselves keep black at colour 0 of the five colour presets.
 */
#include "core/model/PalettePresets.h"

namespace vortigan {

namespace {

using Colours = std::array<QRgb, paletteSize>;

// Each colour as its three console components, red, green, blue.
constexpr Colours fromComponents(const std::array<MdColour, paletteSize>& components) {
    // The braces are needed in a constexpr function before C++20, which may not leave a local
    // uninitialised; the loop then overwrites all 16 entries.
    Colours colours{};
    for (int i = 0; i < paletteSize; ++i)
        colours[i] = toRgb(components[i]);
    return colours;
}

// Passes each colour through snapToMd. Only the import set needs this, since the other tables are
// written in console components to begin with.
constexpr Colours snapped(const Colours& constants) {
    Colours colours{};
    for (int i = 0; i < paletteSize; ++i)
        colours[i] = snapToMd(constants[i]);
    return colours;
}

// Colours 4..14 are shared by the five colour presets; colours 1..3 and 15 give each its hue. Colour 0 is
// black in the table and shown as presetBackdrop.
constexpr std::array<MdColour, paletteSize> colouredPreset(MdColour c1, MdColour c2, MdColour c3,
                                                           MdColour c15) {
    // Position decides the index: c1 to c3 land at 1 to 3 and c15 at 15, so a row added or dropped
    // here shifts every colour after it in all five presets.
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

// The six built-in palettes in PalettePreset order.
constexpr std::array<Colours, 6> builtInColours = {
    fromComponents(colouredPreset({2, 2, 2}, {1, 1, 1}, {0, 0, 0}, {6, 0, 0})), // Black
    fromComponents(colouredPreset({3, 4, 6}, {2, 2, 6}, {1, 1, 5}, {5, 0, 0})), // Blue
    fromComponents(colouredPreset({6, 1, 2}, {5, 0, 0}, {4, 0, 0}, {6, 0, 0})), // Red
    fromComponents(colouredPreset({0, 5, 0}, {0, 3, 0}, {0, 1, 0}, {6, 0, 0})), // Green
    fromComponents(colouredPreset({7, 6, 0}, {5, 3, 0}, {4, 1, 0}, {6, 0, 0})), // Yellow
    // ImportColours: plain 8-bit colours, snapped onto the console's colours.
    snapped({qRgb(0x00, 0x80, 0x00), qRgb(0xFF, 0x00, 0x00), qRgb(0xAA, 0x00, 0x00), qRgb(0x55, 0x00, 0x00),
             qRgb(0x00, 0xE0, 0xE0), qRgb(0x00, 0x00, 0xE0), qRgb(0x80, 0x00, 0x80), qRgb(0x80, 0x00, 0x80),
             qRgb(0x80, 0x00, 0x80), qRgb(0x80, 0x00, 0x80), qRgb(0x80, 0x00, 0x80), qRgb(0xE0, 0xE0, 0xE0),
             qRgb(0xA0, 0xA0, 0xA0), qRgb(0x40, 0x40, 0x40), qRgb(0x00, 0x00, 0x00), qRgb(0xFF, 0xFF, 0x00)}),
};

// Colour 0 is white here and stays white, because defaultCustomPalette hands the table out without
// putting in presetBackdrop.
constexpr Colours defaultCustomColours = fromComponents({{{7, 7, 7},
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

// A value outside the enumerators (from a cast) counts as Custom, like Custom itself.
bool isBuiltIn(PalettePreset preset) {
    // A cast can give the enum a negative number too, so both ends of the range are tested.
    const int value = static_cast<int>(preset);
    // Ties the enum's order to the table: ImportColours is 5 and passes, Custom is 6, equal to the
    // table's size, and fails. A new built-in preset needs its table entry at the same position,
    // before Custom.
    return value >= 0 && value < static_cast<int>(builtInColours.size());
}

} // namespace

Palette builtInPalette(PalettePreset preset) {
    // Must come before the table lookup, which Custom would index one past the end.
    if (!isBuiltIn(preset))
        return defaultCustomPalette();
    Palette palette(builtInColours[static_cast<int>(preset)]);
    // ImportColours keeps its own colour 0, the snapped green from the table.
    if (preset != PalettePreset::ImportColours)
        palette.setColour(0, presetBackdrop);
    return palette;
}

// Tests isBuiltIn itself instead of leaving it to builtInPalette, which would answer Custom with
// the default colours and not with the caller's custom palette.
Palette presetPalette(PalettePreset preset, const Palette& custom) {
    return isBuiltIn(preset) ? builtInPalette(preset) : custom;
}

Palette defaultCustomPalette() {
    return Palette(defaultCustomColours);
}

// CarEditor::savePalette also puts this caption into the name it passes to writePaletteFile, so
// new wording here reaches more than the window.
QString palettePresetCaption(PalettePreset preset) {
    switch (preset) {
    case PalettePreset::Black:
        return QStringLiteral("black");
    case PalettePreset::Blue:
        return QStringLiteral("blue");
    case PalettePreset::Red:
        return QStringLiteral("red");
    case PalettePreset::Green:
        return QStringLiteral("green");
    case PalettePreset::Yellow:
        return QStringLiteral("yellow");
    case PalettePreset::ImportColours:
        return QStringLiteral("import colors");
    // Leaves the switch for the return below, which also serves values outside the enumerators.
    // With no default label, compilers can warn when a new enumerator has no caption.
    case PalettePreset::Custom:
        break;
    }
    return QStringLiteral("custom colors");
}

} // namespace vortigan
