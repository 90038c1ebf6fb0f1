// The sprite editor window: how it opens (and when it refuses), mouse and keys turned into strokes that
// reach the ROM, its undo and redo, and how it follows the main window and the ROM on disk. The drawing
// operations and the stroke as a ROM change are tested in tests/core and tests/editor.
#include "WindowFixture.h"
#include "core/model/PalettePresets.h"
#include "core/model/SpriteCanvasRendering.h"
#include "core/model/SpriteDrawing.h"
#include "editor/RomHistory.h"
#include "gui/PreviewWidget.h"
#include "gui/SpriteCanvas.h"
#include "gui/SpriteEditorWindow.h"
#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>

using namespace vortigan;

namespace {

// Sprites are packed one after another from the start of a car's block, so sprite 2 begins at 2 *
// spriteBytes. There is no bounds check: sprite counts from 0 and the block must reach past its
// last byte.
SpriteIndices spriteIn(const QByteArray& block, int sprite) {
    return decodeSprite(reinterpret_cast<const std::uint8_t*>(block.constData()) + sprite * spriteBytes);
}

} // namespace

// Input goes in through QApplication::sendEvent, which runs the handler before it returns, so a
// test can compare the ROM with an expected sprite on the very next line.
class SpriteEditorWindowTest : public WindowFixture {
  protected:
    // Looked up afresh on each call and null until an editor exists. canvas() and the mouse
    // helpers dereference the result, so a test must have an open editor before it uses them.
    SpriteEditorWindow* spriteEditor() const { return window->findChild<SpriteEditorWindow*>(); }
    SpriteCanvas* canvas() const {
        return spriteEditor()->findChild<SpriteCanvas*>(QStringLiteral("spriteCanvas"));
    }

