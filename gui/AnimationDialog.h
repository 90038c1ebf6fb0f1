#pragma once
#include "gui/ModalSeam.h"
#include <QDialog>

class QCheckBox;
class QComboBox;

namespace vortigan {

// Save Animation's options: the size, 1x to 8x, and whether colour 0 is transparent. OK takes them.
class AnimationDialog : public QDialog {
    Q_OBJECT

  public:
    explicit AnimationDialog(const AnimationChoice& proposed, QWidget* parent = nullptr);

    AnimationChoice choice() const;

  private:
    QComboBox* scale_ = nullptr;
    QCheckBox* transparent_ = nullptr;
};

} // namespace vortigan
