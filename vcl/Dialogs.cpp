/*
 * Passes a dialog's properties to the current ModalUi and keeps the file chosen; cancelling leaves
 * FileName alone.
 */
#include "vcl/Dialogs.h"
#include <QFileInfo>

FileDialogRequest TOpenDialog::request() const {
    FileDialogRequest request;
    request.kind = kind_;
    request.picturePreview = picturePreview_;
    request.filter = Filter;
    request.defaultExt = DefaultExt;
    request.fileName = FileName;
    request.options = Options;
    return request;
}

bool TOpenDialog::Execute() {
    const std::optional<QString> chosen = modalUi().chooseFile(request());
    if (!chosen)
        return false;
    FileName = *chosen;
    // With DefaultExt "bmp", "picture" becomes "picture.bmp" but "picture.txt" stays.
    if (!DefaultExt.isEmpty() && QFileInfo(FileName).suffix().isEmpty())
        FileName += QLatin1Char('.') + DefaultExt;
    return true;
}