    void doubleClickPreview() const {
        auto* preview = control<PreviewWidget>("spritePreview");
        QMouseEvent event(QEvent::MouseButtonDblClick, QPointF(50, 50), preview->mapToGlobal(QPointF(50, 50)),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(preview, &event);
    }
    // gtest's ASSERT macros need a function returning void, so a failure here is just recorded and
    // the pointer handed back. That is why tests assert on it again before going on.
    SpriteEditorWindow* openEditor() {
        doubleClickPreview();
        SpriteEditorWindow* opened = spriteEditor();
        EXPECT_NE(opened, nullptr);
        return opened;
    }

    // The mouse on the canvas, at the middle of sprite pixel p.
    void mouse(QEvent::Type type, SpritePoint p, Qt::MouseButton button = Qt::LeftButton,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier) const {
        // The zoom is read on each event, so p keeps meaning sprite pixels after a zoom change. At
        // zoom 8, pixel 3 gives 3 * 8 + 4 = 28, well inside its square of 24 to 31.
        const int zoom = canvas()->zoom();
        const QPointF at(p.x * zoom + zoom / 2, p.y * zoom + zoom / 2);
        // Qt reports the buttons held after the event, so a release of the one button has none
        // left. A move is the reverse case: no button caused it, but the held one must be listed
        // for it to count as a drag.
        const Qt::MouseButtons held =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent event(type, at, canvas()->mapToGlobal(at),
                          type == QEvent::MouseMove ? Qt::NoButton : button, held, modifiers);
        QApplication::sendEvent(canvas(), &event);
    }
    // This hides the fixture's click, which takes a control's name; tests of this class reach that
    // one as WindowFixture::click.
    void click(SpritePoint p, Qt::MouseButton button = Qt::LeftButton,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier) const {
        mouse(QEvent::MouseButtonPress, p, button, modifiers);
        mouse(QEvent::MouseButtonRelease, p, button, modifiers);
    }
    // Sent to the editor window itself, so the result does not depend on which widget has the
    // focus.
    void key(int keyCode, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const {
        QKeyEvent event(QEvent::KeyPress, keyCode, modifiers);
        QApplication::sendEvent(spriteEditor(), &event);
    }

    SpriteIndices spriteInRom(int car, int sprite) const { return spriteIn(romBlock(car), sprite); }
};

TEST_F(SpriteEditorWindowTest, RefusedWithoutARomOrWhileTheAnimationRuns) {
    doubleClickPreview();
    EXPECT_EQ(spriteEditor(), nullptr);
    ASSERT_EQ(seam.messages().size(), 1);
    EXPECT_TRUE(seam.messages()[0].contains("Browse")) << seam.messages()[0].toStdString();

    openRom();
    choose("animationChoice", 1);
    // Drops the first refusal, so that the count of one below belongs to the second attempt alone.
    // That attempt uses the menu action, the first the double click, so both ways in are seen to
    // refuse.
    seam.shown.clear();
    control<QAction>("editSpriteAction")->trigger();
    EXPECT_EQ(spriteEditor(), nullptr);
    ASSERT_EQ(seam.messages().size(), 1);
    EXPECT_TRUE(seam.messages()[0].contains("animation")) << seam.messages()[0].toStdString();
}

TEST_F(SpriteEditorWindowTest, OpensOnTheCurrentCarAndSpriteOneAtATime) {
    openRom();
    choose("carChoice", 5);
    slider("spriteSlider")->setValue(11);
    control<QAction>("editSpriteAction")->trigger();
    SpriteEditorWindow* opened = spriteEditor();
    ASSERT_NE(opened, nullptr);
    EXPECT_TRUE(opened->isVisible());
    EXPECT_TRUE(opened->isWindow());
    // The slider counts sprites from 0 and the title from 1: value 11 is sprite 12.
    EXPECT_EQ(opened->windowTitle(), "Edit Sprite - Explosion - sprite 12 of 45");
    EXPECT_EQ(opened->shownIndices(), spriteInRom(5, 11));
    EXPECT_EQ(opened->zoom(), 8);
    EXPECT_EQ(opened->primaryIndex(), 1);
    EXPECT_EQ(opened->secondaryIndex(), 0);
    // The canvas is the sprite through the palette at 8x, under its grid.
    QImage expected;
    renderSpriteCanvas(spriteInRom(5, 11), redPalette(), 8, {}, expected);
    EXPECT_EQ(canvas()->image(), expected);

    doubleClickPreview();
    // The second double click must find the open editor and make no other.
    EXPECT_EQ(window->findChildren<SpriteEditorWindow*>().size(), 1);
    EXPECT_TRUE(seam.said().isEmpty());
    EXPECT_EQ(window->size(), QSize(440, 344)); // the main window stays as it is
}

TEST_F(SpriteEditorWindowTest, PencilStrokeIsOneRomChangeAtReleaseAndShowsInThePreview) {
    openRom();
    SpriteEditorWindow* opened = openEditor();
    ASSERT_NE(opened, nullptr);
    const QByteArray before = romBlock(0);
    key(Qt::Key_BracketRight); // primary 2
    mouse(QEvent::MouseButtonPress, {3, 3});
    // The moves jump several pixels, so the stroke has to join the points with lines. The release
    // repeats the last point and adds nothing to the expected drawing.
    mouse(QEvent::MouseMove, {8, 5});
    mouse(QEvent::MouseMove, {8, 12});
    EXPECT_EQ(romBlock(0), before); // nothing written until the button is released
    mouse(QEvent::MouseButtonRelease, {8, 12});
    SpriteIndices expected = drawLine(drawLine(spriteIn(before, 0), {3, 3}, {8, 5}, 2), {8, 5}, {8, 12}, 2);
    EXPECT_EQ(spriteInRom(0, 0), expected);
    // The stroke was on sprite 0, so everything from the second sprite to the end of the block
    // must be byte for byte as before.
    EXPECT_EQ(romBlock(0).mid(spriteBytes), before.mid(spriteBytes));
    EXPECT_EQ(shownPreview(), expectedPreview(0, 0));

    // Shift+click with the right button: a line from the last point in the secondary colour (0).
    click({20, 12}, Qt::RightButton, Qt::ShiftModifier);
    // The earlier stroke ended at (8, 12), which this line starts from and overwrites with colour
    // 0 too.
    expected = drawLine(expected, {8, 12}, {20, 12}, 0);
    EXPECT_EQ(spriteInRom(0, 0), expected);

    // The main window's Undo brings back the block as it was before the last stroke.
    WindowFixture::click("undoButton");
    // Built again from the untouched block, because expected already holds the second line. The
    // first stroke must survive the undo.
    EXPECT_EQ(spriteInRom(0, 0),
              drawLine(drawLine(spriteIn(before, 0), {3, 3}, {8, 5}, 2), {8, 5}, {8, 12}, 2));
}

TEST_F(SpriteEditorWindowTest, ToolsAndKeysDrawWhatTheySay) {
    openRom();
    slider("spriteSlider")->setValue(4);
    SpriteEditorWindow* opened = openEditor();
    ASSERT_NE(opened, nullptr);
    // Carried from step to step: each operation is applied to this copy as well as through the
    // window, so a wrong step also shows in the comparisons after it.
    SpriteIndices expected = spriteInRom(0, 4);

    click({10, 10}, Qt::LeftButton, Qt::AltModifier); // picker, whatever the tool
    EXPECT_EQ(opened->primaryIndex(), pickIndex(expected, {10, 10}));
    key(Qt::Key_I);
    click({30, 2}, Qt::RightButton);
    EXPECT_EQ(opened->secondaryIndex(), pickIndex(expected, {30, 2}));
    EXPECT_EQ(spriteInRom(0, 4), expected); // picking writes nothing

    // X swaps the two colours, so the one just picked at (30, 2) with the right button becomes the
    // primary, which the fill then uses.
    key(Qt::Key_X);
    EXPECT_EQ(opened->primaryIndex(), pickIndex(expected, {30, 2}));
    key(Qt::Key_G);
    // Taken before the click, so the expected fill uses the colour in force when the window draws.
    const std::uint8_t fillIndex = std::uint8_t(opened->primaryIndex());
    click({0, 0});
    expected = floodFill(expected, {0, 0}, fillIndex);
    EXPECT_EQ(spriteInRom(0, 4), expected);

    key(Qt::Key_H);
    expected = mirrorHorizontally(expected);
    EXPECT_EQ(spriteInRom(0, 4), expected);
    // The shifts add up: Down is expected on top of the sprite already moved Left and mirrored.
    for (const auto& [keyCode, direction] :
         {std::pair{Qt::Key_Left, ShiftDirection::Left}, std::pair{Qt::Key_Down, ShiftDirection::Down}}) {
        key(keyCode);
        expected = shiftWrapped(expected, direction);
        EXPECT_EQ(spriteInRom(0, 4), expected);
    }
    // Each press moves the zoom by 2: 8 to 10, then back through 8 to 6, where the canvas is 6 *
    // 48 = 288 pixels a side.
    key(Qt::Key_Plus);
    EXPECT_EQ(opened->zoom(), 10);
    key(Qt::Key_Minus);
    key(Qt::Key_Minus);
    EXPECT_EQ(opened->zoom(), 6);
    EXPECT_EQ(canvas()->size(), QSize(6 * 48, 6 * 48));
}

TEST_F(SpriteEditorWindowTest, UndoAndRedoGoThroughTheStrokesAsRomChanges) {
    openRom();
    SpriteEditorWindow* opened = openEditor();
    ASSERT_NE(opened, nullptr);
    const SpriteIndices original = spriteInRom(0, 0);
    key(Qt::Key_H);
    const SpriteIndices mirrored = spriteInRom(0, 0);
    key(Qt::Key_Up);
    const SpriteIndices shifted = spriteInRom(0, 0);
    // The steps below count on the mirror having been a real change. A symmetric sprite would make
    // H write nothing, and the first undo would then have no mirror to return to.
    ASSERT_NE(mirrored, original);

    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(spriteInRom(0, 0), mirrored);
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(spriteInRom(0, 0), original);
    EXPECT_FALSE(opened->canUndo());
    // Redo answers to two shortcuts, Ctrl+Shift+Z here and Ctrl+Y for the next step.
    key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(spriteInRom(0, 0), mirrored);
    key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(spriteInRom(0, 0), shifted);
    EXPECT_FALSE(opened->canRedo());
    EXPECT_EQ(opened->shownIndices(), shifted);
    EXPECT_EQ(shownPreview(), expectedPreview(0, 0));

    // In the ROM's history the strokes are two changes, and the undos and redos steps through them.
    RomHistoryState state;
    std::vector<HistoryEntry> entries;
    ASSERT_TRUE(listRomHistory(rom, state, entries).isDone());
    // Entries number from 1: the mirror is 1 and the shift 2. Undo goes from the newest back,
    // targets 2 then 1, and redo from the oldest on, 1 then 2. A redo names the change it brings
    // back, not the undo it cancels.
    const std::vector<std::pair<HistoryKind, std::vector<std::uint32_t>>> expected = {
        {HistoryKind::Change, {}}, {HistoryKind::Change, {}}, {HistoryKind::Undo, {2}},
        {HistoryKind::Undo, {1}},  {HistoryKind::Redo, {1}},  {HistoryKind::Redo, {2}}};
    // Must stop the test on a mismatch, since the loop indexes entries by the length of expected.
    ASSERT_EQ(entries.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(entries[i].record->kind, expected[i].first) << i;
        EXPECT_EQ(entries[i].record->targets, expected[i].second) << i;
    }
}

TEST_F(SpriteEditorWindowTest, FollowsTheMainWindowAndMovesItsSlider) {
    openRom();
    SpriteEditorWindow* opened = openEditor();
    ASSERT_NE(opened, nullptr);
    choose("carChoice", 2);
    EXPECT_EQ(opened->windowTitle(), "Edit Sprite - Grimbor - sprite 1 of 45");
    EXPECT_EQ(opened->shownIndices(), spriteInRom(2, 0));

    key(Qt::Key_PageDown);
    key(Qt::Key_PageDown);
    // The editor's paging moves the main window's slider, two steps from 0 to 2, and the title and
    // sprite follow.
    EXPECT_EQ(slider("spriteSlider")->value(), 2);
    EXPECT_EQ(opened->windowTitle(), "Edit Sprite - Grimbor - sprite 3 of 45");
    EXPECT_EQ(opened->shownIndices(), spriteInRom(2, 2));
    key(Qt::Key_PageUp);
    EXPECT_EQ(slider("spriteSlider")->value(), 1);

    choose("paletteChoice", int(PalettePreset::Blue));
    QImage expected;
    // PageUp left the slider at 1, so the canvas is expected to show sprite 1 of car 2 in the new
    // palette.
    renderSpriteCanvas(spriteInRom(2, 1), builtInPalette(PalettePreset::Blue), 8, {}, expected);
    EXPECT_EQ(canvas()->image(), expected);

    // The animation runs beside the editor, which stays on its sprite and shows each stroke.
    choose("animationChoice", 1);
    tick();
    tick();
    key(Qt::Key_PageDown); // the slider is locked while it runs
    EXPECT_EQ(slider("spriteSlider")->value(), 1);
    // Drawing still works while the animation has the slider locked, and reaches the ROM.
    key(Qt::Key_H);
    EXPECT_EQ(opened->shownIndices(), spriteInRom(2, 1));
    EXPECT_EQ(opened->windowTitle(), "Edit Sprite - Grimbor - sprite 2 of 45");
}

TEST_F(SpriteEditorWindowTest, ShowsTheRomChangedOnDiskAndAFailedWriteChangesNothing) {
    openRom();
    SpriteEditorWindow* opened = openEditor();
    ASSERT_NE(opened, nullptr);
    SpriteIndices sevens;
    sevens.fill(7);
    QByteArray changed = readFileBytes(rom);
    // The first car's block starts at this offset and its first sprite at the block's start, so
    // this replaces the sprite the editor has open.
    encodeSprite(sevens, reinterpret_cast<std::uint8_t*>(changed.data()) + defaultFirstCarOffset);
    writeFileBytes(rom + ".new", changed);
    // The new contents are written beside the ROM and renamed over it, so the ROM's name never
    // stands for a half-written file.
    ASSERT_TRUE(renameOver(rom + ".new", rom));
    // The window notices the change in its own time, so the test waits for it. The steps below
    // need the sprite to be all one colour.
    ASSERT_TRUE(waitFor([&] { return opened->shownIndices() == sevens; }));

    // The ROM is taken away and a folder put in its place: the stroke cannot be written.
    ASSERT_TRUE(QFile::remove(rom));
    // The file has to be gone first, as mkdir fails on a name already in use.
    ASSERT_TRUE(QDir().mkdir(rom));
    seam.shown.clear();
    key(Qt::Key_H); // a mirror of a sprite of one colour changes nothing: nothing is written, nothing said
    EXPECT_TRUE(seam.said().isEmpty());
    // The pencil's primary colour starts at 1 and the sprite is all 7, so this stroke does change
    // a pixel and a write is attempted.
    click({0, 0});
    ASSERT_EQ(seam.errors().size(), 1);
    EXPECT_TRUE(seam.errors()[0].contains("could not be written")) << seam.errors()[0].toStdString();
    EXPECT_TRUE(QFileInfo(rom).isDir());
    // Neither the change made on disk, the mirror without effect nor the failed stroke leaves a
    // step to undo.
    EXPECT_FALSE(opened->canUndo());
}
