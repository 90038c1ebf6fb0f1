/*
 * Turns mouse and keys into changes of one sprite, which the CarEditor writes into the ROM. A
 * pencil stroke runs through press, drag and release and is drawn on indices_ alone until the
 * release; fills, mirrors and shifts go through writeIfItChanges. Both paths meet in writeStroke,
 * which records the stroke for undo, and afterWrite, which reports a failure and reads the sprite
 * back through showRom. While stroking_ is set, showRom and the undo and redo methods return at
 * once, so the stroke under way is not lost.
 */
#include "gui/SpriteEditorWindow.h"
#include "core/model/CarBlock.h"
#include "core/model/SpriteCanvasRendering.h"
#include "editor/CarEditor.h"
#include "editor/CarSlots.h"
#include "gui/HandlerGuard.h"
#include "gui/ModalSeam.h"
#include "gui/PaletteSwatchBar.h"
#include "gui/PreviewWidget.h"
#include "gui/SpriteCanvas.h"
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <cstddef>
#include <initializer_list>

namespace vortigan {

namespace {

// The zooms Ctrl+wheel and + / - step through.
constexpr std::array<int, 7> zooms = {4, 6, 8, 10, 12, 14, 16};
// Must be one of zooms, because stepZoom looks the canvas's current zoom up in that list.
constexpr int startZoom = 8;

// The button is returned without a parent. The button group does not own it; the window's layout
// adopts it later.
QPushButton* toolButton(const char* name, const QString& caption, const QString& tip) {
    auto* button = new QPushButton(caption);
    button->setObjectName(QLatin1String(name));
    button->setCheckable(true);
    button->setToolTip(tip);
    return button;
}

} // namespace

SpriteEditorWindow::SpriteEditorWindow(CarEditor& editor, QWidget* parent)
    : QWidget(parent, Qt::Window), editor_(editor) {
    setObjectName(QStringLiteral("spriteEditor"));
    // Closing deletes the window, so it has to be created with new, and a plain pointer to it kept
    // elsewhere dangles after the close.
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_QuitOnClose, false); // the program ends with its main window, open editor or not
    // Lets the window itself hold the keyboard focus, which keyPressEvent depends on.
    setFocusPolicy(Qt::StrongFocus);
    // The controls come first: showRom uses the swatches, the views and the undo buttons without
    // checking for null.
    buildControls();
    showRom();
}

SpriteEditorWindow::~SpriteEditorWindow() = default;

