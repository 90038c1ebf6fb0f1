#pragma once
#include <QImage>
#include <QWidget>
#include <functional>

namespace vortigan {

// Shows one picture, top-left aligned. Whoever changes the picture draws into image() and calls update();
// a repaint only puts the picture on screen, it never renders it again. With no picture (before a ROM is
// chosen) the widget shows the window's own colour.
class PreviewWidget : public QWidget {
    Q_OBJECT

  public:
    explicit PreviewWidget(QWidget* parent = nullptr);

    QImage& image() { return image_; }
    const QImage& image() const { return image_; }

    // A double-click with the left button on the picture.
    std::function<void()> doubleClicked;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

  private:
    QImage image_;
};

} // namespace vortigan
