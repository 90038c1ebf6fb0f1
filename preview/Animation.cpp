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

// Runs the timer and locks the sprite slider and the buttons that read or write sprites or blocks while the
// animation runs; the speed slider works only then.
void TForm1::setAnimationControls(bool running) {
    Timer1->SetEnabled(running);
    TrackBar1->SetEnabled(!running);
    TrackBarTimerSpeed->SetEnabled(running);
    for (TButton* button :
         {ButtonSaveImage, ButtonSaveAllImages, Button2, Button3, Button4, Button8, Button9})
        button->SetEnabled(!running);
}

void TForm1::startAnimation() {
    if (state_.animating)
        return;
    state_.savedSpriteIndex = state_.spriteIndex;
    state_.animating = true;
    setAnimationControls(true);
}

void TForm1::stopAnimation() {
    if (!state_.animating)
        return;
    state_.spriteIndex = state_.savedSpriteIndex;
    state_.animating = false;
    setAnimationControls(false);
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