void SpriteEditorWindow::buildControls() {
    canvas_ = new SpriteCanvas;
    canvas_->setObjectName(QStringLiteral("spriteCanvas"));
    canvas_->setZoom(startZoom);
    actualSize_ = new PreviewWidget;
    actualSize_->setObjectName(QStringLiteral("actualSizeView"));
    actualSize_->setFixedSize(spriteSide, spriteSide);
    doubleSize_ = new PreviewWidget;
    doubleSize_->setObjectName(QStringLiteral("doubleSizeView"));
    doubleSize_->setFixedSize(2 * spriteSide, 2 * spriteSide);
    swatches_ = new PaletteSwatchBar;
    swatches_->setObjectName(QStringLiteral("swatchBar"));
    coloursLabel_ = new QLabel;
    coloursLabel_->setObjectName(QStringLiteral("coloursLabel"));
    zoomLabel_ = new QLabel;
    zoomLabel_->setObjectName(QStringLiteral("zoomLabel"));

    // The button ids are the Tool values, so a clicked id can be cast straight back to a Tool. The
    // group is exclusive by default: checking one button unchecks the others.
    toolChoice_ = new QButtonGroup(this);
    toolChoice_->setObjectName(QStringLiteral("toolChoice"));
    toolChoice_->addButton(toolButton("pencilButton", QStringLiteral("Pencil"),
                                      QStringLiteral("B; Shift+click draws a line from the last point")),
                           int(Tool::Pencil));
    toolChoice_->addButton(toolButton("fillButton", QStringLiteral("Fill"), QStringLiteral("G")),
                           int(Tool::Fill));
    toolChoice_->addButton(
        toolButton("pickerButton", QStringLiteral("Picker"), QStringLiteral("I; or Alt+click")),
        int(Tool::Picker));
    toolChoice_->button(int(Tool::Pencil))->setChecked(true);
    gridBox_ = new QCheckBox(QStringLiteral("Pixel grid"));
    gridBox_->setObjectName(QStringLiteral("gridBox"));
    // Agrees with the canvas's own starting state. The toggled signal is connected further down,
    // so this call does not reach the canvas.
    gridBox_->setChecked(true);
    onionBox_ = new QCheckBox(QStringLiteral("Onion skin (O)"));
    onionBox_->setObjectName(QStringLiteral("onionBox"));
    undoButton_ = new QPushButton(QStringLiteral("Undo"));
    undoButton_->setObjectName(QStringLiteral("strokeUndoButton"));
    undoButton_->setToolTip(QStringLiteral("Ctrl+Z"));
    redoButton_ = new QPushButton(QStringLiteral("Redo"));
    redoButton_->setObjectName(QStringLiteral("strokeRedoButton"));
    redoButton_->setToolTip(QStringLiteral("Ctrl+Shift+Z, Ctrl+Y"));

    // The keys belong to the window: no control takes the focus from it.
    for (QWidget* control : std::initializer_list<QWidget*>{gridBox_, onionBox_, undoButton_, redoButton_})
        control->setFocusPolicy(Qt::NoFocus);
    for (QAbstractButton* button : toolChoice_->buttons())
        button->setFocusPolicy(Qt::NoFocus);

    auto* tools = new QHBoxLayout;
    for (QAbstractButton* button : toolChoice_->buttons())
        tools->addWidget(button);
    auto* undoRow = new QHBoxLayout;
    undoRow->addWidget(undoButton_);
    undoRow->addWidget(redoButton_);
    auto* views = new QHBoxLayout;
    views->addWidget(actualSize_, 0, Qt::AlignTop);
    views->addWidget(doubleSize_, 0, Qt::AlignTop);
    views->addStretch();
    auto* side = new QVBoxLayout;
    side->addLayout(views);
    side->addLayout(tools);
    side->addWidget(gridBox_);
    side->addWidget(onionBox_);
    side->addWidget(zoomLabel_);
    side->addLayout(undoRow);
    side->addStretch();
    auto* top = new QHBoxLayout;
    top->addWidget(canvas_, 0, Qt::AlignTop | Qt::AlignLeft);
    top->addLayout(side);
    // Putting the layouts on this window makes it the parent of the widgets created above without
    // one, so it also deletes them.
    auto* whole = new QVBoxLayout(this);
    whole->addLayout(top);
    whole->addWidget(swatches_);
    whole->addWidget(coloursLabel_);
    whole->setSizeConstraint(QLayout::SetFixedSize); // the window fits the canvas at every zoom

    // The canvas already runs these callbacks inside HandlerGuard; the tool, onion skin, undo and
    // redo signals below get the guard in their own lambdas.
    canvas_->pressed = [this](SpritePoint p, Qt::MouseButton b, Qt::KeyboardModifiers m) { press(p, b, m); };
    canvas_->dragged = [this](SpritePoint p) { drag(p); };
    canvas_->released = [this] { release(); };
    canvas_->zoomStepped = [this](int step) { stepZoom(step); };
    swatches_->clicked = [this](int index, Qt::MouseButton button) {
        if (button == Qt::LeftButton)
            choosePrimary(index);
        else
            chooseSecondary(index);
    };
    // idClicked comes only from a click, not from setChecked, so chooseTool can check the button
    // without being called again.
    connect(toolChoice_, &QButtonGroup::idClicked, this,
            [this](int id) { HandlerGuard::run([this, id] { chooseTool(Tool(id)); }); });
    connect(gridBox_, &QCheckBox::toggled, this, [this](bool on) { canvas_->setGridShown(on); });
    connect(onionBox_, &QCheckBox::toggled, this,
            [this](bool on) { HandlerGuard::run([this, on] { setOnionSkinShown(on); }); });
    connect(undoButton_, &QPushButton::clicked, this,
            [this] { HandlerGuard::run([this] { undoStroke(); }); });
    connect(redoButton_, &QPushButton::clicked, this,
            [this] { HandlerGuard::run([this] { redoStroke(); }); });
    showColours();
    zoomLabel_->setText(QStringLiteral("Zoom %1x (Ctrl+wheel, + / -)").arg(startZoom));
}

