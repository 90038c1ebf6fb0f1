#pragma once
#include "gui/ModalSeam.h"
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>

class QAction;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QTimer;

namespace vortigan {

class CarEditor;
class FileChangeWatcher;
struct Outcome;
class PreviewWidget;
class SpriteEditorWindow;

// The program's one window: a fixed 440 x 344 arrangement of plain Qt widgets over a CarEditor. Each control
// reaches one handler, and each handler asks through the modal seam, calls the editor and shows the outcome.
// Controls are named (objectName) after what they do: openRomButton, carChoice, paletteChoice,
// animationChoice, spriteSlider, spriteNumberLabel, speedSlider, animationTimer, romPathEdit, ...
// The editor must outlive the window.
class MainWindow : public QWidget {
    Q_OBJECT

  public:
    explicit MainWindow(CarEditor& editor, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Whether what is wrong with the ROM named on the command line is shown in a message box, or only
    // returned (--check, which must not wait for an answer).
    enum class RomProblems { ShowThem, ReturnThem };
    // Opens path as the ROM, as Browse does with the file chosen in its dialog: for the ROM named on the
    // program's command line, which no dialog has checked. A file that does not exist (a typo) or is no
    // regular file is not opened; one that does not look like a Mega Drive ROM is opened all the same. What
    // is wrong is returned (empty when nothing is; it names the file) and, unless asked not to, shown.
    QString openRomFromCommandLine(const QString& path, RomProblems problems = RomProblems::ShowThem);

  protected:
    // One local file can be dropped anywhere on the window: see openDroppedFile.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    enum class WhenDone { SayDone, SayNothing };

    void buildControls();
    void showEditorState();
    void connectControls();
    void onClick(QPushButton* button, void (MainWindow::*handler)());
    void onChoice(QButtonGroup* choice, void (MainWindow::*handler)(int));
    void onMove(QSlider* slider, void (MainWindow::*handler)(int));

    // The handlers, one for each control.
    void openRom();
    void chooseCar(int carIndex);
    void exportBlock();
    void importBlock();
    void undoImport();
    void changeOffset();
    void choosePalette(int preset);
    void chooseSprite(int spriteIndex);
    void chooseAnimation(int onOrOff);
    void advanceAnimation();
    void changeSpeed(int speed);
    void saveSprite();
    void saveSpriteSheet();
    void openSprite();
    void openSpriteSheet();
    void savePalette();
    void openPalette();
    // The palette box's context menu: the palettes in the ROM.
    void findPalettesInRom();
    void paletteFromRomOffset();
    void writePaletteIntoRom();
    // The preview's double-click and its context menu: the sprite editor on the current car and sprite, a
    // window of its own (one at a time); refused while the animation runs or before a ROM is chosen.
    void editSprite();
    // The preview's context menu: the rotation saved as an animated GIF, through the chosen palette, at the
    // speed slider's pace, at the size and with the transparency the dialog asks for.
    void saveAnimation();
    // The Undo button's context menu: the ROM's history, from which an earlier state is brought back as one
    // new change.
    void showHistory();
    // Asks for a palette's offset as Change Offset asks for the first car's; nothing when cancelled or not a
    // number (which is said).
    std::optional<std::int64_t> askPaletteOffset(const QString& caption, const QString& prompt);
    void showCustomPalette(const Outcome& outcome);
    // Browse once its dialog has chosen path; the command line and a dropped ROM go the same way.
    void openRomFile(const QString& path);
    // A picture dropped on the preview opens as Open All Images when it is 432 x 240 and as Open Image
    // otherwise (which names the right size when it is not 48 x 48); anything else, and a picture dropped
    // elsewhere, is a ROM for Browse.
    void openDroppedFile(const QString& path, bool onPreview);
    // Whether a drag may drop here now; sets the drop action, or refuses it.
    void acceptDrag(QDropEvent* event) const;

    void startAnimation();
    void stopAnimation();
    // The one place that decides what is enabled. The animation locks, while it runs, the sprite slider and
    // the buttons that read or write sprites or blocks; the speed slider works only then. Before a ROM is
    // chosen the buttons and menu items that need one are disabled (their tooltip says to choose one first).
    // Runs the timer too.
    void updateLockedControls();
    // Draws the current sprite of the ROM into the preview, once; nothing before a ROM is chosen. The sprite
    // editor, when open, shows the ROM anew too.
    void refreshPreview();
    // Only the preview: what each animation tick draws.
    void drawPreview();
    // From now on the preview is drawn anew whenever another program rewrites, replaces or removes the ROM.
    void followRomOnDisk();
    void showSpriteNumber();
    // "Done!" (when asked for), "Error!", the error box with the reason, or the size message.
    void report(const Outcome& outcome, WhenDone whenDone);
    // After opening a sprite or sheet picture: the outcome (under "Done!" how many pixels and which colours
    // matched no palette colour, when some did), then the ROM's block as it now stands, unless the picture
    // was refused before anything was written.
    void reportPictureWritten(const Outcome& outcome);

    CarEditor& editor_;

    QLineEdit* romPathEdit_ = nullptr;
    QPushButton* openRomButton_ = nullptr;
    QButtonGroup* carChoice_ = nullptr;
    QPushButton* exportButton_ = nullptr;
    QPushButton* importButton_ = nullptr;
    QLabel* spriteNumberLabel_ = nullptr;
    PreviewWidget* spritePreview_ = nullptr;
    QSlider* spriteSlider_ = nullptr;
    QButtonGroup* animationChoice_ = nullptr;
    QSlider* speedSlider_ = nullptr;
    QPushButton* undoButton_ = nullptr;
    QButtonGroup* paletteChoice_ = nullptr;
    QPushButton* saveSpriteButton_ = nullptr;
    QPushButton* saveSheetButton_ = nullptr;
    QPushButton* changeOffsetButton_ = nullptr;
    QPushButton* openSpriteButton_ = nullptr;
    QPushButton* openSheetButton_ = nullptr;
    QPushButton* savePaletteButton_ = nullptr;
    QPushButton* openPaletteButton_ = nullptr;
    QTimer* animationTimer_ = nullptr;
    std::unique_ptr<FileChangeWatcher> romWatcher_;
    QAction* findPalettesAction_ = nullptr;
    QAction* paletteFromRomAction_ = nullptr;
    QAction* writePaletteAction_ = nullptr;
    // Checked: ROM changes are recorded in the ROM's history.
    QAction* keepHistoryAction_ = nullptr;
    QAction* historyAction_ = nullptr;
    QString paletteOffsetText_; // the palette offset last typed
    QAction* editSpriteAction_ = nullptr;
    QPointer<SpriteEditorWindow> spriteEditor_; // while open
    QAction* saveAnimationAction_ = nullptr;
    AnimationChoice animationSaving_; // what the Save Animation dialog proposes: what was chosen last

    // The dialogs, each proposing the name last chosen in it (the block dialogs: the current car's name).
    FileDialogRequest romDialog_;
    FileDialogRequest exportDialog_;
    FileDialogRequest importDialog_;
    FileDialogRequest savePictureDialog_; // Save Image and Save All Images
    FileDialogRequest openPictureDialog_; // Open Image and Open All Images
    FileDialogRequest savePaletteDialog_;
    FileDialogRequest openPaletteDialog_;
    FileDialogRequest saveAnimationDialog_;
};

} // namespace vortigan
