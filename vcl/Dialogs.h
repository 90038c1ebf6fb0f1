#pragma once
#include "vcl/Events.h"
#include "vcl/ModalUi.h"
#include <QString>

// A file dialog. Execute asks through the modal seam; when a file is chosen it becomes FileName (with
// DefaultExt added when the name has no extension) and is proposed again next time.
class TOpenDialog : public TObject {
  public:
    QString FileName;
    QString Filter;
    QString DefaultExt;
    TOpenOptions Options{ofHideReadOnly, ofEnableSizing};

    bool Execute();
    FileDialogRequest request() const;

  protected:
    TOpenDialog(FileDialogRequest::Kind kind, bool picturePreview)
        : kind_(kind), picturePreview_(picturePreview) {}

  public:
    TOpenDialog() : TOpenDialog(FileDialogRequest::Open, false) {}

  private:
    FileDialogRequest::Kind kind_;
    bool picturePreview_;
};

class TSaveDialog : public TOpenDialog {
  public:
    TSaveDialog() : TOpenDialog(FileDialogRequest::Save, false) {}

  protected:
    explicit TSaveDialog(bool picturePreview) : TOpenDialog(FileDialogRequest::Save, picturePreview) {}
};

// Open and save dialogs that show a preview of the picture chosen.
class TOpenPictureDialog : public TOpenDialog {
  public:
    TOpenPictureDialog() : TOpenDialog(FileDialogRequest::Open, true) {}
};

class TSavePictureDialog : public TSaveDialog {
  public:
    TSavePictureDialog() : TSaveDialog(true) {}
};
