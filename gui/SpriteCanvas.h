#pragma once
#include "core/model/SpriteDrawing.h"
#include <QImage>
#include <QWidget>
#include <functional>

namespace vortigan {

// The sprite editor's drawing surface: shows a picture made elsewhere (see renderSpriteCanvas) with a pixel
// grid over it, and turns the mouse into sprite pixels. It draws nothing into the sprite itself.
class SpriteCanvas : public QWidget {
    Q_OBJECT

  public:
    explicit SpriteCanvas(QWidget* parent = nullptr);

    // The picture to show, 48 * zoom square; the widget takes its size.
    QImage& image() { return image_; }
    void setZoom(int zoom);
    int zoom() const { return zoom_; }
    void setGridShown(bool shown);
    bool isGridShown() const { return gridShown_; }

    // The sprite pixel under a point of the widget (outside the sprite when the point is).
    SpritePoint pixelAt(const QPoint& position) const;

    // What the mouse does, in sprite pixels.
    std::function<void(SpritePoint, Qt::MouseButton, Qt::KeyboardModifiers)> pressed;
    std::function<void(SpritePoint)> dragged;
    std::function<void()> released;
    // Ctrl+wheel: +1 to zoom in, -1 to zoom out.
    std::function<void(int)> zoomStepped;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

  private:
    QImage image_;
    int zoom_ = 8;
    bool gridShown_ = true;
    Qt::MouseButton strokeButton_ = Qt::NoButton; // the button that started the stroke under way
};

} // namespace vortigan