int SpriteEditorWindow::zoom() const {
    return canvas_->zoom();
}

void SpriteEditorWindow::showRom() {
    if (stroking_)
        return; // the stroke's end shows the ROM
    // A new sprite also forgets lastPoint_, or a Shift+click would draw a line from a point that
    // was set on another sprite.
    if (!editor_.isAnimating() && editor_.sprite() != sprite_) {
        sprite_ = editor_.sprite();
        lastPoint_.reset();
    }
    // A stroke record names its sprite but not its ROM or block, so the lists are good only for
    // the pair remembered here. Moving to another sprite of the same block keeps them.
    if (editor_.romPath() != historyRom_ || editor_.currentBlockPosition() != historyBlock_) {
        historyRom_ = editor_.romPath();
        historyBlock_ = editor_.currentBlockPosition();
        done_.clear();
        undone_.clear();
        lastPoint_.reset();
    }
    editor_.readSprite(sprite_, indices_);
    if (onionShown_) {
        editor_.readSprite(sprite_ - 1, earlier_);
        editor_.readSprite(sprite_ + 1, later_);
    }
    swatches_->setPalette(editor_.palette());
    showTitle();
    drawCanvas();
    updateControls();
}

void SpriteEditorWindow::showTitle() {
    // The list's dash before "Explosion" is no part of its name.
    QString car = carSlotCaptions().value(editor_.car());
    if (car.startsWith(QStringLiteral("- ")))
        car = car.mid(2);
    // Sprites are numbered from 0 inside and from 1 in the title: sprite_ 0 is shown as sprite 1.
    setWindowTitle(
        QStringLiteral("Edit Sprite - %1 - sprite %2 of %3").arg(car).arg(sprite_ + 1).arg(spritesPerCar));
}

void SpriteEditorWindow::showColours() {
    swatches_->setChosen(primary_, secondary_);
    coloursLabel_->setText(QStringLiteral("Left button: colour %1    Right button: colour %2    "
                                          "(click a swatch; [ ] step, X swaps)")
                               .arg(primary_)
                               .arg(secondary_));
}

// Drawn straight from the indices, as the main window's preview is; the small views are the sprite as the
// game shows it.
void SpriteEditorWindow::drawCanvas() {
    const Palette palette = editor_.palette();
    OnionSkins onion;
    if (onionShown_) {
        // The first sprite has no earlier neighbour and the last no later one. The null pointer
        // leaves that side out, whatever its buffer holds.
        onion.earlier = sprite_ > 0 ? &earlier_ : nullptr;
        onion.later = sprite_ < spritesPerCar - 1 ? &later_ : nullptr;
    }
    // The picture is rendered into the widget's own image, which by itself causes no repaint,
    // hence the update() after each. The canvas paints its image unscaled, so it must be rendered
    // at the canvas's current zoom.
    renderSpriteCanvas(indices_, palette, canvas_->zoom(), onion, canvas_->image());
    canvas_->update();
    renderSpriteCanvas(indices_, palette, 1, {}, actualSize_->image());
    actualSize_->update();
    renderSpriteCanvas(indices_, palette, 2, {}, doubleSize_->image());
    doubleSize_->update();
}

void SpriteEditorWindow::updateControls() {
    undoButton_->setEnabled(canUndo());
    redoButton_->setEnabled(canRedo());
}

void SpriteEditorWindow::chooseTool(Tool tool) {
    tool_ = tool;
    toolChoice_->button(int(tool))->setChecked(true);
}

// Masking keeps the colour within 0 to 15: 16 becomes 0 and -1 becomes 15.
void SpriteEditorWindow::choosePrimary(int index) {
    primary_ = index & 15;
    showColours();
}

