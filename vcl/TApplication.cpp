/*
 * Sets up Qt, shows the main form and runs the event loop. Initialize has to come before a form is
 * created, because Qt widgets need an existing QApplication.
 */
#include "vcl/TApplication.h"
#include "vcl/ModalUi.h"
#include "vcl/TForm.h"

TApplication::TApplication() = default;

TApplication::~TApplication() {
    mainForm_.reset(); // the form and its widgets go before the Qt application
}

void TApplication::Initialize(int& argc, char** argv) {
    // An application object that already exists is used but not owned.
    if (!QApplication::instance())
        qtApplication_ = std::make_unique<QApplication>(argc, argv);
}

void TApplication::Run() {
    if (!mainForm_)
        return;
    mainForm_->Show();
    QApplication::exec();
}

void TApplication::ShowException(const Exception& e) {
    modalUi().showError(e.Message());
}
