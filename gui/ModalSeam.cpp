/*
 * Routes each modal question through one process-wide pointer, which selects either an installed
 * seam or the built-in Qt one. The free functions at the end open a HandlerGuard::ModalScope first
 * and then forward to ModalSeam::current(), so the scope lasts until the answer is back.
 * chooseFile does more: it checks the name and writes the choice back into the request. The two
 * suffix functions work on names and filters alone and open no dialog.
 */
#include "gui/ModalSeam.h"
#include "gui/HandlerGuard.h"
#include "gui/QtModalSeam.h"
#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace vortigan {

namespace {
// Not owned: nothing here deletes it, so an installed seam must stay alive until another install
// replaces it. Null selects the Qt dialogs.
ModalSeam* installed = nullptr;
}

QString withDefaultSuffix(const QString& name, const FileDialogRequest& request, bool typed) {
    if (request.defaultSuffix.isEmpty() || !typed || !QFileInfo(name).suffix().isEmpty())
        return name;
    // In an open dialog, typing "rom" with suffix "bin" stays "rom" if such a file exists, and
    // otherwise becomes "rom.bin".
    if (request.mode == FileDialogRequest::Mode::Open && QFileInfo::exists(name))
        return name;
    return name + QLatin1Char('.') + request.defaultSuffix;
}

QString nameFilterSuffix(const QString& nameFilter) {
    // The patterns are what the last parentheses hold, or the whole filter when it has none.
    QString patterns = nameFilter;
    const qsizetype open = nameFilter.lastIndexOf(QLatin1Char('('));
    // For "Pictures (*.bmp *.png)", open is 9 and the size 22, so mid(10, 11) gives "*.bmp *.png".
    if (open >= 0 && nameFilter.endsWith(QLatin1Char(')')))
        patterns = nameFilter.mid(open + 1, nameFilter.size() - open - 2);
    const QString first = patterns.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
    if (!first.startsWith(QLatin1String("*.")))
        return {};
    const QString suffix = first.mid(2);
    // A suffix that still holds a wildcard, as "*" from "*.*", can't be appended to a file name
    // and counts as none.
    const bool plain = !suffix.isEmpty() && std::none_of(suffix.begin(), suffix.end(), [](QChar c) {
        return c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('[');
    });
    return plain ? suffix : QString();
}

ModalSeam& ModalSeam::current() {
    // Constructed on the first call, even when another seam is installed, and kept for later
    // calls.
    static QtModalSeam qtDialogs;
    return installed ? *installed : qtDialogs;
}

// The caller can pass the returned pointer to a later install to restore the earlier state; null
// is valid there too.
ModalSeam* ModalSeam::install(ModalSeam* seam) {
    ModalSeam* previous = installed;
    installed = seam;
    return previous;
}

std::optional<QString> chooseFile(FileDialogRequest& request) {
    HandlerGuard::ModalScope modal;
    std::optional<QString> chosen = ModalSeam::current().chooseFile(request);
    // A name with bytes that are no UTF-8 reaches the dialog with U+FFFD in their place; opened or written
    // under that name, it would be another file.
    if (chosen && chosen->contains(QChar::ReplacementCharacter)) {
        // The scope opened above still covers this box. Returning before the request is touched
        // keeps its earlier proposed name.
        ModalSeam::current().showError(
            QStringLiteral("The name \"%1\" is not valid in this system's character encoding (UTF-8), so the "
                           "file it names cannot be opened or written exactly. Rename the file")
                .arg(*chosen));
        return std::nullopt;
    }
    if (chosen) {
        // From here on named as the user reads it ('\\' between names on Windows), in every message too.
        chosen = QDir::toNativeSeparators(*chosen);
        request.proposedName = *chosen;
        // Read right after the dialog, since the seam remembers only the one accepted last.
        request.chosenNameFilter = ModalSeam::current().lastNameFilter();
    }
    return chosen;
}

void showMessage(const QString& text) {
    HandlerGuard::ModalScope modal;
    ModalSeam::current().showMessage(text);
}

std::optional<QString> askText(const QString& caption, const QString& prompt, const QString& value) {
    HandlerGuard::ModalScope modal;
    return ModalSeam::current().askText(caption, prompt, value);
}

void showError(const QString& message) {
    HandlerGuard::ModalScope modal;
    ModalSeam::current().showError(message);
}

std::optional<int> choosePaletteRow(const QString& caption, const QString& prompt,
                                    const std::vector<SwatchRow>& rows) {
    HandlerGuard::ModalScope modal;
    return ModalSeam::current().choosePaletteRow(caption, prompt, rows);
}

std::optional<AnimationChoice> chooseAnimation(const AnimationChoice& proposed) {
    HandlerGuard::ModalScope modal;
    return ModalSeam::current().chooseAnimation(proposed);
}

std::optional<std::uint32_t> chooseHistoryState(const QString& romName, const HistoryListing& listing,
                                                const Palette& palette) {
    HandlerGuard::ModalScope modal;
    return ModalSeam::current().chooseHistoryState(romName, listing, palette);
}

} // namespace vortigan
