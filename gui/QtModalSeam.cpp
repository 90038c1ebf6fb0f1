/*
 * Answers each modal question with a Qt dialog that lives on the stack for one call and blocks in
 * exec until the user closes it. The active window becomes the parent, so the dialog opens over
 * the window in use; with no active window it has no parent. Cancelling gives an empty optional.
 * The one thing kept between calls is the name filter of the last accepted file dialog.
 */
#include "gui/QtModalSeam.h"
#include "gui/AnimationDialog.h"
#include "gui/FileDialog.h"
#include "gui/HistoryDialog.h"
#include "gui/PaletteChooser.h"
#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>

namespace vortigan {

std::optional<QString> QtModalSeam::chooseFile(const FileDialogRequest& request) {
    FileDialog dialog(request, QApplication::activeWindow());
    // An accepted dialog with no file selected counts as cancelled, which also keeps constFirst
    // off an empty list.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    // Stored only after acceptance: a cancelled dialog leaves the earlier filter in place.
    lastNameFilter_ = dialog.selectedNameFilter();
    return dialog.selectedFiles().constFirst();
}

void QtModalSeam::showMessage(const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationName(), text, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
}

std::optional<QString> QtModalSeam::askText(const QString& caption, const QString& prompt,
                                            const QString& value) {
    // getText returns an empty string on cancel, so only this flag tells that apart from an empty
    // text confirmed with OK.
    bool accepted = false;
    const QString text = QInputDialog::getText(QApplication::activeWindow(), caption, prompt,
                                               QLineEdit::Normal, value, &accepted);
    if (!accepted)
        return std::nullopt;
    return text;
}

void QtModalSeam::showError(const QString& message) {
    QMessageBox box(QMessageBox::Critical, QApplication::applicationName(), message, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
}

std::optional<int> QtModalSeam::choosePaletteRow(const QString& caption, const QString& prompt,
                                                 const std::vector<SwatchRow>& rows) {
    PaletteChooser chooser(caption, prompt, rows, QApplication::activeWindow());
    if (chooser.exec() != QDialog::Accepted)
        return std::nullopt;
    // Can be nothing even after OK, when no row is selected.
    return chooser.chosenRow();
}

std::optional<AnimationChoice> QtModalSeam::chooseAnimation(const AnimationChoice& proposed) {
    AnimationDialog dialog(proposed, QApplication::activeWindow());
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // Read before dialog goes out of scope; proposed itself is not changed, so keeping the choice
    // is up to the caller.
    return dialog.choice();
}

std::optional<std::uint32_t> QtModalSeam::chooseHistoryState(const QString& romName,
                                                             const HistoryListing& listing,
                                                             const Palette& palette) {
    HistoryDialog dialog(romName, listing, palette, QApplication::activeWindow());
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.chosenState();
}

} // namespace vortigan
