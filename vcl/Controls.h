#pragma once
#include "vcl/Events.h"
#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QGroupBox;

// A control on a form, over one Qt widget. The widget tree owns the widgets; the form owns the controls and
// removes the widgets before the controls.
class TControl : public TObject {
  public:
    QString Name;

    QWidget* widget() const { return widget_; }
    TControl* Parent() const { return parent_; }

    int Left() const { return widget_->x(); }
    int Top() const { return widget_->y(); }
    int Width() const { return widget_->width(); }
    int Height() const { return widget_->height(); }
    virtual void SetBounds(int left, int top, int width, int height);

    bool Enabled() const { return widget_->isEnabled(); }
    void SetEnabled(bool enabled) { widget_->setEnabled(enabled); }
    // The control's own visibility, whether or not its window is on screen.
    bool Visible() const { return !widget_->isHidden(); }
    void SetVisible(bool visible) { widget_->setVisible(visible); }

    // Position in the tab order among the controls of the same parent; -1 for controls that take no focus.
    int TabOrder() const { return tabOrder_; }
    void SetTabOrder(int order) { tabOrder_ = order; }

    // The caption (or text) the control shows; empty for those that show none.
    virtual QString Caption() const { return {}; }

  protected:
    TControl(TControl* parent, QWidget* widget);

  private:
    TControl* parent_;
    QPointer<QWidget> widget_;
    int tabOrder_ = -1;
};

class TLabel : public TControl {
  public:
    explicit TLabel(TControl* parent);
    QString Caption() const override;
    void SetCaption(const QString& caption);

  private:
    QLabel* label_;
};

class TEdit : public TControl {
  public:
    explicit TEdit(TControl* parent);
    QString Text() const;
    void SetText(const QString& text);
    bool ReadOnly() const;
    void SetReadOnly(bool readOnly);
    QString Caption() const override { return Text(); }

  private:
    QLineEdit* edit_;
};

class TButton : public TControl {
  public:
    explicit TButton(TControl* parent);
    QString Caption() const override;
    void SetCaption(const QString& caption);
    // Clicks as the user would.
    void Click();
    TNotifyEvent OnClick;

  private:
    QPushButton* button_;
};

class TGroupBox : public TControl {
  public:
    explicit TGroupBox(TControl* parent);
    QString Caption() const override;
    void SetCaption(const QString& caption);

  private:
    QGroupBox* box_;
};