void SpriteEditorWindow::chooseSecondary(int index) {
    secondary_ = index & 15;
    showColours();
}

void SpriteEditorWindow::swapColours() {
    std::swap(primary_, secondary_);
    showColours();
}

// While the animation runs the main window's slider is locked, and so is the sprite edited.
void SpriteEditorWindow::stepSprite(int step) {
    if (editor_.isAnimating() || stroking_)
        return;
    // The ends do not wrap: on sprite 0 a step of -1 clamps back to 0, and the method returns
    // without moving or redrawing anything.
    const int next = std::clamp(sprite_ + step, 0, spritesPerCar - 1);
    if (next == sprite_)
        return;
    if (moveToSprite) {
        moveToSprite(next);
        return;
    }
    editor_.chooseSprite(next);
    showRom();
}

// Steps by position in zooms, not by amount: zoom 8 is at position 2, so +1 gives position 3, zoom
// 10. At 16, position 6, another +1 is clamped back to 6 and the zoom stays.
void SpriteEditorWindow::stepZoom(int step) {
    const auto at = std::find(zooms.begin(), zooms.end(), canvas_->zoom());
    const auto index =
        std::clamp<std::ptrdiff_t>((at - zooms.begin()) + step, 0, std::ptrdiff_t(zooms.size()) - 1);
    // The zoom has to be set before drawCanvas, which renders at the zoom it finds on the canvas.
    canvas_->setZoom(zooms[std::size_t(index)]);
    zoomLabel_->setText(QStringLiteral("Zoom %1x (Ctrl+wheel, + / -)").arg(canvas_->zoom()));
    drawCanvas();
}

// Called by the O key and by the box's toggled signal. From the key, setChecked emits toggled and
// so calls this method once more; onionShown_ is already set and the box then agrees, so the
// nesting ends there.
void SpriteEditorWindow::setOnionSkinShown(bool shown) {
    onionShown_ = shown;
    if (onionBox_->isChecked() != shown)
        onionBox_->setChecked(shown);
    showRom(); // reads the neighbours
}

// Only the pencil starts a stroke. The picker and the fill return before stroking_ is set, so the
// drags and the release that follow do nothing. The button picks the colour, left the primary and
// right the secondary, and with the picker it picks which of the two is replaced.
void SpriteEditorWindow::press(SpritePoint point, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
    if (!editor_.hasRom() || !isInsideSprite(point))
        return;
    const bool left = button == Qt::LeftButton;
    const std::uint8_t index = std::uint8_t(left ? primary_ : secondary_);
    // Alt makes this one click a pick and leaves tool_ as it was.
    if (tool_ == Tool::Picker || (modifiers & Qt::AltModifier)) {
        if (left)
            choosePrimary(pickIndex(indices_, point));
        else
            chooseSecondary(pickIndex(indices_, point));
        return;
    }
    if (tool_ == Tool::Fill) {
        // The colour is captured by value, because the function is run again later on the sprite
        // as read from the ROM.
        writeIfItChanges([point, index](const SpriteIndices& s) { return floodFill(s, point, index); });
        return;
    }
    // The pencil: from here until the button is released is one stroke.
    const SpritePoint from = (modifiers & Qt::ShiftModifier) && lastPoint_ ? *lastPoint_ : point;
    // Without Shift, or with no last point, from equals point and the first segment is a single
    // point. With Shift and a last point of (3, 4), a click at (10, 4) makes the segment (3, 4) to
    // (10, 4).
    stroking_ = true;
    segments_ = {{from, point, index}};
    const SpriteIndices drawn = drawLine(indices_, from, point, index);
    strokeChanges_ = drawn != indices_;
    // Only the window's copy changes here; the segments are kept so that release can draw them on
    // the ROM's sprite.
    indices_ = drawn;
    // Serves two uses: the next drag continues from here, and after the release a Shift+click
    // starts its line here.
    lastPoint_ = point;
    drawCanvas();
}

