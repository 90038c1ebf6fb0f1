/*
 * Keeps a row of Qt radio buttons in step with one selected index, where a button's id in the
 * group is its item index. A user's click arrives through the group's signal and a change from
 * code through SetItemIndex; both store the new index before OnClick fires. Changes to items,
 * columns or bounds lay the buttons out again.
 */
#include "vcl/TRadioGroup.h"
#include <QButtonGroup>
#include <QGroupBox>
#include <QRadioButton>

namespace {
constexpr int captionTextHeight = 13; // text height of the form's font at 96 pixels per inch
}

TRadioGroup::TRadioGroup(TControl* parent)
    : TControl(parent, new QGroupBox), group_(new QButtonGroup(widget())) {
    // idClicked comes from user clicks and not from setChecked, so a selection made in code does
    // not fire OnClick twice.
    QObject::connect(group_, &QButtonGroup::idClicked, widget(), [this](int id) {
        if (id != itemIndex_) {
            itemIndex_ = id;
            fireEvent(OnClick, this);
        }
    });
}

QString TRadioGroup::Caption() const {
    return static_cast<QGroupBox*>(widget())->title();
}

void TRadioGroup::SetCaption(const QString& caption) {
    static_cast<QGroupBox*>(widget())->setTitle(caption);
}

void TRadioGroup::SetItems(const QStringList& items) {
    for (QRadioButton* button : buttons_)
        delete button;
    buttons_.clear();
    items_ = items;
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], widget());
        group_->addButton(button, i);
        buttons_.push_back(button);
    }
    // New items start with none selected, and this reset does not fire OnClick.
    itemIndex_ = -1;
    arrangeButtons();
}

void TRadioGroup::SetColumns(int columns) {
    // At least one column, because arrangeButtons divides by this number.
    columns_ = std::max(columns, 1);
    arrangeButtons();
}

void TRadioGroup::SetItemIndex(int index) {
    if (index < -1 || index >= static_cast<int>(buttons_.size()))
        index = -1;
    if (index == itemIndex_)
        return;
    select(index);
    fireEvent(OnClick, this);
}

// Checking a button makes the exclusive group release the previous one; only clearing the
// selection needs extra steps.
void TRadioGroup::select(int index) {
    itemIndex_ = index;
    if (index >= 0) {
        buttons_[index]->setChecked(true);
    } else if (QAbstractButton* checked = group_->checkedButton()) {
        group_->setExclusive(false); // an exclusive group would not let its checked button go
        checked->setChecked(false);
        group_->setExclusive(true);
    }
}

void TRadioGroup::SetBounds(int left, int top, int width, int height) {
    TControl::SetBounds(left, top, width, height);
    arrangeButtons();
}

// The buttons fill the area below the caption: items run down each column, columns share the width.
void TRadioGroup::arrangeButtons() {
    const int count = static_cast<int>(buttons_.size());
    if (count == 0)
        return;
    // Rounds up: 5 items in 2 columns give 3 a column, so items 0 to 2 go left and 3 and 4 right.
    const int perColumn = (count + columns_ - 1) / columns_;
    const int columnWidth = (Width() - 10) / columns_;
    const int usable = Height() - captionTextHeight - 5;
    // With 3 rows and a height of 107, usable is 89, rows are 29 high, and half of the 2 pixels
    // left over moves the top margin from 14 to 15. The minimum of 1 keeps rows apart in a box too
    // low for them.
    const int rowHeight = std::max(usable / perColumn, 1);
    const int topMargin = captionTextHeight + 1 + (usable % perColumn) / 2;
    for (int i = 0; i < count; ++i)
        buttons_[i]->setGeometry((i / perColumn) * columnWidth + 8, (i % perColumn) * rowHeight + topMargin,
                                 columnWidth, rowHeight);
}
