// Save Animation in the preview's context menu: what it asks, and that the GIF holds what the preview shows
// as the animation plays, at the speed slider's pace.
#include "WindowFixture.h"
#include "core/model/PalettePresets.h"
#include "editor/CarSlots.h"
#include "gui/AnimationDialog.h"
#include "support/GifFrames.h"
#include <QAction>
#include <QCheckBox>
#include <QComboBox>

using namespace vortigan;

namespace {

using WindowSaveAnimation = WindowFixture;

void saveAnimationFromMenu(const WindowFixture& fixture) {
    fixture.control<QAction>("saveAnimationAction")->trigger();
}

TEST_F(WindowSaveAnimation, SavesWhatThePreviewShowsAtTheSpeedSlidersPace) {
    SKIP_WITHOUT_GIF_READER();
    QStringList menu;
    for (const QAction* action : control<QWidget>("spritePreview")->actions())
        menu << action->text();
    EXPECT_EQ(menu, (QStringList{QStringLiteral("Edit Sprite..."), QStringLiteral("Save Animation...")}));
    saveAnimationFromMenu(*this); // before a ROM is chosen: greyed, and asks nothing
    EXPECT_TRUE(seam.shown.empty());

    openRom();
    choose("carChoice", 2);
    choose("paletteChoice", int(PalettePreset::Blue));
    choose("animationChoice", 1);
    seam.shown.clear();
    const struct {
        int speed;
        AnimationChoice proposed, chosen;
        int frameMs; // as the GIF holds it
    } cases[] = {
        {150, {4, false}, {4, false}, 50}, // the window's start: 51 ms, 4x as the preview
        {171, {4, false}, {2, true}, 30},  // 30 ms
        {200, {2, true}, {8, false}, 20},  // 1 ms: the shortest a GIF frame shows as asked
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speed);
        slider("speedSlider")->setValue(c.speed);
        const QString path = folder.path(QStringLiteral("turn-%1.gif").arg(c.speed));
        seam.chooseFileNext(path);
        seam.chooseAnimationNext(c.chosen);
        seam.shown.clear();
        saveAnimationFromMenu(*this);
        ASSERT_EQ(seam.shown.size(), 2u) << seam.said().join('\n').toStdString(); // file, then options
        EXPECT_EQ(seam.shown[0].request.nameFilters, QStringList{QStringLiteral("GIF animations (*.gif)")});
        EXPECT_EQ(seam.shown[1].proposed.scale, c.proposed.scale);
        EXPECT_EQ(seam.shown[1].proposed.colourZeroTransparent, c.proposed.colourZeroTransparent);

        // Byte for byte what the editor writes with those settings; frames and delays as decoded.
        CarEditor same;
        ASSERT_TRUE(same.openRom(rom).isDone());
        same.chooseCar(2);
        same.choosePalette(PalettePreset::Blue);
        const QString expected = folder.path(QStringLiteral("expected.gif"));
        ASSERT_TRUE(same.saveAnimation(expected, {c.chosen.scale, frameIntervalMs(c.speed),
                                                  c.chosen.colourZeroTransparent})
                        .isDone());
        EXPECT_EQ(readFileBytes(path), readFileBytes(expected));
        const GifFrames gif = readGifFrames(path);
        ASSERT_EQ(gif.frames.size(), 24u) << gif.error.toStdString();
        for (int delay : gif.delaysMs)
            EXPECT_EQ(delay, c.frameMs);
    }
    EXPECT_EQ(seam.unscripted, 0);
}

// At 4x without transparency each frame is the very picture the preview shows at that tick.
TEST_F(WindowSaveAnimation, EachFrameIsThePreviewOfItsTick) {
    SKIP_WITHOUT_GIF_READER();
    openRom();
    choose("carChoice", 5);
    const QString path = folder.path(QStringLiteral("turn.gif"));
    seam.chooseFileNext(path);
    seam.chooseAnimationNext({4, false});
    saveAnimationFromMenu(*this);
    const GifFrames gif = readGifFrames(path);
    ASSERT_EQ(gif.frames.size(), 24u) << gif.error.toStdString();
    choose("animationChoice", 1);
    for (std::size_t i = 0; i < 24; ++i) {
        SCOPED_TRACE(i);
        tick();
        EXPECT_EQ(gif.frames[i].convertToFormat(QImage::Format_RGB32), shownPreview());
    }
}

TEST_F(WindowSaveAnimation, CancellingEitherDialogWritesNothing) {
    openRom();
    seam.cancelFileNext();
    saveAnimationFromMenu(*this);
    seam.chooseFileNext(folder.path(QStringLiteral("turn.gif")));
    seam.cancelAnimationNext();
    saveAnimationFromMenu(*this);
    EXPECT_FALSE(fileExists(folder.path(QStringLiteral("turn.gif"))));
    EXPECT_TRUE(seam.said().isEmpty());
    // A name that is no GIF is refused with the reason.
    seam.chooseFileNext(folder.path(QStringLiteral("turn.png")));
    seam.chooseAnimationNext({4, false});
    saveAnimationFromMenu(*this);
    EXPECT_EQ(seam.errors(),
              QStringList{QStringLiteral("Cannot create file \"%1\". Animations are written as "
                                         "GIF (.gif) only.")
                              .arg(folder.path(QStringLiteral("turn.png")))});
}

} // namespace

namespace {

// The dialog itself: it starts from what is proposed and gives what is chosen.
TEST(AnimationDialogTest, ProposesAndReturnsTheChoice) {
    AnimationDialog dialog({3, true});
    auto* scale = dialog.findChild<QComboBox*>(QStringLiteral("animationScale"));
    auto* transparent = dialog.findChild<QCheckBox*>(QStringLiteral("animationTransparent"));
    ASSERT_TRUE(scale && transparent);
    EXPECT_EQ(scale->count(), 8);
    EXPECT_EQ(scale->currentText(), QStringLiteral("3x"));
    EXPECT_EQ(transparent->text(), QStringLiteral("colour 0 transparent"));
    scale->setCurrentIndex(7);
    transparent->setChecked(false);
    EXPECT_EQ(dialog.choice().scale, 8);
    EXPECT_FALSE(dialog.choice().colourZeroTransparent);
}

} // namespace
