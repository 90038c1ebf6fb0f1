#pragma once
#include "core/model/Palette.h"
#include <QWidget>
#include <functional>

namespace vortigan {

// The 16 colours of a palette as a row of swatches, each with its index (two swatches of the same colour
// are still two indices). The primary colour is marked "L" under its swatch, the secondary "R"; a click
// with the left or right button chooses that swatch as the one or the other.
class PaletteSwatchBar : public QWidget {
    Q_OBJECT

  public:
    explicit PaletteSwatchBar(QWidget* parent = nullptr);

    void setPalette(const Palette& palette);
    void setChosen(int primary, int secondary);
    // The swatch under a point of the widget, or -1.
    int swatchAt(const QPoint& position) const;
    QRect swatchRect(int index) const;

    std::function<void(int index, Qt::MouseButton button)> clicked;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    Palette palette_;
    int primary_ = 1;
    int secondary_ = 0;
};

} // namespace vortigan
