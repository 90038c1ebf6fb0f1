/*
 * Turns QTimer timeouts into OnTimer events through Tick; both setters store their value, then
 * call restart to apply it.
 */
#include "vcl/TTimer.h"
#include <QTimer>

TTimer::TTimer() : timer_(new QTimer) {
    timer_->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer_, &QTimer::timeout, timer_, [this] { Tick(); });
}

TTimer::~TTimer() {
    delete timer_;
}

void TTimer::SetEnabled(bool enabled) {
    enabled_ = enabled;
    restart();
}

void TTimer::SetInterval(int milliseconds) {
    interval_ = milliseconds;
    restart();
}

void TTimer::restart() {
    timer_->stop();
    // QTimer would fire continuously at 0, so that interval means stopped.
    if (enabled_ && interval_ > 0)
        timer_->start(interval_);
}

void TTimer::Tick() {
    if (enabled_)
        fireEvent(OnTimer, this);
}
