/*
 * Paints a ready-made picture with an optional grid and reports mouse strokes through callbacks. A
 * press records its button in strokeButton_, moves are reported only while one is recorded, and
 * the release of that same button clears it, so the owner gets press, drags and release in that
 * order. The callbacks run inside HandlerGuard::run and may be left empty.
 */
#include "gui/SpriteCanvas.h"
#include "gui/HandlerGuard.h"
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <cmath>

namespace vortigan {

SpriteCanvas::SpriteCanvas(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent); // the picture covers the whole widget
    setFixedSize(spriteSide * zoom_, spriteSide * zoom_);
    setCursor(Qt::CrossCursor);
}

void SpriteCanvas::setZoom(int zoom) {
    zoom_ = zoom;
    setFixedSize(spriteSide * zoom_, spriteSide * zoom_);
}

void SpriteCanvas::setGridShown(bool shown) {
    gridShown_ = shown;
    update();
}

// Dividing as double and flooring keeps points left of or above the widget negative: at zoom 8, x
// = -3 gives -1, where integer division would give 0, the first column.
SpritePoint SpriteCanvas::pixelAt(const QPoint& position) const {
    return {int(std::floor(double(position.x()) / zoom_)), int(std::floor(double(position.y()) / zoom_))};
}

// The grid is 49 lines each way over the picture, never a rectangle a pixel.
void SpriteCanvas::paintEvent(QPaintEvent*) {
    HandlerGuard::run([this] {
        QPainter painter(this);
        if (image_.isNull()) {
            painter.fillRect(rect(), palette().window());
            return;
        }
        painter.drawImage(0, 0, image_);
        if (!gridShown_)
            return;
        painter.setPen(QColor(128, 128, 128, 110));
        const int side = spriteSide * zoom_;
        for (int i = 0; i <= spriteSide; ++i) {
            const int at = std::min(i * zoom_, side - 1);
            painter.drawLine(at, 0, at, side - 1);
            painter.drawLine(0, at, side - 1, at);
        }
    });
}

void SpriteCanvas::mousePressEvent(QMouseEvent* event) {
    const Qt::MouseButton button = event->button();
    if (strokeButton_ != Qt::NoButton || (button != Qt::LeftButton && button != Qt::RightButton))
        return; // a second button during a stroke does not start another
    strokeButton_ = button;
    const SpritePoint point = pixelAt(event->position().toPoint());
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    HandlerGuard::run([this, point, button, modifiers] {
        if (pressed)
            pressed(point, button, modifiers);
    });
}

void SpriteCanvas::mouseMoveEvent(QMouseEvent* event) {
    if (strokeButton_ == Qt::NoButton)
        return;
    const SpritePoint point = pixelAt(event->position().toPoint());
    HandlerGuard::run([this, point] {
        if (dragged)
            dragged(point);
    });
}

void SpriteCanvas::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != strokeButton_)
        return;
    // Cleared before the callback, so the next press can start a stroke whatever the callback
    // does.
    strokeButton_ = Qt::NoButton;
    HandlerGuard::run([this] {
        if (released)
            released();
    });
}

void SpriteCanvas::wheelEvent(QWheelEvent* event) {
    if (!(event->modifiers() & Qt::ControlModifier) || event->angleDelta().y() == 0) {
        // An ignored wheel event goes on to the parent widget.
        event->ignore();
        return;
    }
    const int step = event->angleDelta().y() > 0 ? 1 : -1;
    HandlerGuard::run([this, step] {
        if (zoomStepped)
            zoomStepped(step);
    });
}

} // namespace vortigan
