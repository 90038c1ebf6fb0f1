// The enlarged preview, the sprite slider, and the rotation animation with its mirrored return.
#include "preview/PictureTransforms.h"
#include "support/FormFixture.h"

namespace {

// A picture whose every pixel has its own colour.
void paintDistinct(TBitmap& picture, int width, int height) {
    // The size is set before any row is touched, because the ScanLine pointers belong to the pixel
    // memory of that size.
    picture.SetSize(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Stepping 3 bytes per pixel fits a row of 24-bit pixels only.
            std::uint8_t* p = picture.ScanLine(y) + 3 * x;
            // The column and the row each get a byte of their own, so colours stay distinct for
            // widths and heights up to 256. Pixel (2, 3) holds the bytes 2, 3 and 17.
            p[0] = static_cast<std::uint8_t>(x);
            p[1] = static_cast<std::uint8_t>(y);
            p[2] = static_cast<std::uint8_t>(x * 7 + y);
        }
}

} // namespace

TEST(PictureTransforms, ScaleRepeatsEveryPixelAsABlock) {
    TBitmap picture;
    paintDistinct(picture, 48, 48);
    // A deep copy is needed because scaleBitmap changes the picture in place.
    const QImage before = picture.image().copy();
    scaleBitmap(picture, 4.0f);
    ASSERT_EQ(picture.Width(), 192);
    ASSERT_EQ(picture.Height(), 192);
    // Integer division maps each 4 by 4 block to one source pixel: columns 4 to 7 come from column
    // 1, and pixel (191, 5) comes from (47, 1).
    for (int y = 0; y < 192; ++y)
        for (int x = 0; x < 192; ++x)
            ASSERT_EQ(picture.image().pixel(x, y), before.pixel(x / 4, y / 4)) << x << "," << y;
}

TEST(PictureTransforms, ScaleTruncatesSizesAndKeepsEmptyPicturesEmpty) {
    TBitmap empty;
    scaleBitmap(empty, 4.0f);
    EXPECT_EQ(empty.Width(), 0);
    EXPECT_EQ(empty.Height(), 0);

    TBitmap odd;
    paintDistinct(odd, 3, 5);
    scaleBitmap(odd, 1.5f); // 4.5 and 7.5 go down to 4 and 7
    EXPECT_EQ(odd.Width(), 4);
    EXPECT_EQ(odd.Height(), 7);
}

TEST(PictureTransforms, MirrorSwapsColumnsAndTwiceGivesTheFirstPictureBack) {
    // Width 1 has no column to swap with, and odd widths keep their middle column in place. At 3
    // bytes per pixel, rows of 47 and 49 take 141 and 147 bytes and need padding to a multiple of
    // four, while 48 takes 144 and needs none.
    for (int width : {1, 47, 48, 49}) {
        SCOPED_TRACE(width);
        TBitmap picture;
        paintDistinct(picture, width, 3);
        const QImage before = picture.image().copy();
        mirrorBitmap(picture);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < width; ++x)
                ASSERT_EQ(picture.image().pixel(x, y), before.pixel(width - 1 - x, y));
        mirrorBitmap(picture);
        EXPECT_EQ(picture.image(), before);
    }
}

TEST(PictureTransforms, MirrorMakesThePictureTwentyFourBit) {
    QImage indexed(1, 2, QImage::Format_Indexed8);
    indexed.setColorTable({qRgb(9, 8, 7)});
    indexed.fill(0);
    TBitmap picture;
    picture.setImage(indexed);
    mirrorBitmap(picture);
    EXPECT_EQ(picture.PixelFormat(), pf24bit);
    // With a single column the mirror moves nothing, so the colour from the table must survive the
    // change of format. The second row is read to show that the conversion goes beyond the first.
    EXPECT_EQ(picture.image().pixel(0, 1), qRgb(9, 8, 7));
}

