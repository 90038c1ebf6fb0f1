/*
 * Installs itself on construction and puts the previous interface back on destruction, so nested
 * instances must end in reverse order. An empty fileName answers a file dialog as cancelled.
 */
#include "AnsweringModalUi.h"

AnsweringModalUi::AnsweringModalUi() : previous_(setModalUi(this)) {}

AnsweringModalUi::~AnsweringModalUi() {
    setModalUi(previous_);
}

std::optional<QString> AnsweringModalUi::chooseFile(const FileDialogRequest&) {
    if (fileName.isEmpty())
        return std::nullopt;
    return fileName;
}

void AnsweringModalUi::showMessage(const QString& text) {
    lastMessage = text;
}

std::optional<QString> AnsweringModalUi::askText(const QString&, const QString&, const QString&) {
    return std::nullopt;
}

void AnsweringModalUi::showError(const QString& message) {
    lastError = message;
}
