/*
 * Wraps a top-level Qt window as a form whose frame offers minimising and closing but no
 * maximising. Size, title and font are set directly on that widget, and the controls inside
 * inherit its font.
 */
#include "vcl/TForm.h"
#include <QFont>

TForm::TForm() : TControl(nullptr, new QWidget(nullptr, Qt::Window)) {
    // CustomizeWindowHint turns off the default title bar hints, so only the ones listed here
    // appear.
    widget()->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                             Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                             Qt::WindowCloseButtonHint);
}

TForm::~TForm() {
    // The widgets go first, while the controls whose handlers they might still call exist.
    delete widget();
}

QString TForm::Caption() const {
    return widget()->windowTitle();
}

void TForm::SetCaption(const QString& caption) {
    widget()->setWindowTitle(caption);
}

void TForm::SetFixedClientSize(int width, int height) {
    widget()->setFixedSize(width, height);
}

void TForm::Show() {
    widget()->show();
}

void TForm::SetFont(const QString& family, int pixelHeight) {
    // The substitutes are tried in this order, and the list applies to the whole application.
    QFont::insertSubstitutions(
        family, {QStringLiteral("Liberation Sans"), QStringLiteral("Arial"), QStringLiteral("DejaVu Sans")});
    QFont font(family);
    font.setPixelSize(pixelHeight);
    widget()->setFont(font);
}
