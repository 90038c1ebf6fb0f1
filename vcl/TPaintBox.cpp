/*
 * Draws into an off-screen bitmap and copies that to the screen in the widget's paint event.
 * OnPaint therefore runs both in Repaint and again in the paint event that follows it.
 */
#include "vcl/TPaintBox.h"
#include <QPaintEvent>
#include <QPainter>

class PaintSurfaceWidget : public QWidget {
  public:
    explicit PaintSurfaceWidget(TPaintBox& box) : box_(box) {}

  protected:
    void paintEvent(QPaintEvent*) override {
        box_.painting_ = true;
        box_.paintContent();
        box_.painting_ = false;
        QPainter painter(this);
        if (!box_.surface_.image().isNull())
            painter.drawImage(0, 0, box_.surface_.image());
    }

  private:
    TPaintBox& box_;
};

TPaintBox::TPaintBox(TControl* parent)
    : TControl(parent, new PaintSurfaceWidget(*this)), canvas_(surface_, [this] {
          // Drawing from OnPaint during a paint event must not ask for another update, or the box
          // would repaint without end.
          if (!painting_)
              widget()->update();
      }) {
    // The surface covers the whole widget, so Qt need not erase the background first.
    widget()->setAttribute(Qt::WA_OpaquePaintEvent);
}

void TPaintBox::SetBounds(int left, int top, int width, int height) {
    TControl::SetBounds(left, top, width, height);
    surface_.SetSize(width, height);
    Repaint();
}

void TPaintBox::paintContent() {
    surface_.Canvas().Fill(clBtnFace);
    fireEvent(OnPaint, this);
}

void TPaintBox::Repaint() {
    paintContent();
    widget()->update();
}
