#pragma once
#include "core/model/Palette.h"
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

namespace vortigan {

struct HistoryListing;

// What a file dialog asks. The window keeps one for each of its dialogs, so that each proposes the name
// last chosen in it.
struct FileDialogRequest {
    enum class Mode { Open, Save };
    Mode mode = Mode::Open;
    QStringList nameFilters;     // as Qt writes them, "Bitmaps (*.bmp)"; none: every file
    QString defaultSuffix;       // added to a typed name that has no extension (see withDefaultSuffix) when
                                 // the chosen filter names no extension of its own (see nameFilterSuffix)
    QString proposedName;        // the name the dialog starts with
    bool mustExist = false;      // open dialogs: only an existing file can be chosen
    bool picturePreview = false; // a preview of the selected picture beside the file list
    // Set by chooseFile: the name filter the file was chosen under, where the filter and not the name tells
    // what to write (two kinds of .pal); empty when the dialog has no filters.
    QString chosenNameFilter;
    // Save dialogs always ask before they replace an existing file.
};

// The file name a dialog's answer stands for. The default suffix is added only to a name the user typed
// without an extension, and in an open dialog only when no file of that name exists: a file picked from the
// list, or typed exactly as it is called, is that file, extension or not.
QString withDefaultSuffix(const QString& name, const FileDialogRequest& request, bool typed);

// The extension a name filter's first pattern stands for: "png" for "PNG pictures (*.png)", "bmp" for
// "Pictures (*.bmp *.png)", nothing for "All files (*)". A dialog adds the chosen filter's extension, or the
// request's default suffix when it has none, to a name typed without one.
QString nameFilterSuffix(const QString& nameFilter);

// One row of a palette chooser: a palette shown as its 16 swatches, and what it is ("0x1A2B40", "line 2").
struct SwatchRow {
    QString label;
    Palette palette;
};

// What the Save Animation dialog asks: how large, and whether colour 0 is transparent.
struct AnimationChoice {
    int scale = 4; // as the preview shows sprites
    bool colourZeroTransparent = false;
};

// The one seam for every modal interaction of the window: file dialogs, message boxes, the input box and the
// error box. The program uses Qt's dialogs (QtModalSeam); a test installs a stand-in that answers from a
// script, so nothing modal ever blocks it.
class ModalSeam {
  public:
    virtual ~ModalSeam() = default;
    // The file chosen, its default suffix already applied; nothing when the dialog was cancelled.
    virtual std::optional<QString> chooseFile(const FileDialogRequest& request) = 0;
    // A message box with one OK button.
    virtual void showMessage(const QString& text) = 0;
    // The text entered; nothing when the box was cancelled.
    virtual std::optional<QString> askText(const QString& caption, const QString& prompt,
                                           const QString& value) = 0;
    // The error box.
    virtual void showError(const QString& message) = 0;
    // A list of palettes, each a row of swatches and its label, to choose one from: the index chosen;
    // nothing when the box was cancelled.
    virtual std::optional<int> choosePaletteRow(const QString& caption, const QString& prompt,
                                                const std::vector<SwatchRow>& rows) = 0;
    // The Save Animation dialog, starting from proposed: what was chosen; nothing when it was cancelled.
    virtual std::optional<AnimationChoice> chooseAnimation(const AnimationChoice& proposed) = 0;
    // The History dialog (see HistoryDialog) over a ROM's history, its sprites drawn through palette: the
    // state chosen to bring back (the number of the change after which; 0: before the first); nothing when
    // the dialog was closed.
    virtual std::optional<std::uint32_t>
    chooseHistoryState(const QString& romName, const HistoryListing& listing, const Palette& palette) = 0;
    // The name filter chosen in the file dialog accepted last.
    virtual QString lastNameFilter() const { return {}; }

    // The seam every modal interaction goes through now.
    static ModalSeam& current();
    // Makes seam the one in use (nullptr: Qt's dialogs again) and returns the one it replaces.
    static ModalSeam* install(ModalSeam* seam);
};

// What the window calls. Each marks a modal interaction as open for the handler guard while it lasts.
// chooseFile proposes the chosen file next time the same request is asked.
std::optional<QString> chooseFile(FileDialogRequest& request);
void showMessage(const QString& text);
std::optional<QString> askText(const QString& caption, const QString& prompt, const QString& value);
void showError(const QString& message);
std::optional<int> choosePaletteRow(const QString& caption, const QString& prompt,
                                    const std::vector<SwatchRow>& rows);
std::optional<AnimationChoice> chooseAnimation(const AnimationChoice& proposed);
std::optional<std::uint32_t> chooseHistoryState(const QString& romName, const HistoryListing& listing,
                                                const Palette& palette);

} // namespace vortigan
