#pragma once
#include "gui/ModalSeam.h"
#include <QFileDialog>

class QLabel;
class QLineEdit;

namespace vortigan {

// Qt's own (not the platform's) file dialog for a request: it adds the default suffix by the program's rule
// (withDefaultSuffix) rather than to every name without one, and a picture dialog shows a preview of the
// selected picture beside the file list. selectedFiles() after acceptance gives the file meant.
class FileDialog : public QFileDialog {
    Q_OBJECT

  public:
    explicit FileDialog(const FileDialogRequest& request, QWidget* parent = nullptr);

    // The preview pane of a picture dialog; nullptr for the others.
    QLabel* picturePreview() const { return preview_; }

  public slots:
    void accept() override;

  private:
    void addPreviewPane();
    void showPreview(const QString& path);

    FileDialogRequest request_;
    QLabel* preview_ = nullptr;
    // Whether the name in the name box was typed (rather than put there by a pick in the list or by the
    // dialog itself). Qt says textEdited just before textChanged for a change by the user.
    bool nameTyped_ = true;
    bool editedByUser_ = false;
};

} // namespace vortigan
