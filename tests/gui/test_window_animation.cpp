// The rotation animation as the window runs it: what it locks, its timer, what each tick shows, and ticks
// that arrive while a dialog is open.
#include "WindowFixture.h"
#include "core/model/PalettePresets.h"
#include <QLabel>
#include <QTimer>

using namespace vortigan;

class WindowAnimation : public WindowFixture {
  protected:
    void animation(bool on) const { choose("animationChoice", on ? 1 : 0); }
    QTimer* timer() const { return control<QTimer>("animationTimer"); }

    // The controls the animation locks, and those it leaves alone.
    static constexpr const char* locked[] = {"spriteSlider",     "saveSpriteButton", "saveSheetButton",
                                             "exportButton",     "importButton",     "undoButton",
                                             "openSpriteButton", "openSheetButton"};
    static constexpr const char* unlocked[] = {
        "openRomButton",     "carBox",       "changeOffsetButton", "paletteBox", "savePaletteButton",
        "openPaletteButton", "animationBox", "romPathEdit"};

    void expectRunning(bool running) const {
        for (const char* name : locked)
            EXPECT_EQ(control<QWidget>(name)->isEnabled(), !running) << name;
        for (const char* name : unlocked)
            EXPECT_TRUE(control<QWidget>(name)->isEnabled()) << name;
        EXPECT_EQ(slider("speedSlider")->isEnabled(), running);
        EXPECT_EQ(timer()->isActive(), running);
        EXPECT_EQ(editor.isAnimating(), running);
    }
};

TEST_F(WindowAnimation, RunningLocksTheSpriteControlsAndStoppingUnlocksThem) {
    openRom();
    animation(true);
    expectRunning(true);
    seam.shown.clear();
    click("exportButton"); // locked: asks nothing
    click("undoButton");
    EXPECT_TRUE(seam.shown.empty());
    animation(false);
    expectRunning(false);
}

TEST_F(WindowAnimation, SpeedSliderSetsTheTimeBetweenFrames) {
    for (const auto& [position, interval] : {std::pair{0, 201}, {200, 1}, {150, 51}}) {
        slider("speedSlider")->setValue(position);
        EXPECT_EQ(timer()->interval(), interval) << position;
    }
}

// Ticks show the turn, the way back mirrored; stopping shows the sprite chosen before, which the slider and
// its number still show.
TEST_F(WindowAnimation, TicksShowTheTurnAndStoppingBringsBackTheChosenSprite) {
    openRom();
    slider("spriteSlider")->setValue(30);
    animation(true);
    EXPECT_EQ(shownPreview(), expectedPreview(0, 30)); // nothing is drawn before the first tick
    tick();
    EXPECT_EQ(shownPreview(), expectedPreview(0, 0));
    for (int i = 0; i < 13; ++i)
        tick();
    EXPECT_EQ(shownPreview(), expectedPreview(0, 11, true));
    animation(false);
    EXPECT_EQ(shownPreview(), expectedPreview(0, 30));
    EXPECT_EQ(slider("spriteSlider")->value(), 30);
    EXPECT_EQ(control<QLabel>("spriteNumberLabel")->text(), "31");
    tick(); // the timer has stopped
    EXPECT_EQ(shownPreview(), expectedPreview(0, 30));
}

TEST_F(WindowAnimation, CarAndPaletteChangesShowAtOnceWhileRunning) {
    openRom();
    animation(true);
    tick();
    tick();
    choose("carChoice", 4);
    EXPECT_EQ(shownPreview(), expectedPreview(4, 1));
    choose("paletteChoice", int(PalettePreset::Yellow));
    EXPECT_EQ(shownPreview(), expectedPreview(4, 1, false, builtInPalette(PalettePreset::Yellow)));
    tick();
    EXPECT_EQ(shownPreview(), expectedPreview(4, 2, false, builtInPalette(PalettePreset::Yellow)));
}

// Ticks go on while a dialog of a control that stays usable is open, with the state of that moment.
TEST_F(WindowAnimation, TicksGoOnWhileADialogIsOpen) {
    openRom();
    animation(true);
    int ticksDuringDialog = 0;
    seam.whileOpen = [&] {
        tick();
        ++ticksDuringDialog;
        EXPECT_EQ(editor.firstCarOffset(), defaultFirstCarOffset); // the new offset is not in force yet
    };
    seam.enterTextNext(QString::number(defaultFirstCarOffset + carBlockSize));
    click("changeOffsetButton");
    EXPECT_EQ(ticksDuringDialog, 1);
    EXPECT_EQ(editor.animation().step(), 1);
    EXPECT_EQ(shownPreview(), expectedPreview(1, 0));
    EXPECT_TRUE(seam.errors().isEmpty());
}
