#pragma once
#include "vcl/Controls.h"
#include <QStringList>
#include <vector>

class QButtonGroup;
class QRadioButton;

// A captioned group of radio buttons, one per item, laid out in Columns columns. OnClick fires whenever
// ItemIndex changes, from a click or from code; it does not fire for the item already selected.
class TRadioGroup : public TControl {
  public:
    explicit TRadioGroup(TControl* parent);

    QString Caption() const override;
    void SetCaption(const QString& caption);
    const QStringList& Items() const { return items_; }
    void SetItems(const QStringList& items);
    int Columns() const { return columns_; }
    void SetColumns(int columns);
    // -1 when no item is selected.
    int ItemIndex() const { return itemIndex_; }
    void SetItemIndex(int index);
    void SetBounds(int left, int top, int width, int height) override;

    QRadioButton* button(int index) const { return buttons_.at(index); }

    TNotifyEvent OnClick;

  private:
    void arrangeButtons();
    void select(int index);

    QStringList items_;
    int columns_ = 1;
    int itemIndex_ = -1;
    QButtonGroup* group_;
    std::vector<QRadioButton*> buttons_;
};
