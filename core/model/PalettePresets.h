#pragma once
#include "core/model/MdColour.h"
#include "core/model/Palette.h"
#include <QString>

namespace vortigan {

// The palettes a user chooses from, in the order the window lists them.
enum class PalettePreset { Black, Blue, Red, Green, Yellow, ImportColours, Custom };
constexpr int palettePresetCount = 7;

// What colour 0 of the five colour presets (Black .. Yellow) is shown as: magenta.
constexpr QRgb presetBackdrop = qRgb(0xFF, 0x00, 0xFF);

// The palette of a built-in preset, colour 0 of the five colour presets already replaced by presetBackdrop.
// Custom is not built in: it gives defaultCustomPalette().
Palette builtInPalette(PalettePreset preset);

// The palette shown for preset: built in, or custom for PalettePreset::Custom.
Palette presetPalette(PalettePreset preset, const Palette& custom);

// What the window calls a preset: "black", "blue", "red", "green", "yellow", "import colors", "custom
// colors".
QString palettePresetCaption(PalettePreset preset);

// The custom palette every run starts with.
Palette defaultCustomPalette();

} // namespace vortigan