// Several mouse moves can fall on one sprite pixel; the repeats are dropped. Points outside the
// sprite are not turned away as they are in press, so the stroke follows a mouse that leaves the
// canvas and drawLine receives such coordinates.
void SpriteEditorWindow::drag(SpritePoint point) {
    if (!stroking_ || !lastPoint_ || point == *lastPoint_)
        return;
    // The colour comes from the press, so the whole stroke keeps the colour of the button that
    // began it. segments_ is not empty here, since press puts in the first segment when it sets
    // stroking_.
    const std::uint8_t index = segments_.back().index;
    segments_.push_back({*lastPoint_, point, index});
    const SpriteIndices drawn = drawLine(indices_, *lastPoint_, point, index);
    // Once true it stays true: a later segment over pixels already in that colour does not make
    // the stroke count as unchanged.
    strokeChanges_ = strokeChanges_ || drawn != indices_;
    indices_ = drawn;
    lastPoint_ = point;
    drawCanvas();
}

// The stroke's segments are drawn again on the sprite as the ROM holds it now, so a change made meanwhile
// by another program is kept, not overwritten with what the window showed.
void SpriteEditorWindow::release() {
    if (!stroking_)
        return;
    // Has to be cleared before showRom or writeStroke, since showRom returns at once while it is
    // set and the canvas would not be read anew.
    stroking_ = false;
    const std::vector<Segment> segments = std::move(segments_);
    // A moved-from vector is valid but its content is unspecified, so it is emptied explicitly.
    segments_.clear();
    if (!strokeChanges_) {
        showRom(); // nothing to write; what waited for the stroke's end is shown now
        return;
    }
    writeStroke([segments](const SpriteIndices& s) {
        SpriteIndices drawn = s;
        for (const Segment& segment : segments)
            drawn = drawLine(drawn, segment.from, segment.to, segment.index);
        return drawn;
    });
}

// A stroke that changes nothing on the sprite shown (a fill with the colour already there, a mirror of a
// symmetric sprite) writes nothing: the ROM is not rewritten and the main window's undo copy stays.
void SpriteEditorWindow::writeIfItChanges(const std::function<SpriteIndices(const SpriteIndices&)>& drawing) {
    // The drawing is tried on the shown sprite and then run again by writeStroke on the ROM's, so
    // it must depend on its argument alone and have no side effects.
    if (drawing(indices_) != indices_)
        writeStroke(drawing);
}

void SpriteEditorWindow::writeStroke(const std::function<SpriteIndices(const SpriteIndices&)>& drawing) {
    SpriteStroke stroke;
    stroke.sprite = sprite_;
    // The function fills stroke, a local captured by reference that is read right after the call,
    // so it has to run before drawOnSprite returns.
    const Outcome outcome = editor_.drawOnSprite(sprite_, [&stroke, &drawing](const SpriteIndices& inRom) {
        stroke.before = inRom;
        stroke.after = drawing(inRom);
        return stroke.after;
    });
    if (outcome.isDone() && stroke.before != stroke.after) {
        // Recorded before afterWrite, whose showRom sets the undo and redo buttons from these
        // lists. A new stroke drops the undone ones, because they followed on from a sprite that
        // has now gone another way.
        done_.push_back(stroke);
        undone_.clear();
    }
    afterWrite(outcome);
}

// Moves the newest stroke from done_ to undone_ once the ROM has changed: with done_ holding A, B,
// an undo leaves A in done_ and B in undone_. If the change is not done, both lists stay as they
// are.
void SpriteEditorWindow::undoStroke() {
    if (done_.empty() || stroking_)
        return;
    // A copy, not a reference: pop_back destroys the element before it is pushed onto the other
    // list.
    const SpriteStroke stroke = done_.back();
    const Outcome outcome = editor_.undoStroke(stroke);
    afterWrite(outcome);
    if (!outcome.isDone())
        return;
    done_.pop_back();
    undone_.push_back(stroke);
    // Needed again, because afterWrite set the buttons while the lists were still unchanged.
    updateControls();
}

// The reverse of undoStroke: the stroke undone last is the first to come back, and it returns to
// done_ so that it can be undone again.
void SpriteEditorWindow::redoStroke() {
    if (undone_.empty() || stroking_)
        return;
    const SpriteStroke stroke = undone_.back();
    const Outcome outcome = editor_.redoStroke(stroke);
    afterWrite(outcome);
    if (!outcome.isDone())
        return;
    undone_.pop_back();
    done_.push_back(stroke);
    updateControls();
}

