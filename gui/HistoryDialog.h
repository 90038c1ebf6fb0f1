#pragma once
#include "core/model/Palette.h"
#include <QDialog>
#include <cstdint>
#include <optional>

class QPushButton;
class QTableView;

namespace vortigan {

struct HistoryListing;

// The History dialog: the ROM's recorded changes, oldest first, one a row (number, time, what, bytes, and
// small pictures of the sprites it rewrote before and after, drawn through the palette given), under a first
// row for the ROM before its first recorded change. Restore chooses the state after the selected row's
// change; the window then brings it back as one new change. Rows the ROM never had (set aside) cannot be
// chosen.
class HistoryDialog : public QDialog {
    Q_OBJECT

  public:
    // listing must outlive the dialog: its pictures are drawn from it as the rows are shown.
    HistoryDialog(const QString& romName, const HistoryListing& listing, const Palette& palette,
                  QWidget* parent = nullptr);

    // The state Restore brings back: the number of the change after which (0: the ROM before the first);
    // nothing when the selected row cannot be restored, or none is selected.
    std::optional<std::uint32_t> chosenState() const;

  private:
    void updateRestoreButton();

    QTableView* table_ = nullptr;
    QPushButton* restoreButton_ = nullptr;
    std::size_t applied_ = 0; // the changes the ROM has had: the states that can be brought back are 0..this
};

} // namespace vortigan
