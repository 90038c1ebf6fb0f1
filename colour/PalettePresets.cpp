/*
 * Replaces a palette's colours with a built-in preset or the caller's custom palette, chosen by
 * index.
 */
#include "colour/PalettePresets.h"
#include "app/EditorState.h"
#include "image/palette.h"

void installPalettePreset(palette& target, int type, const PaletteColours& customPalette) {
    const bool builtIn = type >= 0 && type < builtInPresetCount;
    const PaletteColours& source = builtIn ? presetColours[type] : customPalette;
    target.clearColours();
    for (TColor colour : source)
        target.appendColour(colour);
    // Preset 5 keeps its own colour 0, as does the custom palette.
    if (builtIn && type <= 4)
        target.setColour(0, presetBackdrop);
}

void selectPalettePreset(EditorState& state, int type) {
    installPalettePreset(state.workImage.imagePalette, type, state.customPalette);
}
