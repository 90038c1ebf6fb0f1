/*
 * Stands in for the user at each dialog: a request is written to shown, whileOpen runs, and a
 * reply is taken from the front of the queue for that kind of dialog. That order lets a callback
 * find the dialog already recorded and still queue the answer to it. An empty queue reads as a
 * cancel and adds one to unscripted. Messages and errors need no reply, so they end after the
 * callback.
 */
#include "ScriptedModalSeam.h"
#include "editor/HistoryPictures.h"

// The seam replaced here is put back by the destructor, so nested instances must end in reverse
// order of creation, or a destroyed one would be left installed.
ScriptedModalSeam::ScriptedModalSeam() : previous_(ModalSeam::install(this)) {}

ScriptedModalSeam::~ScriptedModalSeam() {
    ModalSeam::install(previous_);
}

QStringList ScriptedModalSeam::texts(Shown::Kind kind) const {
    QStringList result;
    for (const Shown& s : shown)
        if (s.kind == kind)
            result << s.text;
    return result;
}

std::vector<vortigan::FileDialogRequest> ScriptedModalSeam::fileDialogs() const {
    std::vector<vortigan::FileDialogRequest> result;
    for (const Shown& s : shown)
        if (s.kind == Shown::FileDialog)
            result.push_back(s.request);
    return result;
}

QStringList ScriptedModalSeam::said() const {
    QStringList result;
    for (const Shown& s : shown)
        if (s.kind == Shown::Message)
            result << s.text;
        else if (s.kind == Shown::Error)
            result << QStringLiteral("error: ") + s.text;
    return result;
}

std::optional<QString> ScriptedModalSeam::next(std::deque<std::optional<QString>>& answers) {
    if (whileOpen)
        whileOpen();
    if (answers.empty()) {
        ++unscripted;
        return std::nullopt;
    }
    // Copied out because pop_front ends the life of what front refers to. A queued nullopt also
    // comes back as a cancel, but without counting in unscripted.
    const std::optional<QString> answer = answers.front();
    answers.pop_front();
    return answer;
}

std::optional<QString> ScriptedModalSeam::chooseFile(const vortigan::FileDialogRequest& request) {
    shown.push_back({Shown::FileDialog, {}, {}, {}, request});
    // Set before next, so whileOpen already sees it, and it changes even when the answer is a
    // cancel. value(0) gives an empty string when the request has no filters.
    lastNameFilter_ = nameFilter.isEmpty() ? request.nameFilters.value(0) : nameFilter;
    return next(fileAnswers_);
}

void ScriptedModalSeam::showMessage(const QString& text) {
    shown.push_back({Shown::Message, text, {}, {}, {}});
    if (whileOpen)
        whileOpen();
}

std::optional<QString> ScriptedModalSeam::askText(const QString& caption, const QString& prompt,
                                                  const QString& value) {
    shown.push_back({Shown::Input, prompt, caption, value, {}});
    return next(textAnswers_);
}

void ScriptedModalSeam::showError(const QString& message) {
    shown.push_back({Shown::Error, message, {}, {}, {}});
    if (whileOpen)
        whileOpen();
}

std::optional<int> ScriptedModalSeam::choosePaletteRow(const QString& caption, const QString& prompt,
                                                       const std::vector<vortigan::SwatchRow>& rows) {
    shown.push_back({Shown::PaletteChooser, prompt, caption, {}, {}, rows});
    if (whileOpen)
        whileOpen();
    if (rowAnswers_.empty()) {
        ++unscripted;
        return std::nullopt;
    }
    const std::optional<int> answer = rowAnswers_.front();
    rowAnswers_.pop_front();
    return answer;
}

std::optional<vortigan::AnimationChoice>
ScriptedModalSeam::chooseAnimation(const vortigan::AnimationChoice& proposed) {
    // The braces fill Shown by position, so the empty ones must keep matching its field order.
    shown.push_back({Shown::AnimationDialog, {}, {}, {}, {}, {}, proposed});
    if (whileOpen)
        whileOpen();
    if (animationAnswers_.empty()) {
        ++unscripted;
        return std::nullopt;
    }
    const std::optional<vortigan::AnimationChoice> answer = animationAnswers_.front();
    animationAnswers_.pop_front();
    return answer;
}

std::optional<std::uint32_t> ScriptedModalSeam::chooseHistoryState(const QString& romName,
                                                                   const vortigan::HistoryListing& listing,
                                                                   const vortigan::Palette&) {
    Shown history{Shown::History, romName, {}, {}, {}};
    // The description and note go in through one two-argument arg call, so a "%3" inside a
    // description stays as it is instead of being replaced by the note.
    for (const vortigan::HistoryEntry& entry : listing.entries)
        history.historyLines.push_back(
            QStringLiteral("%1 %2%3")
                .arg(entry.number)
                .arg(entry.record->description, vortigan::historyStateNote(entry.state)));
    shown.push_back(history);
    if (whileOpen)
        whileOpen();
    // This queue holds plain state numbers, so closing the dialog comes only from an empty queue
    // and is counted.
    if (historyAnswers_.empty()) {
        ++unscripted;
        return std::nullopt;
    }
    const std::uint32_t answer = historyAnswers_.front();
    historyAnswers_.pop_front();
    return answer;
}
