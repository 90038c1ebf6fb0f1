// The built-in palettes, the backdrop colour of the five colour presets, and the custom palette.
#include "core/model/PalettePresets.h"
#include <array>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace vortigan;

namespace {

// The table holds 0xRRGGBB values with an alpha byte of zero, while QRgb equality compares all 32
// bits. 0x6D92DB becomes 0xFF6D92DB here; without this step the expected colours would differ from
// opaque ones in alpha alone.
constexpr QRgb opaque(QRgb rgb) {
    return 0xFF000000u | rgb;
}

constexpr QRgb magenta = qRgb(0xFF, 0x00, 0xFF);
// Index of the last column of presetTable, so it has to follow the column order given there.
constexpr int customColumn = 6;

// All seven palettes, colour by colour as 0xRRGGBB, before colour 0 of the five colour presets is replaced.
// Columns: black, blue, red, green, yellow, import colours, default custom palette.
constexpr std::array<std::array<QRgb, palettePresetCount>, paletteSize> presetTable = {{
    {0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0x009200, 0xFFFFFF},
    {0x494949, 0x6D92DB, 0xDB2449, 0x00B600, 0xFFDB00, 0xFF0000, 0x920000},
    {0x242424, 0x4949DB, 0xB60000, 0x006D00, 0xB66D00, 0xB60000, 0xFF0000},
    {0x000000, 0x2424B6, 0x920000, 0x002400, 0x922400, 0x490000, 0x009200},
    {0x494949, 0x494949, 0x494949, 0x494949, 0x494949, 0x00DBDB, 0x929200},
    {0x242424, 0x242424, 0x242424, 0x242424, 0x242424, 0x0000DB, 0xFF9200},
    {0x006D49, 0x006D49, 0x006D49, 0x006D49, 0x006D49, 0x920092, 0x00FF00},
    {0x006D49, 0x006D49, 0x006D49, 0x006D49, 0x006D49, 0x920092, 0x92FF00},
    {0x006D49, 0x006D49, 0x006D49, 0x006D49, 0x006D49, 0x920092, 0xFFFF00},
    {0x006D49, 0x006D49, 0x006D49, 0x006D49, 0x006D49, 0x920092, 0x0000FF},
    {0x006D49, 0x006D49, 0x006D49, 0x006D49, 0x006D49, 0x920092, 0x9200FF},
    {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xDBDBDB, 0xFF00FF},
    {0xB6B6B6, 0xB6B6B6, 0xB6B6B6, 0xB6B6B6, 0xB6B6B6, 0x929292, 0x0092FF},
    {0x494949, 0x494949, 0x494949, 0x494949, 0x494949, 0x494949, 0x9292FF},
    {0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0x00FFFF},
    {0xDB0000, 0xB60000, 0xDB0000, 0xDB0000, 0xDB0000, 0xFFFF00, 0x000000},
}};

// Reads down one column, the row being the colour number: column 1 starts 0x000000, 0x6D92DB,
// 0x4949DB. Colour 0 comes straight from the table, so a test that expects the backdrop has to
// replace it afterwards.
Palette presetColumn(int column) {
    Palette palette;
    for (int i = 0; i < paletteSize; ++i)
        palette.setColour(i, opaque(presetTable[i][column]));
    return palette;
}

// A custom palette unlike the default, so that a test can tell which one was read.
Palette someCustomPalette() {
    Palette palette;
    // Each of the three levels stays within 0 to 7; for i = 9 they are 1, 4 and 6. Entries eight
    // apart share the first and third level but differ in the second, so all sixteen colours are
    // distinct and a swapped index shows.
    for (int i = 0; i < paletteSize; ++i)
        palette.setColour(
            i, toRgb(MdColour(static_cast<std::uint8_t>(i % 8), static_cast<std::uint8_t>(i / 2 % 8),
                              static_cast<std::uint8_t>(7 - i % 8))));
    return palette;
}

// Copied into a vector so that EXPECT_EQ compares colour by colour and prints both lists when they
// differ.
std::vector<QRgb> coloursOf(const Palette& palette) {
    return {palette.colours().begin(), palette.colours().end()};
}

TEST(PalettePresets, EachPresetGivesItsSixteenColours) {
    const Palette custom = someCustomPalette();
    struct Case {
        const char* name;
        PalettePreset preset;
        Palette expected;
    };
    std::vector<Case> cases;
    const char* names[] = {"black", "blue", "red", "green", "yellow"};
    // The cast relies on the preset numbers 0 to 4 standing in the order of the table's columns;
    // reordering either one breaks these cases.
    for (int column = 0; column < 5; ++column) {
        Palette expected = presetColumn(column);
        expected.setColour(0, magenta);
        cases.push_back({names[column], static_cast<PalettePreset>(column), expected});
    }
    // Column 5 goes in unmodified, so its colour 0 stays 0x009200 instead of turning magenta.
    cases.push_back({"import colours keep green as colour 0", PalettePreset::ImportColours, presetColumn(5)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(coloursOf(builtInPalette(c.preset)), coloursOf(c.expected));
        EXPECT_EQ(coloursOf(presetPalette(c.preset, custom)), coloursOf(c.expected)) << "custom not read";
    }
}

TEST(PalettePresets, CustomGivesTheCustomPaletteAsItIs) {
    const Palette custom = someCustomPalette();
    EXPECT_EQ(coloursOf(presetPalette(PalettePreset::Custom, custom)), coloursOf(custom));
    // White, the table's colour 0 for this column, must survive: the backdrop replacement does not
    // apply here.
    EXPECT_EQ(coloursOf(defaultCustomPalette()), coloursOf(presetColumn(customColumn)));
    EXPECT_EQ(coloursOf(builtInPalette(PalettePreset::Custom)), coloursOf(defaultCustomPalette()));
    // A preset number beyond the list (a choice read from elsewhere) counts as custom, not as a table row.
    for (int value : {-1, palettePresetCount, 100}) {
        SCOPED_TRACE("preset " + std::to_string(value));
        // The values tried are one below the range, the first one past it and one far past it.
        // presetPalette falls back to the palette it was handed, builtInPalette to the default
        // one, as it is handed none.
        EXPECT_EQ(coloursOf(presetPalette(static_cast<PalettePreset>(value), custom)), coloursOf(custom));
        EXPECT_EQ(coloursOf(builtInPalette(static_cast<PalettePreset>(value))),
                  coloursOf(defaultCustomPalette()));
    }
}

TEST(PalettePresets, EveryColourIsAnOpaqueConsoleColour) {
    std::vector<QRgb> all = coloursOf(defaultCustomPalette());
    for (int preset = 0; preset < palettePresetCount; ++preset) {
        const std::vector<QRgb> colours = coloursOf(builtInPalette(static_cast<PalettePreset>(preset)));
        all.insert(all.end(), colours.begin(), colours.end());
    }
    // Added on its own, so the backdrop is checked whether or not a preset shows it.
    all.push_back(presetBackdrop);
    for (QRgb colour : all) {
        SCOPED_TRACE(std::to_string(colour));
        // A colour passes only if snapping gives back the same 32 bits, the alpha byte included.
        EXPECT_EQ(snapToMd(colour), colour);
    }
}

} // namespace
