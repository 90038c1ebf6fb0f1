#pragma once
#include "vcl/ModalUi.h"

// Stands in for every dialog and message box while it lives, so that a benchmark can call the form's
// handlers directly: every file dialog is answered with fileName, input boxes are cancelled, and the last
// message and error are kept for the benchmark to check. Nothing is shown and nothing blocks.
class AnsweringModalUi : public ModalUi {
  public:
    AnsweringModalUi();
    ~AnsweringModalUi() override;
    AnsweringModalUi(const AnsweringModalUi&) = delete;
    AnsweringModalUi& operator=(const AnsweringModalUi&) = delete;

    QString fileName;
    QString lastMessage;
    QString lastError;

    void forget() {
        lastMessage.clear();
        lastError.clear();
    }

    std::optional<QString> chooseFile(const FileDialogRequest& request) override;
    void showMessage(const QString& text) override;
    std::optional<QString> askText(const QString& caption, const QString& prompt,
                                   const QString& value) override;
    void showError(const QString& message) override;

  private:
    ModalUi* previous_;
};