class PreviewTest : public FormFixture {
  protected:
    void loadRom() {
        rom = makeRom();
        browseRom(rom);
    }
    // The preview box shows the current sprite enlarged four times, mirrored when asked.
    void expectPreviewShowsSprite(int sprite, bool mirrored) {
        EXPECT_EQ(state->spriteIndex, sprite);
        EXPECT_EQ(state->mirrorPreview, mirrored);
        // The expected picture is decoded afresh from the ROM file with the chosen car and
        // palette, not taken from the form's work image, so a preview left over from an earlier
        // choice does not match.
        IndexedImage expected;
        installPalettePreset(expected.imagePalette, form->RadioGroup1->ItemIndex(), state->customPalette);
        const QByteArray block = romBlock(rom, state->carIndex);
        expected.decodeSprite(reinterpret_cast<const std::uint8_t*>(block.constData()) +
                              sprite * spriteBytes);
        const QImage sprite48 = expected.renderBitmap().image();
        const QImage& shown = form->PaintBox1->surface().image();
        for (int y = 0; y < 192; ++y)
            for (int x = 0; x < 192; ++x) {
                // Mirroring is applied to the 48 source columns before enlarging: x 0 to 3 show
                // column 47, and x 188 to 191 show column 0.
                const int sx = mirrored ? 47 - x / 4 : x / 4;
                // A failed ASSERT leaves only this helper; the calling test goes on.
                ASSERT_EQ(shown.pixel(x, y), sprite48.pixel(sx, y / 4))
                    << "sprite " << sprite << " at " << x << "," << y;
            }
    }
    std::vector<TControl*> lockedWhileAnimating() {
        TForm1& f = *form;
        return {f.TrackBar1, f.ButtonSaveImage, f.ButtonSaveAllImages, f.Button2, f.Button3, f.Button4,
                f.Button8,   f.Button9};
    }
    // Starting and stopping must switch both sets of controls together: those that could disturb
    // the animation are off exactly while the timer and its speed slider are on. The controls in
    // the second loop stay enabled in both states.
    void expectAnimationControls(bool running) {
        for (TControl* control : lockedWhileAnimating())
            EXPECT_EQ(control->Enabled(), !running) << control->Name.toStdString();
        EXPECT_EQ(form->TrackBarTimerSpeed->Enabled(), running);
        EXPECT_EQ(form->Timer1->Enabled(), running);
        EXPECT_EQ(state->animating, running);
        // The casts give the list one element type, since the controls are of different classes.
        for (TControl* control :
             {static_cast<TControl*>(form->Button1), static_cast<TControl*>(form->RadioGroupGFX),
              static_cast<TControl*>(form->Button6), static_cast<TControl*>(form->RadioGroup1),
              static_cast<TControl*>(form->Button10), static_cast<TControl*>(form->Button11),
              static_cast<TControl*>(form->RadioGroup2)})
            EXPECT_TRUE(control->Enabled()) << control->Name.toStdString();
    }
    // Clicks go through the radio group, so the form's own handler starts or stops the animation.
    void animation(bool on) { form->RadioGroup2->button(on ? 1 : 0)->click(); }

    // Stays empty until loadRom is called, so a test can also run without a ROM.
    QString rom;
};

TEST_F(PreviewTest, SliderChoosesTheSpriteAndNumbersItFromOne) {
    loadRom();
    // Going to 44 first makes the later 0 a real move of the slider.
    for (int position : {44, 0, 17}) {
        SCOPED_TRACE(position);
        form->TrackBar1->SetPosition(position);
        EXPECT_EQ(form->Label2->Caption(), QString::number(position + 1));
        expectPreviewShowsSprite(position, false);
    }
}

TEST_F(PreviewTest, SpeedSliderSetsTheTimerInterval) {
    form->TrackBarTimerSpeed->SetPosition(0);
    // Both ends fit 201 minus the position, so the far right gives the shortest interval, 1, and
    // not 0.
    EXPECT_EQ(form->Timer1->Interval(), 201);
    form->TrackBarTimerSpeed->SetPosition(200);
    EXPECT_EQ(form->Timer1->Interval(), 1);
}

TEST_F(PreviewTest, RepaintDrawsTheCurrentSpriteAgain) {
    loadRom();
    form->TrackBar1->SetPosition(3);
    form->PaintBox1->Repaint();
    expectPreviewShowsSprite(3, false);
}

