#pragma once
#include "gui/ModalSeam.h"
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

// Stands in for every dialog and message box while it lives: answers file dialogs and input boxes from a
// script, records everything shown, and never blocks. A dialog with no scripted answer is cancelled and
// counted in unscripted.
class ScriptedModalSeam : public vortigan::ModalSeam {
  public:
    ScriptedModalSeam();
    ~ScriptedModalSeam() override;

    // Answers are used in order: file answers by file dialogs, text answers by input boxes.
    void chooseFileNext(const QString& fileName) { fileAnswers_.push_back(fileName); }
    void cancelFileNext() { fileAnswers_.push_back(std::nullopt); }
    void enterTextNext(const QString& text) { textAnswers_.push_back(text); }
    void cancelTextNext() { textAnswers_.push_back(std::nullopt); }
    // Answers for palette choosers: the row chosen, or cancel.
    void choosePaletteNext(int row) { rowAnswers_.push_back(row); }
    void cancelPaletteNext() { rowAnswers_.push_back(std::nullopt); }
    // Answers for the Save Animation dialog: what is chosen, or cancel.
    void chooseAnimationNext(const vortigan::AnimationChoice& choice) { animationAnswers_.push_back(choice); }
    void cancelAnimationNext() { animationAnswers_.push_back(std::nullopt); }
    // Answers for the History dialog: the state to bring back, or close.
    void chooseHistoryStateNext(std::uint32_t state) { historyAnswers_.push_back(state); }
    // The name filter the scripted file answers are chosen under; empty: the dialog's first.
    QString nameFilter;
    // Runs inside every modal interaction, as events that arrive while a dialog is open would.
    std::function<void()> whileOpen;

    struct Shown {
        enum Kind { FileDialog, Message, Input, Error, PaletteChooser, AnimationDialog, History } kind;
        QString text; // message or error text; input box and palette chooser prompt; History: the ROM's name
        QString caption; // input box and palette chooser caption
        QString value;   // input box default answer
        vortigan::FileDialogRequest request;
        std::vector<vortigan::SwatchRow> rows{}; // palette chooser
        vortigan::AnimationChoice proposed{};    // animation dialog
        std::vector<QString> historyLines{};     // History: each entry's number and what, as listed
    };
    std::vector<Shown> shown;
    int unscripted = 0;

    QStringList messages() const { return texts(Shown::Message); }
    QStringList errors() const { return texts(Shown::Error); }
    std::vector<vortigan::FileDialogRequest> fileDialogs() const;
    // Messages and errors in the order shown, errors marked "error: ".
    QStringList said() const;

    std::optional<QString> chooseFile(const vortigan::FileDialogRequest& request) override;
    void showMessage(const QString& text) override;
    std::optional<QString> askText(const QString& caption, const QString& prompt,
                                   const QString& value) override;
    void showError(const QString& message) override;
    std::optional<int> choosePaletteRow(const QString& caption, const QString& prompt,
                                        const std::vector<vortigan::SwatchRow>& rows) override;
    std::optional<vortigan::AnimationChoice>
    chooseAnimation(const vortigan::AnimationChoice& proposed) override;
    std::optional<std::uint32_t> chooseHistoryState(const QString& romName,
                                                    const vortigan::HistoryListing& listing,
                                                    const vortigan::Palette& palette) override;
    QString lastNameFilter() const override { return lastNameFilter_; }

  private:
    QStringList texts(Shown::Kind kind) const;
    std::optional<QString> next(std::deque<std::optional<QString>>& answers);

    std::deque<std::optional<QString>> fileAnswers_;
    std::deque<std::optional<QString>> textAnswers_;
    std::deque<std::optional<int>> rowAnswers_;
    std::deque<std::optional<vortigan::AnimationChoice>> animationAnswers_;
    std::deque<std::uint32_t> historyAnswers_;
    ModalSeam* previous_;
    QString lastNameFilter_;
};
