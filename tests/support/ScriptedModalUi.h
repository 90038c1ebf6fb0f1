#pragma once
#include "vcl/ModalUi.h"
#include <QStringList>
#include <deque>
#include <functional>
#include <vector>

// Stands in for every dialog and message box while it lives: answers file dialogs and input boxes from a
// script, records everything shown, and never blocks. A dialog with no scripted answer is cancelled and
// counted in unscripted.
class ScriptedModalUi : public ModalUi {
  public:
    ScriptedModalUi();
    ~ScriptedModalUi() override;

    // Script: answers are used in order, file answers by file dialogs, text answers by input boxes.
    void chooseFileNext(const QString& fileName) { fileAnswers.push_back({true, fileName}); }
    void cancelFileNext() { fileAnswers.push_back({false, {}}); }
    void enterTextNext(const QString& text) { textAnswers.push_back({true, text}); }
    void cancelTextNext() { textAnswers.push_back({false, {}}); }
    // Runs inside every modal call, as events that arrive while a dialog is open would.
    std::function<void()> whileOpen;

    struct Shown {
        enum Kind { FileDialog, Message, Input, Error } kind;
        QString text;    // message or error text; input box prompt
        QString caption; // input box caption
        QString value;   // input box default answer
        FileDialogRequest request;
    };
    std::vector<Shown> shown;
    int unscripted = 0;

    QStringList messages() const { return texts(Shown::Message); }
    QStringList errors() const { return texts(Shown::Error); }
    std::vector<FileDialogRequest> fileDialogs() const;
    void clearRecord() { shown.clear(); }

    std::optional<QString> chooseFile(const FileDialogRequest& request) override;
    void showMessage(const QString& text) override;
    std::optional<QString> askText(const QString& caption, const QString& prompt,
                                   const QString& value) override;
    void showError(const QString& message) override;

  private:
    QStringList texts(Shown::Kind kind) const;
    struct Answer {
        bool given; // false: cancel
        QString text;
    };
    std::optional<QString> next(std::deque<Answer>& answers);

    std::deque<Answer> fileAnswers;
    std::deque<Answer> textAnswers;
    ModalUi* previous_;
};
