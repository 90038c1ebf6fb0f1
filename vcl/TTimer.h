#pragma once
#include "vcl/Events.h"

class QTimer;

// A repeating timer; OnTimer runs at every tick while it is enabled, also while a modal dialog is open.
class TTimer : public TObject {
  public:
    TTimer();
    ~TTimer() override;
    TTimer(const TTimer&) = delete;
    TTimer& operator=(const TTimer&) = delete;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    int Interval() const { return interval_; }
    void SetInterval(int milliseconds);
    // Delivers one tick now, as the clock would; nothing while disabled.
    void Tick();

    TNotifyEvent OnTimer;

  private:
    void restart();

    bool enabled_ = true;
    int interval_ = 1000;
    QTimer* timer_;
};
