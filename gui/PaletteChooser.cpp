/*
 * Builds a modal list with one row for each palette, in the order of rows, so that the list's
 * current row is also the index into the caller's vector. The answer is read with chosenRow after
 * the dialog has been accepted.
 */
#include "gui/PaletteChooser.h"
#include "core/formats/PaletteSwatches.h"
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QVBoxLayout>

namespace vortigan {

namespace {
// Each palette's swatches in the list: 16 squares of this side.
constexpr int listSwatchSide = 12;
} // namespace

PaletteChooser::PaletteChooser(const QString& caption, const QString& prompt,
                               const std::vector<SwatchRow>& rows, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(prompt, this));
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("paletteList"));
    // With 16 swatches of side 12 an icon is 192 by 12 pixels, the size the images are drawn at
    // below.
    list_->setIconSize(QSize(paletteSize * listSwatchSide, listSwatchSide));
    list_->setUniformItemSizes(true);
    // Passing list_ to the constructor appends the item and hands its ownership to the list.
    for (const SwatchRow& row : rows)
        new QListWidgetItem(QIcon(QPixmap::fromImage(paletteSwatches({row.palette}, listSwatchSide))),
                            row.label, list_);
    if (!rows.empty())
        list_->setCurrentRow(0);
    list_->setMinimumWidth(paletteSize * listSwatchSide + 160);
    layout->addWidget(list_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(list_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
}

// An empty list has current row -1, which becomes nothing here.
std::optional<int> PaletteChooser::chosenRow() const {
    const int row = list_->currentRow();
    return row >= 0 ? std::optional<int>(row) : std::nullopt;
}

} // namespace vortigan
