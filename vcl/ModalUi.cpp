/*
 * Sends each dialog call to the installed ModalUi, or to Qt's dialogs when there is none.
 */
#include "vcl/ModalUi.h"
#include "vcl/QtModalUi.h"

namespace {
ModalUi* installed = nullptr;
}

ModalUi& modalUi() {
    static QtModalUi qtDialogs;
    return installed ? *installed : qtDialogs;
}

ModalUi* setModalUi(ModalUi* ui) {
    ModalUi* previous = installed;
    // Only the pointer is kept, so ui must outlive its use here.
    installed = ui;
    return previous;
}

void ShowMessage(const QString& text) {
    modalUi().showMessage(text);
}

QString InputBox(const QString& caption, const QString& prompt, const QString& value) {
    return modalUi().askText(caption, prompt, value).value_or(value);
}
