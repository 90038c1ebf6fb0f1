#pragma once
#include "vcl/ModalUi.h"

// The modal interaction of the real program, through Qt's dialogs and message boxes. While one is open, Qt's
// modal loop goes on delivering timer ticks.
class QtModalUi : public ModalUi {
  public:
    std::optional<QString> chooseFile(const FileDialogRequest& request) override;
    void showMessage(const QString& text) override;
    std::optional<QString> askText(const QString& caption, const QString& prompt,
                                   const QString& value) override;
    void showError(const QString& message) override;
};

// "description|pattern|description|pattern" as a Qt name filter list ("description (pattern)").
QStringList qtNameFilters(const QString& filter);
