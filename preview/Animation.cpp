// The sprite slider, the rotation animation and its speed.
#include "app/EditorState.h"
#include "app/Unit1.h"
#include "vcl/StrToInt.h"

namespace {
constexpr int lastUnmirroredStep = 12; // steps 13..23 come back down through the turn, drawn mirrored
}

void TForm1::TrackBar1Change(TObject*) {
    state_.spriteIndex = TrackBar1->Position();
    Label2->SetCaption(IntToStr(TrackBar1->Position() + 1));
    refreshPreview();
}

void TForm1::RadioGroup2Click(TObject*) {
    if (RadioGroup2->ItemIndex() == 1)
        startAnimation();
    else
        stopAnimation();
}

void TForm1::startAnimation() {
    if (state_.animating)
        return;
    state_.savedSpriteIndex = state_.spriteIndex;
    state_.animating = true;
    Timer1->SetEnabled(true);
    TrackBar1->SetEnabled(false);
    TrackBarTimerSpeed->SetEnabled(true);
    for (TButton* button :
         {ButtonSaveImage, ButtonSaveAllImages, Button2, Button3, Button4, Button8, Button9})
        button->SetEnabled(false);
}

void TForm1::stopAnimation() {
    if (!state_.animating)
        return;
    state_.spriteIndex = state_.savedSpriteIndex;
    state_.animating = false;
    Timer1->SetEnabled(false);
    TrackBar1->SetEnabled(true);
    TrackBarTimerSpeed->SetEnabled(false);
    for (TButton* button :
         {ButtonSaveImage, ButtonSaveAllImages, Button2, Button3, Button4, Button8, Button9})
        button->SetEnabled(true);
    state_.mirrorPreview = false;
    refreshPreview();
}

void TForm1::Timer1Timer(TObject*) {
    state_.spriteIndex = EditorState::animFrames[state_.animStep];
    state_.mirrorPreview = state_.animStep > lastUnmirroredStep;
    refreshPreview();
    const int nextStep = state_.animStep + 1;
    state_.animStep = nextStep < static_cast<int>(EditorState::animFrames.size()) ? nextStep : 0;
}

void TForm1::TrackBarTimerSpeedChange(TObject*) {
    Timer1->SetInterval(TrackBarTimerSpeed->Max() - TrackBarTimerSpeed->Position() + 1);
}
