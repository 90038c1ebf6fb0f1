#pragma once
#include "gui/ModalSeam.h"

namespace vortigan {

// The modal interaction of the real program, through Qt's dialogs and message boxes, each over the active
// window. While one is open, Qt's modal loop goes on delivering timer ticks and repaints.
class QtModalSeam : public ModalSeam {
  public:
    std::optional<QString> chooseFile(const FileDialogRequest& request) override;
    void showMessage(const QString& text) override;
    std::optional<QString> askText(const QString& caption, const QString& prompt,
                                   const QString& value) override;
    void showError(const QString& message) override;
    std::optional<int> choosePaletteRow(const QString& caption, const QString& prompt,
                                        const std::vector<SwatchRow>& rows) override;
    std::optional<AnimationChoice> chooseAnimation(const AnimationChoice& proposed) override;
    std::optional<std::uint32_t> chooseHistoryState(const QString& romName, const HistoryListing& listing,
                                                    const Palette& palette) override;
    QString lastNameFilter() const override { return lastNameFilter_; }

  private:
    QString lastNameFilter_;
};

} // namespace vortigan
