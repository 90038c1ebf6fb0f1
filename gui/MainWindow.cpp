#include "gui/MainWindow.h"
#include "core/formats/PaletteFileFormats.h"
#include "core/model/OffsetParser.h"
#include "core/model/SpriteSheet.h"
#include "editor/CarEditor.h"
#include "editor/CarSlots.h"
#include "editor/FileChangeWatcher.h"
#include "editor/HistoryPictures.h"
#include "editor/RomFileCheck.h"
#include "gui/DroppedFile.h"
#include "gui/HandlerGuard.h"
#include "gui/PreviewWidget.h"
#include "gui/SpriteEditorWindow.h"
#include <QAction>
#include <QButtonGroup>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>
#include <algorithm>
#include <utility>

namespace vortigan {

namespace {

// Save Palette writes a .pal as a JASC palette unless this filter is chosen.
constexpr QLatin1String riffPalettes("RIFF palettes (*.pal)");

// The layout is drawn for an 11-pixel sans-serif font whose text is 13 pixels high.
constexpr int fontPixelSize = 11;
constexpr int captionTextHeight = 13;
// The speed the animation starts at: a frame every 51 ms.
constexpr int startSpeed = startAnimationSpeed;
// How long the ROM on disk must be quiet after a change before the preview is drawn anew: a program that
// writes it in pieces is not shown half way, and the preview still follows within a tenth of a second.
constexpr std::chrono::milliseconds romSettleTime{20};

const QString doneMessage = QStringLiteral("Done!");
const QString errorMessage = QStringLiteral("Error!");
const QString chooseRomFirst = QStringLiteral("Choose a ROM first (Browse)");

QFont windowFont() {
    // Where Tahoma is missing, a sans-serif face of about its width stands in, the captions having been
    // measured for it. Of the free faces DejaVu Sans Condensed comes closest; plain DejaVu Sans is too wide
    // for "Open All Images" and "Change Offset".
    QFont::insertSubstitutions(QStringLiteral("Tahoma"),
                               {QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("Liberation Sans"),
                                QStringLiteral("Arial"), QStringLiteral("DejaVu Sans")});
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(fontPixelSize);
    return font;
}

template <class Control> Control* placed(Control* control, const char* name, const QRect& geometry) {
    control->setObjectName(QLatin1String(name));
    control->setGeometry(geometry);
    return control;
}

QPushButton* button(QWidget* parent, const char* name, const QString& caption, const QRect& geometry) {
    return placed(new QPushButton(caption, parent), name, geometry);
}

// A label as wide and high as its text, from its top-left corner rightwards.
QLabel* label(QWidget* parent, const char* name, const QString& text, const QPoint& topLeft) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->move(topLeft);
    label->adjustSize();
    return label;
}

QSlider* slider(QWidget* parent, const char* name, int maximum, int tickInterval, const QRect& geometry) {
    auto* slider = placed(new QSlider(Qt::Horizontal, parent), name, geometry);
    slider->setRange(0, maximum);
    slider->setTickPosition(QSlider::TicksBelow);
    slider->setTickInterval(tickInterval);
    return slider;
}

// A captioned group of radio buttons, one for each item, numbered from 0. The items run down each column;
// the columns share the width inside the frame from 8 pixels in, the rows the height below the caption,
// what is left over going half above the first row.
QButtonGroup* choice(QWidget* parent, const char* boxName, const char* choiceName, const QString& caption,
                     const QStringList& items, int columns, const QRect& geometry) {
    auto* box = placed(new QGroupBox(caption, parent), boxName, geometry);
    auto* group = new QButtonGroup(box);
    group->setObjectName(QLatin1String(choiceName));
    const int count = int(items.size());
    const int perColumn = (count + columns - 1) / columns;
    const int columnWidth = (geometry.width() - 10) / columns;
    const int room = geometry.height() - captionTextHeight - 5;
    const int rowHeight = std::max(room / perColumn, 1);
    const int topMargin = captionTextHeight + 1 + (room % perColumn) / 2;
    for (int i = 0; i < count; ++i) {
        auto* item = new QRadioButton(items[i], box);
        item->setGeometry((i / perColumn) * columnWidth + 8, (i % perColumn) * rowHeight + topMargin,
                          columnWidth, rowHeight);
        group->addButton(item, i);
    }
    return group;
}

FileDialogRequest fileDialog(FileDialogRequest::Mode mode, const QStringList& nameFilters,
                             const QString& defaultSuffix) {
    FileDialogRequest request;
    request.mode = mode;
    request.nameFilters = nameFilters;
    request.defaultSuffix = defaultSuffix;
    return request;
}

} // namespace

