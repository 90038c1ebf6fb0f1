#pragma once
#include "vcl/Controls.h"
#include <memory>
#include <vector>

// A fixed-size main window that owns its controls and non-visual components.
class TForm : public TControl {
  public:
    TForm();
    ~TForm() override;

    QString Caption() const override;
    void SetCaption(const QString& caption);
    int ClientWidth() const { return Width(); }
    int ClientHeight() const { return Height(); }
    // Fixes the client area: the window can be minimised, not resized or maximised.
    void SetFixedClientSize(int width, int height);
    void Show();
    // The font of the form and all its controls, by character height in pixels. Where the family is missing,
    // a sans-serif face of similar width stands in.
    void SetFont(const QString& family, int pixelHeight);

    TNotifyEvent OnCreate;

  protected:
    // Creates a component owned by the form (controls, dialogs, timers), named for tests and messages.
    template <class T, class... Args> T* make(const QString& name, Args&&... args) {
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = component.get();
        if constexpr (std::is_base_of_v<TControl, T>)
            raw->Name = name;
        owned_.push_back(std::move(component));
        return raw;
    }

  private:
    std::vector<std::unique_ptr<TObject>> owned_;
};
