/*
 * Draws a palette as numbered swatches and turns mouse presses into calls of the clicked callback.
 * Painting and hit testing both take their geometry from swatchRect, so a click lands on the
 * swatch that is seen there. A press does not move the L and R marks by itself: they change when
 * setChosen is called.
 */
#include "gui/PaletteSwatchBar.h"
#include "gui/HandlerGuard.h"
#include <QMouseEvent>
#include <QPainter>

namespace vortigan {

namespace {
constexpr int swatchSide = 26;
constexpr int swatchGap = 3;
constexpr int markHeight = 14;

// Black or white, whichever reads better on colour.
QColor textOn(QRgb colour) {
    // qGray weighs the channels by brightness: pure green gives 137 and gets black text, pure red
    // gives 85 and gets white.
    return qGray(colour) > 110 ? Qt::black : Qt::white;
}
} // namespace

PaletteSwatchBar::PaletteSwatchBar(QWidget* parent) : QWidget(parent) {
    // For 16 swatches this is 16 * 29 + 1 = 465 wide and 26 + 14 + 2 = 42 high.
    setFixedSize(paletteSize * (swatchSide + swatchGap) + 1, swatchSide + markHeight + 2);
}

void PaletteSwatchBar::setPalette(const Palette& palette) {
    palette_ = palette;
    update();
}

void PaletteSwatchBar::setChosen(int primary, int secondary) {
    primary_ = primary;
    secondary_ = secondary;
    update();
}

QRect PaletteSwatchBar::swatchRect(int index) const {
    // Swatch 2 starts at 1 + 2 * 29 = 59 and covers x 59 to 84; swatch 3 starts at 88.
    return {1 + index * (swatchSide + swatchGap), 1, swatchSide, swatchSide};
}

// The gaps between swatches and the strip of marks below them belong to no swatch and give -1.
int PaletteSwatchBar::swatchAt(const QPoint& position) const {
    for (int i = 0; i < paletteSize; ++i)
        if (swatchRect(i).contains(position))
            return i;
    return -1;
}

void PaletteSwatchBar::paintEvent(QPaintEvent*) {
    HandlerGuard::run([this] {
        QPainter painter(this);
        painter.fillRect(rect(), palette().window());
        for (int i = 0; i < paletteSize; ++i) {
            const QRect swatch = swatchRect(i);
            const QRgb colour = palette_.colour(i);
            painter.fillRect(swatch, QColor(colour));
            painter.setPen(textOn(colour));
            painter.drawText(swatch, Qt::AlignCenter, QString::number(i));
            const bool chosen = i == primary_ || i == secondary_;
            painter.setPen(
                QPen(chosen ? palette().highlight().color() : palette().mid().color(), chosen ? 2 : 1));
            // drawRect's outline reaches one pixel past the rectangle's width and height, hence
            // the -1.
            painter.drawRect(swatch.adjusted(0, 0, -1, -1));
            QString mark;
            // Both tests run, so a swatch that is primary and secondary at once is marked "LR".
            if (i == primary_)
                mark += QLatin1Char('L');
            if (i == secondary_)
                mark += QLatin1Char('R');
            painter.setPen(palette().windowText().color());
            painter.drawText(QRect(swatch.left(), swatch.bottom() + 1, swatchSide, markHeight),
                             Qt::AlignCenter, mark);
        }
    });
}

void PaletteSwatchBar::mousePressEvent(QMouseEvent* event) {
    const int index = swatchAt(event->position().toPoint());
    const Qt::MouseButton button = event->button();
    if (index < 0 || (button != Qt::LeftButton && button != Qt::RightButton))
        return;
    HandlerGuard::run([this, index, button] {
        if (clicked)
            clicked(index, button);
    });
}

} // namespace vortigan
