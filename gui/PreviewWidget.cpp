/*
 * Paints the stored image unscaled at the top-left corner, over a background fill that covers
 * whatever the image does not, and passes left double-clicks to a callback.
 */
#include "gui/PreviewWidget.h"
#include "gui/HandlerGuard.h"
#include <QMouseEvent>
#include <QPainter>

namespace vortigan {

PreviewWidget::PreviewWidget(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent); // every pixel is painted below
}

void PreviewWidget::paintEvent(QPaintEvent*) {
    HandlerGuard::run([this] {
        QPainter painter(this);
        painter.fillRect(rect(), palette().window());
        if (!image_.isNull())
            painter.drawImage(0, 0, image_);
    });
}

void PreviewWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    // An empty std::function would throw when called, so without a callback the event takes
    // QWidget's usual path.
    if (event->button() != Qt::LeftButton || !doubleClicked) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    HandlerGuard::run(doubleClicked);
}

} // namespace vortigan
