// Palettes in and out as pictures one pixel high, one pixel a colour.
#include "app/EditorState.h"
#include "app/Unit1.h"
#include "colour/MdColor.h"
#include "colour/PalettePresets.h"

void TForm1::Button10Click(TObject*) {
    if (!SavePictureDialog1->Execute())
        return;
    state_.workImage.paletteStrip().SaveToFile(SavePictureDialog1->FileName);
}

void TForm1::Button11Click(TObject*) {
    if (!OpenPictureDialog1->Execute())
        return;
    TBitmap picture;
    picture.LoadFromFile(OpenPictureDialog1->FileName);
    state_.workImage.paletteFromBitmap(picture);
    for (int i = 0; i < paletteSize; ++i)
        state_.customPalette[i] = quantiseColour(state_.workImage.imagePalette.colourAt(i));
    RadioGroup1->SetItemIndex(customPreset); // when this changes the choice, its handler installs it at once
    selectPalettePreset(state_, customPreset);
    refreshPreview();
}
