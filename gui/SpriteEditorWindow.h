#pragma once
#include "core/model/SpriteDrawing.h"
#include "editor/SpriteStroke.h"
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QPushButton;

namespace vortigan {

class CarEditor;
struct Outcome;
class PaletteSwatchBar;
class PreviewWidget;
class SpriteCanvas;

// The sprite editor: a window of its own in which one sprite of the session's current car is drawn, large,
// through the session's palette. It shows what the session holds (showRom, called whenever the main window
// shows something new) and turns the mouse and keys into drawing operations; each stroke (press to
// release, a fill, a mirror, a shift) is one ROM change through the session. Its own undo and redo go back
// and forth through its strokes, each again a ROM change: an Undo or Redo of the stroke's record in the ROM's
// history when that is the history's next (see CarEditor::undoStroke).
class SpriteEditorWindow : public QWidget {
    Q_OBJECT

  public:
    enum class Tool { Pencil, Fill, Picker };

    // The session must outlive the window.
    explicit SpriteEditorWindow(CarEditor& editor, QWidget* parent = nullptr);
    ~SpriteEditorWindow() override;

    // Reads the sprite, its neighbours and the palette anew and shows them: the session's current sprite,
    // except while the animation runs (the sprite edited stays). A car, first-car offset or ROM other than
    // before ends the undo history, whose strokes were made there. Not during a stroke: it waits for its end.
    void showRom();

    // Asked to show another sprite (PgUp / PgDn): the main window moves its slider, which comes back here
    // through showRom. Without it the window moves on its own.
    std::function<void(int sprite)> moveToSprite;
    // A stroke, undo or redo has changed the ROM.
    std::function<void()> romWritten;

    int sprite() const { return sprite_; }
    Tool tool() const { return tool_; }
    int primaryIndex() const { return primary_; }
    int secondaryIndex() const { return secondary_; }
    int zoom() const;
    bool isOnionSkinShown() const { return onionShown_; }
    const SpriteIndices& shownIndices() const { return indices_; }
    bool canUndo() const { return !done_.empty(); }
    bool canRedo() const { return !undone_.empty(); }

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void buildControls();
    void chooseTool(Tool tool);
    void choosePrimary(int index);
    void chooseSecondary(int index);
    void swapColours();
    void stepSprite(int step);
    void stepZoom(int step);
    void setOnionSkinShown(bool shown);

    void press(SpritePoint point, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    void drag(SpritePoint point);
    void release();
    // Writes drawing (applied to the sprite as the ROM holds it then) as one ROM change, remembers it for
    // undo when it changed something, and shows the outcome.
    void writeStroke(const std::function<SpriteIndices(const SpriteIndices&)>& drawing);
    void writeIfItChanges(const std::function<SpriteIndices(const SpriteIndices&)>& drawing);
    void undoStroke();
    void redoStroke();
    void afterWrite(const Outcome& outcome);

    void showTitle();
    void showColours();
    void drawCanvas();
    void updateControls();

    CarEditor& editor_;
    int sprite_ = 0;
    SpriteIndices indices_{}; // as read from the ROM, with the stroke under way drawn on
    SpriteIndices earlier_{}; // the neighbours in the rotation, for the onion skin
    SpriteIndices later_{};
    Tool tool_ = Tool::Pencil;
    int primary_ = 1;
    int secondary_ = 0;
    bool onionShown_ = false;

    // The stroke under way: the pencil's segments, in order, each drawn with its colour.
    struct Segment {
        SpritePoint from, to;
        std::uint8_t index;
    };
    bool stroking_ = false;
    bool strokeChanges_ = false; // whether the stroke under way has changed a pixel
    std::vector<Segment> segments_;
    std::optional<SpritePoint> lastPoint_; // where a Shift+click draws its line from

    // What the strokes were made on; another block or ROM ends the history.
    QString historyRom_;
    std::int64_t historyBlock_ = -1;
    std::vector<SpriteStroke> done_;
    std::vector<SpriteStroke> undone_;

    SpriteCanvas* canvas_ = nullptr;
    PreviewWidget* actualSize_ = nullptr;
    PreviewWidget* doubleSize_ = nullptr;
    PaletteSwatchBar* swatches_ = nullptr;
    QLabel* coloursLabel_ = nullptr;
    QLabel* zoomLabel_ = nullptr;
    QButtonGroup* toolChoice_ = nullptr;
    QCheckBox* gridBox_ = nullptr;
    QCheckBox* onionBox_ = nullptr;
    QPushButton* undoButton_ = nullptr;
    QPushButton* redoButton_ = nullptr;
};

} // namespace vortigan