// A write that failed changed nothing in the ROM: the canvas goes back to what the ROM holds, and says why.
void SpriteEditorWindow::afterWrite(const Outcome& outcome) {
    if (!outcome.isDone() && outcome.status != Outcome::Status::NothingDone)
        showError(
            QStringLiteral("The sprite could not be written into the ROM, which is unchanged.\n%1\n"
                           "Check that the ROM file can be written (not read-only, disk not full), then "
                           "draw again.")
                .arg(outcome.reason));
    if (romWritten && outcome.isDone())
        romWritten(); // the main window shows the change, and calls showRom
    // Called even if romWritten has led here already: without that callback, or after a failed
    // write, nothing else would replace the stroke drawn on indices_.
    showRom();
}

// The switch only chooses an action. Whether it may run is decided once at the end, and one
// guarded call runs it.
void SpriteEditorWindow::keyPressEvent(QKeyEvent* event) {
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    std::function<void()> action;
    switch (event->key()) {
    case Qt::Key_Z:
        // Z without Ctrl leaves action empty and counts as unused. One arm is spelled as
        // std::function because two lambdas have unrelated types and the conditional needs a
        // common one.
        if (ctrl)
            action = shift ? std::function<void()>([this] { redoStroke(); }) : [this] { undoStroke(); };
        break;
    case Qt::Key_Y:
        if (ctrl)
            action = [this] { redoStroke(); };
        break;
    case Qt::Key_B:
        action = [this] { chooseTool(Tool::Pencil); };
        break;
    case Qt::Key_G:
        action = [this] { chooseTool(Tool::Fill); };
        break;
    case Qt::Key_I:
        action = [this] { chooseTool(Tool::Picker); };
        break;
    case Qt::Key_BracketLeft:
        // Adding 15 steps back by one without a negative remainder: 1 gives 16 % 16 = 0, and 0
        // gives 15.
        action = [this] { choosePrimary((primary_ + 15) % 16); };
        break;
    case Qt::Key_BracketRight:
        action = [this] { choosePrimary((primary_ + 1) % 16); };
        break;
    case Qt::Key_X:
        action = [this] { swapColours(); };
        break;
    case Qt::Key_PageUp:
        action = [this] { stepSprite(-1); };
        break;
    case Qt::Key_PageDown:
        action = [this] { stepSprite(1); };
        break;
    case Qt::Key_H:
        action = [this] { writeIfItChanges(mirrorHorizontally); };
        break;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down: {
        const ShiftDirection direction = event->key() == Qt::Key_Left    ? ShiftDirection::Left
                                         : event->key() == Qt::Key_Right ? ShiftDirection::Right
                                         : event->key() == Qt::Key_Up    ? ShiftDirection::Up
                                                                         : ShiftDirection::Down;
        action = [this, direction] {
            writeIfItChanges([direction](const SpriteIndices& s) { return shiftWrapped(s, direction); });
        };
        break;
    }
    case Qt::Key_O:
        action = [this] { setOnionSkinShown(!onionShown_); };
        break;
    case Qt::Key_Plus:
    // On common layouts plus is Shift and the equals key, so zooming in works without Shift as
    // well.
    case Qt::Key_Equal:
        action = [this] { stepZoom(1); };
        break;
    case Qt::Key_Minus:
        action = [this] { stepZoom(-1); };
        break;
    default:
        break;
    }
    // A key that draws waits for the end of a stroke under way: one change at a time.
    if (!action || (stroking_ && event->key() != Qt::Key_O && event->key() != Qt::Key_Plus &&
                    event->key() != Qt::Key_Minus && event->key() != Qt::Key_Equal)) {
        // The base class ignores the event, which marks the key as unused. O and the zoom keys get
        // through during a stroke because they leave the sprite, the tool and the colours alone.
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    HandlerGuard::run(action);
}

} // namespace vortigan
