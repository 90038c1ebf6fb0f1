/*
 * Puts controls over Qt widgets: each derived constructor creates its widget, hands it to
 * TControl, which places it under the parent's widget, and keeps a typed pointer to it. Captions
 * and text live only in the widget. A press, by the user or through Click, returns as Qt's clicked
 * signal and reaches OnClick through fireEvent.
 */
#include "vcl/Controls.h"
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TControl::TControl(TControl* parent, QWidget* widget) : parent_(parent), widget_(widget) {
    if (parent)
        widget->setParent(parent->widget());
}

void TControl::SetBounds(int left, int top, int width, int height) {
    widget_->setGeometry(left, top, width, height);
}

TLabel::TLabel(TControl* parent) : TControl(parent, new QLabel), label_(static_cast<QLabel*>(widget())) {
    label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}
QString TLabel::Caption() const {
    return label_->text();
}
void TLabel::SetCaption(const QString& caption) {
    label_->setText(caption);
}

TEdit::TEdit(TControl* parent) : TControl(parent, new QLineEdit), edit_(static_cast<QLineEdit*>(widget())) {}
QString TEdit::Text() const {
    return edit_->text();
}
void TEdit::SetText(const QString& text) {
    edit_->setText(text);
}
bool TEdit::ReadOnly() const {
    return edit_->isReadOnly();
}
void TEdit::SetReadOnly(bool readOnly) {
    edit_->setReadOnly(readOnly);
}

TButton::TButton(TControl* parent)
    : TControl(parent, new QPushButton), button_(static_cast<QPushButton*>(widget())) {
    // OnClick is read at each press, so a handler bound or replaced later takes effect.
    QObject::connect(button_, &QPushButton::clicked, button_, [this] { fireEvent(OnClick, this); });
}
QString TButton::Caption() const {
    return button_->text();
}
void TButton::SetCaption(const QString& caption) {
    button_->setText(caption);
}
void TButton::Click() {
    // Qt ignores this on a disabled button; otherwise OnClick has run before it returns.
    button_->click();
}

TGroupBox::TGroupBox(TControl* parent)
    : TControl(parent, new QGroupBox), box_(static_cast<QGroupBox*>(widget())) {}
QString TGroupBox::Caption() const {
    return box_->title();
}
void TGroupBox::SetCaption(const QString& caption) {
    box_->setTitle(caption);
}
