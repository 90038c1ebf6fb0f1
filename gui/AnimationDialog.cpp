/*
 * Builds a small form from a proposed choice and reads the user's choice back from its widgets.
 * Nothing is copied on OK, so the caller asks for the choice while the dialog still exists.
 */
#include "gui/AnimationDialog.h"
#include "core/formats/AnimatedGif.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>

namespace vortigan {

AnimationDialog::AnimationDialog(const AnimationChoice& proposed, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Save Animation"));
    scale_ = new QComboBox(this);
    scale_->setObjectName(QStringLiteral("animationScale"));
    for (int scale = 1; scale <= maxAnimationScale; ++scale)
        scale_->addItem(QStringLiteral("%1x").arg(scale), scale);
    // Item n stands for scale n + 1, so a proposed 3 selects index 2. The clamp keeps a proposal
    // out of range on a real item: 0 selects 1x.
    scale_->setCurrentIndex(std::clamp(proposed.scale, 1, maxAnimationScale) - 1);
    transparent_ = new QCheckBox(QStringLiteral("colour 0 transparent"), this);
    transparent_->setObjectName(QStringLiteral("animationTransparent"));
    transparent_->setChecked(proposed.colourZeroTransparent);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QFormLayout(this);
    layout->addRow(QStringLiteral("Size:"), scale_);
    layout->addRow(transparent_);
    layout->addRow(buttons);
}

// Takes the scale from the item's data, not from its text "3x".
AnimationChoice AnimationDialog::choice() const {
    return {scale_->currentData().toInt(), transparent_->isChecked()};
}

} // namespace vortigan
