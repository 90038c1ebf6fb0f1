/*
 * Installs itself as the modal interface on construction and hands back the earlier one at the
 * end, so nested instances must end in reverse order. Each dialog call first records what it was
 * asked, then runs whileOpen; file dialogs and input boxes go on to take an answer through next.
 */
#include "support/ScriptedModalUi.h"

ScriptedModalUi::ScriptedModalUi() : previous_(setModalUi(this)) {}

ScriptedModalUi::~ScriptedModalUi() {
    setModalUi(previous_);
}

QStringList ScriptedModalUi::texts(Shown::Kind kind) const {
    QStringList result;
    for (const Shown& s : shown)
        if (s.kind == kind)
            result << s.text;
    return result;
}

std::vector<FileDialogRequest> ScriptedModalUi::fileDialogs() const {
    std::vector<FileDialogRequest> result;
    for (const Shown& s : shown)
        if (s.kind == Shown::FileDialog)
            result.push_back(s.request);
    return result;
}

std::optional<QString> ScriptedModalUi::next(std::deque<Answer>& answers) {
    // Runs before the queue is checked, so an answer that the callback adds can still serve this
    // dialog.
    if (whileOpen)
        whileOpen();
    if (answers.empty()) {
        // A scripted cancel returns the same nothing but is not counted here.
        ++unscripted;
        return std::nullopt;
    }
    const Answer answer = answers.front();
    answers.pop_front();
    if (!answer.given)
        return std::nullopt;
    return answer.text;
}

std::optional<QString> ScriptedModalUi::chooseFile(const FileDialogRequest& request) {
    shown.push_back({Shown::FileDialog, {}, {}, {}, request});
    return next(fileAnswers);
}

void ScriptedModalUi::showMessage(const QString& text) {
    shown.push_back({Shown::Message, text, {}, {}, {}});
    if (whileOpen)
        whileOpen();
}

std::optional<QString> ScriptedModalUi::askText(const QString& caption, const QString& prompt,
                                                const QString& value) {
    shown.push_back({Shown::Input, prompt, caption, value, {}});
    return next(textAnswers);
}

void ScriptedModalUi::showError(const QString& message) {
    shown.push_back({Shown::Error, message, {}, {}, {}});
    if (whileOpen)
        whileOpen();
}
