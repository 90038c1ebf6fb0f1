#pragma once
#include <QString>
#include <initializer_list>
#include <optional>

enum TOpenOption { ofOverwritePrompt, ofHideReadOnly, ofPathMustExist, ofFileMustExist, ofEnableSizing };

// A set of dialog options.
class TOpenOptions {
  public:
    TOpenOptions() = default;
    TOpenOptions(std::initializer_list<TOpenOption> options) {
        for (TOpenOption option : options)
            bits_ |= 1u << option;
    }
    bool contains(TOpenOption option) const { return bits_ & (1u << option); }
    bool operator==(const TOpenOptions& other) const { return bits_ == other.bits_; }

  private:
    unsigned bits_ = 0;
};

// What a file dialog asks the user.
struct FileDialogRequest {
    enum Kind { Open, Save } kind = Open;
    bool picturePreview = false;
    QString filter; // "description|pattern|description|pattern"
    QString defaultExt;
    QString fileName; // the name proposed
    TOpenOptions options;
};

// The one seam for every modal interaction. The program uses Qt's dialogs; tests install a stand-in that
// answers from a script and records what was shown, so nothing modal ever blocks them.
class ModalUi {
  public:
    virtual ~ModalUi() = default;
    // The chosen file, or nothing when the dialog was cancelled.
    virtual std::optional<QString> chooseFile(const FileDialogRequest& request) = 0;
    // A message box with one OK button.
    virtual void showMessage(const QString& text) = 0;
    // The text entered, or nothing when the box was cancelled.
    virtual std::optional<QString> askText(const QString& caption, const QString& prompt,
                                           const QString& value) = 0;
    // The error box for an exception that escaped a handler.
    virtual void showError(const QString& message) = 0;
};

ModalUi& modalUi();
// Installs ui for every modal interaction (nullptr: Qt's own dialogs again); returns the one it replaces.
ModalUi* setModalUi(ModalUi* ui);

void ShowMessage(const QString& text);
// The text entered, or value unchanged when the box is cancelled.
QString InputBox(const QString& caption, const QString& prompt, const QString& value);