MainWindow::MainWindow(CarEditor& editor, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      editor_(editor) {
    setWindowTitle(QStringLiteral("Vortigan [SMD] car graphics extractor"));
    setFixedSize(440, 344); // minimised, never resized or maximised
    setFont(windowFont());
    setAcceptDrops(true); // the controls leave drops to it (the path line is read-only): all come here

    const QStringList blockFilters{QStringLiteral("*.bin (*.bin)"), QStringLiteral("All files (*)")};
    // Saving, the first filter is the format a typed name without an extension gets; opening, the first
    // lists every file the operation reads.
    const QString bmp = QStringLiteral("Bitmaps (*.bmp)");
    const QString png = QStringLiteral("PNG pictures (*.png)");
    const QStringList paletteFiles{QStringLiteral("GIMP palettes (*.gpl)"),
                                   QStringLiteral("JASC palettes (*.pal)"), QString(riffPalettes),
                                   QStringLiteral("Adobe colour tables (*.act)"),
                                   QStringLiteral("Console colour words (*.bin)")};
    const QStringList savePictureFilters{bmp, png};
    const QStringList openPictureFilters{QStringLiteral("Pictures (*.bmp *.png)"), bmp, png};
    const QStringList savePaletteFilters = savePictureFilters + paletteFiles;
    const QStringList openPaletteFilters =
        QStringList{QStringLiteral("Palettes and pictures (*.gpl *.pal *.act *.bin *.bmp *.png)")} +
        paletteFiles + savePictureFilters;
    // Dumps of the console's cartridges are named .bin, .md or .gen alike.
    const QStringList romFilters{QStringLiteral("ROM images (*.bin *.md *.gen)"),
                                 QStringLiteral("All files (*)")};
    romDialog_ = fileDialog(FileDialogRequest::Mode::Open, romFilters, QStringLiteral("bin"));
    romDialog_.mustExist = true;
    exportDialog_ = fileDialog(FileDialogRequest::Mode::Save, blockFilters, QStringLiteral("bin"));
    importDialog_ = fileDialog(FileDialogRequest::Mode::Open, {}, {});
    savePictureDialog_ = fileDialog(FileDialogRequest::Mode::Save, savePictureFilters, QStringLiteral("bmp"));
    openPictureDialog_ = fileDialog(FileDialogRequest::Mode::Open, openPictureFilters, QStringLiteral("bmp"));
    savePaletteDialog_ = fileDialog(FileDialogRequest::Mode::Save, savePaletteFilters, QStringLiteral("bmp"));
    openPaletteDialog_ = fileDialog(FileDialogRequest::Mode::Open, openPaletteFilters, QStringLiteral("bmp"));
    saveAnimationDialog_ = fileDialog(FileDialogRequest::Mode::Save,
                                      {QStringLiteral("GIF animations (*.gif)")}, QStringLiteral("gif"));
    for (FileDialogRequest* dialog :
         {&savePictureDialog_, &openPictureDialog_, &savePaletteDialog_, &openPaletteDialog_})
        dialog->picturePreview = true;

    buildControls();
    showEditorState();
    // Only now: building the window and showing the editor's state fire no handler.
    connectControls();
}

MainWindow::~MainWindow() = default;

// The controls in tab order, which is also the order the focus chain follows.
void MainWindow::buildControls() {
    label(this, "romFileLabel", QStringLiteral("ROM file:"), {2, 8});
    label(this, "versionLabel", QStringLiteral("vortigan-cars " VORTIGAN_VERSION), {302, 326});
    romPathEdit_ = placed(new QLineEdit(this), "romPathEdit", {52, 5, 309, 21});
    romPathEdit_->setReadOnly(true);
    openRomButton_ = button(this, "openRomButton", QStringLiteral("Browse"), {361, 3, 75, 25});
    carChoice_ =
        choice(this, "carBox", "carChoice", QStringLiteral("car"), carSlotCaptions(), 1, {2, 27, 104, 184});
    exportButton_ = button(this, "exportButton", QStringLiteral("Export ->"), {2, 240, 75, 25});
    importButton_ = button(this, "importButton", QStringLiteral("Import <-"), {2, 214, 59, 25});

    auto* previewBox =
        placed(new QGroupBox(QStringLiteral("sprite preview"), this), "previewBox", {107, 27, 206, 301});
    spriteNumberLabel_ = label(previewBox, "spriteNumberLabel", QString(), {187, 213});
    spritePreview_ = placed(new PreviewWidget(previewBox), "spritePreview", {8, 15, 192, 192});
    label(previewBox, "speedLabel", QStringLiteral("speed"), {165, 258});
    spriteSlider_ = slider(previewBox, "spriteSlider", spritesPerCar - 1, 1, {0, 213, 187, 28});
    animationChoice_ = choice(previewBox, "animationBox", "animationChoice", QStringLiteral("Animation"),
                              {QStringLiteral("off"), QStringLiteral("on")}, 2, {8, 240, 80, 31});
    // As high as the box leaves room for: the style draws the handle as high as the slider, and a handle
    // reaching under the box's frame would hide the tick marks.
    speedSlider_ = slider(previewBox, "speedSlider", maxAnimationSpeed, 10, {1, 273, 202, 26});
    // "Up" and "Down" stay hidden and do nothing, as they always have.
    button(previewBox, "upButton", QStringLiteral("Up"), {90, 245, 37, 18})->hide();
    button(previewBox, "downButton", QStringLiteral("Down"), {126, 245, 37, 18})->hide();

    undoButton_ = button(this, "undoButton", QStringLiteral("Undo"), {63, 217, 43, 19});
    paletteChoice_ = choice(this, "paletteBox", "paletteChoice", QStringLiteral("palette:"),
                            {QStringLiteral("black"), QStringLiteral("blue"), QStringLiteral("red"),
                             QStringLiteral("green"), QStringLiteral("yellow"),
                             QStringLiteral("import colors"), QStringLiteral("custom colors")},
                            1, {316, 27, 120, 109});
    saveSpriteButton_ = button(this, "saveSpriteButton", QStringLiteral("Save Image"), {316, 142, 87, 25});
    saveSheetButton_ = button(this, "saveSheetButton", QStringLiteral("Save All Images"), {316, 169, 87, 25});
    changeOffsetButton_ =
        button(this, "changeOffsetButton", QStringLiteral("Change Offset"), {2, 303, 82, 25});
    openSpriteButton_ = button(this, "openSpriteButton", QStringLiteral("Open Image"), {316, 209, 87, 25});
    openSheetButton_ = button(this, "openSheetButton", QStringLiteral("Open All Images"), {316, 235, 87, 25});
    savePaletteButton_ =
        button(this, "savePaletteButton", QStringLiteral("Save Palette"), {316, 272, 75, 17});
    openPaletteButton_ =
        button(this, "openPaletteButton", QStringLiteral("Open Palette"), {316, 288, 75, 17});

    // The palettes in the ROM are reached from the palette box's context menu, so the layout stays as it is.
    // The menu is a window of its own, which takes no font from this one: it is given the window's.
    auto* paletteBox = findChild<QGroupBox*>(QStringLiteral("paletteBox"));
    paletteBox->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(paletteBox, &QWidget::customContextMenuRequested, this, [this, paletteBox](const QPoint& at) {
        auto* menu = new QMenu(this);
        menu->setObjectName(QStringLiteral("paletteMenu"));
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->setFont(font());
        menu->addActions(paletteBox->actions());
        menu->popup(paletteBox->mapToGlobal(at));
    });
    auto action = [paletteBox](const char* name, const QString& text) {
        auto* action = new QAction(text, paletteBox);
        action->setObjectName(QLatin1String(name));
        paletteBox->addAction(action);
        return action;
    };
    findPalettesAction_ = action("findPalettesAction", QStringLiteral("Find palettes in the ROM..."));
    paletteFromRomAction_ = action("paletteFromRomAction", QStringLiteral("Palette from ROM offset..."));
    writePaletteAction_ = action("writePaletteAction", QStringLiteral("Write palette into ROM..."));

    // The sprite editor too is reached from the preview itself, by double-click or context menu.
    spritePreview_->setContextMenuPolicy(Qt::ActionsContextMenu);
    editSpriteAction_ = new QAction(QStringLiteral("Edit Sprite..."), spritePreview_);
    editSpriteAction_->setObjectName(QStringLiteral("editSpriteAction"));
    spritePreview_->addAction(editSpriteAction_);
    saveAnimationAction_ = new QAction(QStringLiteral("Save Animation..."), spritePreview_);
    saveAnimationAction_->setObjectName(QStringLiteral("saveAnimationAction"));
    spritePreview_->addAction(saveAnimationAction_);
    // Whether ROM changes are recorded in the ROM's history file: in the Undo button's context menu, for the
    // same reason.
    undoButton_->setContextMenuPolicy(Qt::ActionsContextMenu);
    keepHistoryAction_ = new QAction(QStringLiteral("Keep History"), undoButton_);
    keepHistoryAction_->setObjectName(QStringLiteral("keepHistoryAction"));
    keepHistoryAction_->setCheckable(true);
    undoButton_->addAction(keepHistoryAction_);
    historyAction_ = new QAction(QStringLiteral("History..."), undoButton_);
    historyAction_->setObjectName(QStringLiteral("historyAction"));
    undoButton_->addAction(historyAction_);

    animationTimer_ = new QTimer(this);
    animationTimer_->setObjectName(QStringLiteral("animationTimer"));
    animationTimer_->setTimerType(Qt::PreciseTimer);
}

// The controls show what the editor holds: car, palette, sprite, ROM, animation.
void MainWindow::showEditorState() {
    carChoice_->button(editor_.car())->setChecked(true);
    exportDialog_.proposedName = proposedBlockFileName(editor_.car());
    importDialog_.proposedName = exportDialog_.proposedName;
    paletteChoice_->button(int(editor_.paletteChoice()))->setChecked(true);
    keepHistoryAction_->setChecked(editor_.keepsHistory());
    spriteSlider_->setValue(editor_.sprite());
    showSpriteNumber();
    if (editor_.hasRom())
        romPathEdit_->setText(QDir::toNativeSeparators(editor_.romPath()));
    animationChoice_->button(editor_.isAnimating() ? 1 : 0)->setChecked(true);
    speedSlider_->setValue(startSpeed);
    animationTimer_->setInterval(frameIntervalMs(startSpeed));
    updateLockedControls();
    refreshPreview();
}

void MainWindow::connectControls() {
    onClick(openRomButton_, &MainWindow::openRom);
    onChoice(carChoice_, &MainWindow::chooseCar);
    onClick(exportButton_, &MainWindow::exportBlock);
    onClick(importButton_, &MainWindow::importBlock);
    onMove(spriteSlider_, &MainWindow::chooseSprite);
    onChoice(animationChoice_, &MainWindow::chooseAnimation);
    onMove(speedSlider_, &MainWindow::changeSpeed);
    onClick(undoButton_, &MainWindow::undoImport);
    onChoice(paletteChoice_, &MainWindow::choosePalette);
    onClick(saveSpriteButton_, &MainWindow::saveSprite);
    onClick(saveSheetButton_, &MainWindow::saveSpriteSheet);
    onClick(changeOffsetButton_, &MainWindow::changeOffset);
    onClick(openSpriteButton_, &MainWindow::openSprite);
    onClick(openSheetButton_, &MainWindow::openSpriteSheet);
    onClick(savePaletteButton_, &MainWindow::savePalette);
    onClick(openPaletteButton_, &MainWindow::openPalette);
    for (const auto& [action, handler] : {std::pair{findPalettesAction_, &MainWindow::findPalettesInRom},
                                          std::pair{paletteFromRomAction_, &MainWindow::paletteFromRomOffset},
                                          std::pair{writePaletteAction_, &MainWindow::writePaletteIntoRom},
                                          std::pair{editSpriteAction_, &MainWindow::editSprite},
                                          std::pair{saveAnimationAction_, &MainWindow::saveAnimation},
                                          std::pair{historyAction_, &MainWindow::showHistory}})
        connect(action, &QAction::triggered, this,
                [this, handler = handler] { HandlerGuard::run([this, handler] { (this->*handler)(); }); });
    spritePreview_->doubleClicked = [this] { editSprite(); };
    connect(keepHistoryAction_, &QAction::toggled, this, [this](bool keep) { editor_.keepHistory(keep); });
    connect(animationTimer_, &QTimer::timeout, this,
            [this] { HandlerGuard::run([this] { advanceAnimation(); }); });
}

void MainWindow::onClick(QPushButton* button, void (MainWindow::*handler)()) {
    connect(button, &QPushButton::clicked, this,
            [this, handler] { HandlerGuard::run([this, handler] { (this->*handler)(); }); });
}

// A choice's handler runs whenever its selection moves, by a click or from code, and not for the item
// already selected.
void MainWindow::onChoice(QButtonGroup* choice, void (MainWindow::*handler)(int)) {
    connect(choice, &QButtonGroup::idToggled, this, [this, handler](int id, bool checked) {
        if (checked)
            HandlerGuard::run([this, handler, id] { (this->*handler)(id); });
    });
}

void MainWindow::onMove(QSlider* slider, void (MainWindow::*handler)(int)) {
    connect(slider, &QSlider::valueChanged, this, [this, handler](int position) {
        HandlerGuard::run([this, handler, position] { (this->*handler)(position); });
    });
}

// Browse
void MainWindow::openRom() {
    if (const std::optional<QString> path = chooseFile(romDialog_))
        openRomFile(*path);
}

void MainWindow::openRomFile(const QString& path) {
    romDialog_.proposedName = path; // Browse proposes it next, as after choosing it there
    const Outcome outcome = editor_.openRom(path);
    if (!outcome.isDone()) {
        report(outcome, WhenDone::SayNothing);
        return;
    }
    romPathEdit_->setText(QDir::toNativeSeparators(editor_.romPath()));
    updateLockedControls();
    followRomOnDisk();
    refreshPreview();
}

// The ROM's folder is watched as well as the file (see FileChangeWatcher), and for a ROM reached through a
// symbolic link the folder of the file it leads to, where replacements happen. A ROM that disappears shows
// as colour 0, as any block that cannot be read, and comes back with the file.
void MainWindow::followRomOnDisk() {
    romWatcher_ = std::make_unique<FileChangeWatcher>(romSettleTime);
    romWatcher_->settled = [this](const QString&) { HandlerGuard::run([this] { refreshPreview(); }); };
    romWatcher_->folderLost = romWatcher_->settled;
    const QFileInfo rom(editor_.romPath());
    QStringList paths{rom.absoluteFilePath()};
    if (rom.isSymLink() && !rom.canonicalFilePath().isEmpty())
        paths << rom.canonicalFilePath();
    // A folder that cannot be watched leaves the preview following the window's own changes only.
    romWatcher_->watch(paths);
}

QString MainWindow::openRomFromCommandLine(const QString& path, RomProblems problems) {
    RomFileCheck check = checkRomFile(path);
    // Named as the user reads it, whatever separators the path came with.
    check.problem.replace(QDir::fromNativeSeparators(path), QDir::toNativeSeparators(path));
    if (check.canOpen())
        HandlerGuard::run([this, path] { openRomFile(path); });
    // Said over the window as it now stands: with the file open when it could be.
    if (problems == RomProblems::ShowThem && !check.problem.isEmpty()) {
        const QString shown =
            check.problem + (check.canOpen() ? QStringLiteral(";\nit is open all the same.")
                                             : QStringLiteral(".\nChoose a ROM with Browse."));
        HandlerGuard::run([&shown] { showMessage(shown); });
    }
    return check.problem;
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    acceptDrag(event);
}

void MainWindow::dragMoveEvent(QDragMoveEvent* event) {
    acceptDrag(event);
}

// A drop stands for Browse, Open Image or Open All Images. While the animation runs, which locks the picture
// buttons, nothing can be dropped anywhere: whether a drop is taken never depends on the spot.
void MainWindow::acceptDrag(QDropEvent* event) const {
    if (editor_.isAnimating() || droppedLocalFile(event->mimeData()).isEmpty()) {
        event->ignore();
        return;
    }
    // The file is only read: a move offered by the file manager is taken as a copy, so it keeps its file.
    if (event->possibleActions() & Qt::CopyAction)
        event->setDropAction(Qt::CopyAction);
    event->accept();
}

void MainWindow::dropEvent(QDropEvent* event) {
    acceptDrag(event);
    if (!event->isAccepted())
        return;
    const QString path = droppedLocalFile(event->mimeData());
    const QPoint onPreview = spritePreview_->mapFrom(this, event->position().toPoint());
    const bool droppedOnPreview = spritePreview_->rect().contains(onPreview);
    // Opened once the drop is over: a message box shown from here would hold the file manager's drag until
    // it is closed.
    QMetaObject::invokeMethod(
        this,
        [this, path, droppedOnPreview] {
            HandlerGuard::run([this, path, droppedOnPreview] { openDroppedFile(path, droppedOnPreview); });
        },
        Qt::QueuedConnection);
}

void MainWindow::openDroppedFile(const QString& path, bool onPreview) {
    const std::optional<QSize> size = onPreview ? pictureSize(path) : std::nullopt;
    if (!size) {
        openRomFile(path);
        return;
    }
    if (!editor_.hasRom()) {
        showMessage(chooseRomFirst); // the picture buttons are disabled until then
        return;
    }
    openPictureDialog_.proposedName = path;
    if (*size == QSize(sheetWidth, sheetHeight))
        reportPictureWritten(editor_.openSpriteSheet(path));
    else
        reportPictureWritten(editor_.openSprite(path));
}

void MainWindow::chooseCar(int carIndex) {
    editor_.chooseCar(carIndex);
    exportDialog_.proposedName = proposedBlockFileName(carIndex);
    importDialog_.proposedName = exportDialog_.proposedName;
    refreshPreview();
}

void MainWindow::exportBlock() {
    if (!editor_.hasRom())
        return;
    if (const std::optional<QString> path = chooseFile(exportDialog_))
        report(editor_.exportBlock(*path), WhenDone::SayDone);
}

// The preview is refreshed from the ROM whatever happened, also without a ROM or with the dialog cancelled.
void MainWindow::importBlock() {
    if (editor_.hasRom())
        if (const std::optional<QString> path = chooseFile(importDialog_))
            report(editor_.importBlock(*path), WhenDone::SayDone);
    refreshPreview();
}

void MainWindow::undoImport() {
    report(editor_.undoImport(), WhenDone::SayDone);
    refreshPreview();
}

void MainWindow::changeOffset() {
    const QString current = QString::number(editor_.firstCarOffset());
    // Cancelling the box answers the offset as it was.
    const QString answer =
        askText(QStringLiteral("First car Offset"),
                QStringLiteral(
                    "Enter offset of the first car:\n(Don't change this if you don't know what this is)"),
                current)
            .value_or(current);
    const Outcome outcome = editor_.changeOffset(answer);
    if (!outcome.isDone()) {
        report(outcome, WhenDone::SayNothing);
        return;
    }
    refreshPreview();
}

void MainWindow::choosePalette(int preset) {
    editor_.choosePalette(PalettePreset(preset));
    refreshPreview();
}

void MainWindow::chooseSprite(int spriteIndex) {
    editor_.chooseSprite(spriteIndex);
    showSpriteNumber();
    refreshPreview();
}

void MainWindow::chooseAnimation(int onOrOff) {
    if (onOrOff == 1)
        startAnimation();
    else
        stopAnimation();
}

void MainWindow::startAnimation() {
    if (editor_.isAnimating())
        return;
    editor_.startAnimation();
    updateLockedControls(); // nothing is drawn until the first tick
}

// The sprite slider and its number were left alone by the animation, and match the sprite it brings back.
void MainWindow::stopAnimation() {
    if (!editor_.isAnimating())
        return;
    editor_.stopAnimation();
    updateLockedControls();
    refreshPreview();
}

void MainWindow::advanceAnimation() {
    editor_.advanceAnimation();
    drawPreview();
}

void MainWindow::changeSpeed(int speed) {
    animationTimer_->setInterval(frameIntervalMs(speed));
}

void MainWindow::updateLockedControls() {
    const bool running = editor_.isAnimating();
    if (running)
        animationTimer_->start();
    else
        animationTimer_->stop();
    spriteSlider_->setEnabled(!running);
    speedSlider_->setEnabled(running);
    const bool hasRom = editor_.hasRom();
    undoButton_->setEnabled(!running);
    for (QPushButton* button : {saveSpriteButton_, saveSheetButton_, exportButton_, importButton_,
                                openSpriteButton_, openSheetButton_}) {
        button->setEnabled(!running && hasRom);
        button->setToolTip(hasRom ? QString() : chooseRomFirst);
    }
    // Saving the animation and the history's listing read the ROM only: they work while the animation runs
    // too.
    for (QAction* action : {findPalettesAction_, paletteFromRomAction_, writePaletteAction_,
                            saveAnimationAction_, historyAction_})
        action->setEnabled(hasRom);
}

void MainWindow::saveSprite() {
    if (!editor_.hasRom())
        return;
    if (const std::optional<QString> path = chooseFile(savePictureDialog_))
        report(editor_.saveSprite(*path), WhenDone::SayNothing);
}

// The preview shows the ROM's current sprite afterwards, whatever happened to the file.
void MainWindow::saveSpriteSheet() {
    if (!editor_.hasRom())
        return;
    if (const std::optional<QString> path = chooseFile(savePictureDialog_)) {
        const Outcome outcome = editor_.saveSpriteSheet(*path);
        refreshPreview();
        report(outcome, WhenDone::SayNothing);
    }
}

void MainWindow::openSprite() {
    if (!editor_.hasRom())
        return;
    if (const std::optional<QString> path = chooseFile(openPictureDialog_))
        reportPictureWritten(editor_.openSprite(*path));
}

void MainWindow::openSpriteSheet() {
    if (!editor_.hasRom())
        return;
    if (const std::optional<QString> path = chooseFile(openPictureDialog_))
        reportPictureWritten(editor_.openSpriteSheet(*path));
}

// Needs no ROM.
void MainWindow::savePalette() {
    if (const std::optional<QString> path = chooseFile(savePaletteDialog_))
        report(editor_.savePalette(*path, savePaletteDialog_.chosenNameFilter == riffPalettes
                                              ? std::optional(PaletteFileFormat::RiffPalette)
                                              : std::nullopt),
               WhenDone::SayNothing);
}

// Needs no ROM. The editor now shows the loaded colours as "custom colors"; choosing that item runs its
// handler at once when the choice moves.
void MainWindow::openPalette() {
    const std::optional<QString> path = chooseFile(openPaletteDialog_);
    if (!path)
        return;
    // A file of colour words may hold the console's whole colour memory: which of its lines is asked.
    int line = 0;
    if (paletteFileFormatFor(*path) == PaletteFileFormat::ConsoleWords) {
        std::vector<Palette> lines;
        const Outcome read = editor_.readPaletteLines(*path, lines);
        if (!read.isDone()) {
            report(read, WhenDone::SayNothing);
            return;
        }
        if (lines.size() > 1) {
            std::vector<SwatchRow> rows;
            for (std::size_t i = 0; i < lines.size(); ++i)
                rows.push_back({QStringLiteral("line %1").arg(i + 1), lines[i]});
            const std::optional<int> chosen = choosePaletteRow(
                QStringLiteral("Open Palette"),
                QStringLiteral("The file holds %1 palette lines. Which one?").arg(lines.size()), rows);
            if (!chosen)
                return;
            line = *chosen + 1;
        }
    }
    showCustomPalette(editor_.openPalette(*path, line));
}

// After an operation that loads the custom palette: on success it is chosen and shown; otherwise the outcome.
void MainWindow::showCustomPalette(const Outcome& outcome) {
    report(outcome, WhenDone::SayNothing);
    if (!outcome.isDone())
        return;
    paletteChoice_->button(int(PalettePreset::Custom))->setChecked(true);
    refreshPreview();
}

// The palette box's context menu.
void MainWindow::findPalettesInRom() {
    if (!editor_.hasRom())
        return;
    std::vector<FoundPalette> found;
    const Outcome outcome = editor_.findPalettes(found);
    if (!outcome.isDone()) {
        report(outcome, WhenDone::SayNothing);
        return;
    }
    if (found.empty()) {
        showMessage(QStringLiteral("No palettes found."));
        return;
    }
    std::vector<SwatchRow> rows;
    for (const FoundPalette& palette : found)
        rows.push_back({hexOffset(palette.offset), palette.palette()});
    const std::optional<int> chosen = choosePaletteRow(
        QStringLiteral("Find palettes in the ROM"),
        (found.size() == 1 ? QStringLiteral("1 palette found outside the car blocks. Show the cars in:")
                           : QStringLiteral("%1 palettes found outside the car blocks. Show the cars in:")
                                 .arg(found.size())),
        rows);
    if (chosen && *chosen >= 0 && *chosen < int(found.size()))
        showCustomPalette(editor_.openPaletteFromRom(found[std::size_t(*chosen)].offset));
}

void MainWindow::paletteFromRomOffset() {
    if (!editor_.hasRom())
        return;
    if (const std::optional<std::int64_t> offset =
            askPaletteOffset(QStringLiteral("Palette from ROM offset"),
                             QStringLiteral("Enter the offset of the palette's 16 colour words:")))
        showCustomPalette(editor_.openPaletteFromRom(*offset));
}

void MainWindow::writePaletteIntoRom() {
    if (!editor_.hasRom())
        return;
    if (const std::optional<std::int64_t> offset =
            askPaletteOffset(QStringLiteral("Write palette into ROM"),
                             QStringLiteral("Enter the offset to write the palette's 16 colour words at:")))
        report(editor_.writePaletteToRom(*offset), WhenDone::SayDone);
    refreshPreview();
}

std::optional<std::int64_t> MainWindow::askPaletteOffset(const QString& caption, const QString& prompt) {
    const std::optional<QString> answer = askText(caption, prompt, paletteOffsetText_);
    if (!answer)
        return std::nullopt;
    paletteOffsetText_ = *answer; // asked again, the box proposes it
    QString error;
    const std::optional<std::int32_t> offset = parseOffset(*answer, &error);
    if (!offset) {
        showError(error);
        return std::nullopt;
    }
    return *offset;
}

void MainWindow::refreshPreview() {
    drawPreview();
    if (spriteEditor_)
        spriteEditor_->showRom();
}

void MainWindow::drawPreview() {
    if (editor_.renderPreview(spritePreview_->image()))
        spritePreview_->update();
}

void MainWindow::editSprite() {
    if (!editor_.hasRom()) {
        showMessage(
            QStringLiteral("Choose a ROM with Browse first: the sprite editor draws into its sprites."));
        return;
    }
    if (editor_.isAnimating()) {
        showMessage(
            QStringLiteral("Stop the animation first (Animation: off): the sprite editor opens on one "
                           "sprite."));
        return;
    }
    if (!spriteEditor_) {
        spriteEditor_ = new SpriteEditorWindow(editor_, this);
        // Its PgUp / PgDn move the slider, whose handler moves the preview and the editor alike.
        spriteEditor_->moveToSprite = [this](int sprite) { spriteSlider_->setValue(sprite); };
        spriteEditor_->romWritten = [this] { refreshPreview(); };
    }
    spriteEditor_->show();
    spriteEditor_->raise();
    spriteEditor_->activateWindow();
}

// The file first, then how: the dialog proposes what was chosen the last time.
void MainWindow::saveAnimation() {
    if (!editor_.hasRom())
        return;
    if (saveAnimationDialog_.proposedName.isEmpty())
        saveAnimationDialog_.proposedName = carSlotBaseName(editor_.car()) + QStringLiteral(".gif");
    const std::optional<QString> path = chooseFile(saveAnimationDialog_);
    if (!path)
        return;
    const std::optional<AnimationChoice> choice = vortigan::chooseAnimation(animationSaving_);
    if (!choice)
        return;
    animationSaving_ = *choice;
    report(editor_.saveAnimation(
               *path, {choice->scale, frameIntervalMs(speedSlider_->value()), choice->colourZeroTransparent}),
           WhenDone::SayNothing);
}

void MainWindow::showHistory() {
    if (!editor_.hasRom())
        return;
    HistoryListing listing;
    const Outcome read = readHistoryListing(editor_.romPath(), editor_.firstCarOffset(), listing);
    if (!read.isDone()) {
        report(read, WhenDone::SayNothing);
        return;
    }
    const std::optional<std::uint32_t> state =
        chooseHistoryState(QFileInfo(editor_.romPath()).fileName(), listing, editor_.palette());
    if (!state)
        return;
    const Outcome outcome = editor_.revertTo(*state);
    if (outcome.status == Outcome::Status::NothingDone)
        showMessage(QStringLiteral("The ROM is already in that state; nothing was changed."));
    report(outcome, WhenDone::SayDone);
    refreshPreview();
}

void MainWindow::showSpriteNumber() {
    spriteNumberLabel_->setText(QString::number(editor_.sprite() + 1));
    spriteNumberLabel_->adjustSize();
}

void MainWindow::report(const Outcome& outcome, WhenDone whenDone) {
    switch (outcome.status) {
    case Outcome::Status::Done:
        if (!outcome.warning.isEmpty())
            showMessage(whenDone == WhenDone::SayDone ? doneMessage + QLatin1Char('\n') + outcome.warning
                                                      : outcome.warning);
        else if (whenDone == WhenDone::SayDone)
            showMessage(doneMessage);
        break;
    case Outcome::Status::NothingDone:
        break;
    case Outcome::Status::Failed:
        showMessage(errorMessage);
        break;
    case Outcome::Status::Refused:
        showError(outcome.reason);
        break;
    case Outcome::Status::WrongSize:
        showMessage(QStringLiteral("Wrong image size!\n(should be %1x%2 pixels)")
                        .arg(outcome.expectedSize.width())
                        .arg(outcome.expectedSize.height()));
        break;
    }
}

void MainWindow::reportPictureWritten(const Outcome& outcome) {
    if (outcome.isDone() && outcome.unmatchedPixels > 0)
        showMessage(doneMessage + QLatin1Char('\n') + describeUnmatchedColours(outcome) +
                    (outcome.unmatchedPixels == 1 ? QStringLiteral("; it became colour 0.")
                                                  : QStringLiteral("; they became colour 0.")));
    else
        report(outcome, WhenDone::SayDone);
    if (outcome.status == Outcome::Status::Done || outcome.status == Outcome::Status::Failed)
        refreshPreview();
}

} // namespace vortigan
