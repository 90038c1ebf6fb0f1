/*
 * Installs the clicked preset into the editor state before refreshing the preview.
 */
#include "app/EditorState.h"
#include "app/Unit1.h"
#include "colour/PalettePresets.h"

void TForm1::RadioGroup1Click(TObject*) {
    selectPalettePreset(state_, RadioGroup1->ItemIndex());
    refreshPreview();
}
