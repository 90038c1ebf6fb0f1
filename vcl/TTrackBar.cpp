/*
 * Keeps range, position and tick spacing in the QSlider alone, and relays its valueChanged signal
 * as OnChange.
 */
#include "vcl/TTrackBar.h"
#include <QSlider>

TTrackBar::TTrackBar(TControl* parent)
    : TControl(parent, new QSlider(Qt::Horizontal)), slider_(static_cast<QSlider*>(widget())) {
    slider_->setRange(0, 10);
    slider_->setTickPosition(QSlider::TicksBelow);
    slider_->setTickInterval(1);
    QObject::connect(slider_, &QSlider::valueChanged, slider_, [this] { fireEvent(OnChange, this); });
}

int TTrackBar::Min() const {
    return slider_->minimum();
}
void TTrackBar::SetMin(int min) {
    // Raising the minimum to 5 while the position is 2 moves the position to 5 and fires OnChange.
    slider_->setMinimum(min);
}
int TTrackBar::Max() const {
    return slider_->maximum();
}
void TTrackBar::SetMax(int max) {
    slider_->setMaximum(max);
}
int TTrackBar::Position() const {
    return slider_->value();
}
void TTrackBar::SetPosition(int position) {
    // Clamped to the range, so 15 becomes 10 by default; an unchanged value fires nothing.
    slider_->setValue(position);
}
int TTrackBar::Frequency() const {
    return slider_->tickInterval();
}
void TTrackBar::SetFrequency(int frequency) {
    slider_->setTickInterval(frequency);
}