TEST_F(PreviewTest, OneTurnIsTwentyFourTicksWithAMirroredReturn) {
    loadRom();
    // Sprite 30 lies outside the animated range 0 to 12, so coming back to it cannot be mistaken
    // for an animation step.
    form->TrackBar1->SetPosition(30);
    animation(true);
    expectAnimationControls(true);
    // A turn has 13 sprites going up and 11 coming back, 24 in all. The last 0 is the first tick
    // of the next turn. Ticks 13 to 23 show 11 down to 1 mirrored, while the end sprites 0 and 12
    // appear once per turn, unmirrored.
    const std::vector<int> sprites = {0,  1,  2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12,
                                      11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1,  0};
    for (int tick = 0; tick < 25; ++tick) {
        SCOPED_TRACE(tick);
        form->Timer1->Tick();
        expectPreviewShowsSprite(sprites[tick], tick >= 13 && tick <= 23);
    }
    animation(false);
    expectAnimationControls(false);
    expectPreviewShowsSprite(30, false); // back to the sprite chosen before, unmirrored
    EXPECT_EQ(form->TrackBar1->Position(), 30);
    EXPECT_EQ(form->Label2->Caption(), "31");
}

TEST_F(PreviewTest, RestartGoesOnFromWhereTheAnimationStopped) {
    loadRom();
    animation(true);
    for (int tick = 0; tick < 5; ++tick)
        form->Timer1->Tick();
    animation(false);
    // Stopping puts the chosen sprite back but keeps the step: five ticks showed 0 to 4, so the
    // first tick after the restart shows 5.
    expectPreviewShowsSprite(0, false);
    animation(true);
    form->Timer1->Tick();
    expectPreviewShowsSprite(5, false);
}

TEST_F(PreviewTest, StartingOrStoppingTwiceChangesNothing) {
    loadRom();
    form->startAnimation();
    // The second tick brings up sprite 1, so a repeated start that saved the current sprite would
    // later return to 1 instead of 0.
    form->Timer1->Tick();
    form->Timer1->Tick();
    form->startAnimation(); // must not take the animated sprite as the one to return to
    form->stopAnimation();
    EXPECT_EQ(state->spriteIndex, 0);
    // Written straight into the state, so a second restore would be seen to replace the 9 with 0.
    state->spriteIndex = 9;
    form->stopAnimation(); // already stopped: no restore, no refresh
    EXPECT_EQ(state->spriteIndex, 9);
}

TEST_F(PreviewTest, WithoutARomTheAnimationStepsButDrawsNothing) {
    form->TrackBar1->SetPosition(6);
    animation(true);
    form->Timer1->Tick();
    form->Timer1->Tick();
    // The first tick selects sprite 0 and the second sprite 1, even with nothing to decode.
    EXPECT_EQ(state->spriteIndex, 1);
    animation(false);
    EXPECT_EQ(state->spriteIndex, 6);
    EXPECT_EQ(state->workImage.width, 0);
    const QImage& shown = form->PaintBox1->surface().image();
    EXPECT_EQ(shown.pixel(0, 0), qRgb(redOf(clBtnFace), greenOf(clBtnFace), blueOf(clBtnFace)));
}

TEST_F(PreviewTest, CarAndPaletteChangesShowAtOnceWhileAnimating) {
    loadRom();
    animation(true);
    form->Timer1->Tick();
    form->RadioGroupGFX->button(4)->click();
    form->RadioGroup1->button(5)->click();
    // Checked before another tick: the clicks alone must redraw sprite 0 with the new car and
    // palette. The next tick then gives sprite 1, so they did not move or restart the step.
    expectPreviewShowsSprite(0, false);
    form->Timer1->Tick();
    expectPreviewShowsSprite(1, false);
}

// Ticks arrive while a dialog of a control that stays usable is open, and use the state of that moment.
TEST_F(PreviewTest, TicksGoOnWhileADialogIsOpen) {
    loadRom();
    animation(true);
    int ticksDuringDialog = 0;
    ui.whileOpen = [&] {
        form->Timer1->Tick();
        ++ticksDuringDialog;
        EXPECT_EQ(state->firstCarOffset, defaultFirstCarOffset); // the new offset is not in force yet
    };
    ui.enterTextNext("1000");
    form->Button6->Click();
    EXPECT_EQ(ticksDuringDialog, 1);
    // One tick selects sprite 0 and leaves the step at 1, and accepting the new offset must not
    // reset it.
    EXPECT_EQ(state->animStep, 1);
    EXPECT_EQ(state->firstCarOffset, 1000);
}
