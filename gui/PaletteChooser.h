#pragma once
#include "gui/ModalSeam.h"
#include <QDialog>
#include <optional>
#include <vector>

class QListWidget;

namespace vortigan {

// The dialog that offers palettes to choose from, one a line: its 16 swatches and its label. The first is
// selected to begin with; OK, Enter or a double click chooses the selected one.
class PaletteChooser : public QDialog {
    Q_OBJECT

  public:
    PaletteChooser(const QString& caption, const QString& prompt, const std::vector<SwatchRow>& rows,
                   QWidget* parent = nullptr);

    // The row selected; nothing when none is.
    std::optional<int> chosenRow() const;

  private:
    QListWidget* list_ = nullptr;
};

} // namespace vortigan
