#pragma once
#include "vcl/Controls.h"
#include "vcl/TBitmap.h"
#include "vcl/TCanvas.h"

// A surface that its OnPaint handler draws on. What the handler draws on Canvas (whenever it is called)
// lands in the box's pixels at once and reaches the screen at the next repaint; each repaint starts from a
// blank box and runs OnPaint.
class TPaintBox : public TControl {
  public:
    explicit TPaintBox(TControl* parent);
    TCanvas& Canvas() { return canvas_; }
    void SetBounds(int left, int top, int width, int height) override;
    // Repaints now: blanks the box and runs OnPaint.
    void Repaint();
    // The box's pixels as they stand.
    const TBitmap& surface() const { return surface_; }

    TNotifyEvent OnPaint;

  private:
    friend class PaintSurfaceWidget;
    // Blanks the box and runs OnPaint.
    void paintContent();

    TBitmap surface_;
    TCanvas canvas_;
    bool painting_ = false; // inside the widget's own paint event, which shows the result itself
};
