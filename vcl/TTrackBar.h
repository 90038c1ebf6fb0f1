#pragma once
#include "vcl/Controls.h"

class QSlider;

// A horizontal slider. OnChange fires whenever Position changes, from the user or from code.
class TTrackBar : public TControl {
  public:
    explicit TTrackBar(TControl* parent);
    int Min() const;
    void SetMin(int min);
    int Max() const;
    void SetMax(int max);
    int Position() const;
    void SetPosition(int position);
    // Distance between tick marks.
    int Frequency() const;
    void SetFrequency(int frequency);

    TNotifyEvent OnChange;

  private:
    QSlider* slider_;
};
