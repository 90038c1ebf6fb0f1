#pragma once
// The real main window over a fresh editor, with scripted dialogs and a scratch folder.
#include "ScriptedModalSeam.h"
#include "core/model/CarBlock.h"
#include "core/model/Palette.h"
#include "editor/CarEditor.h"
#include "gui/MainWindow.h"
#include "support/TestFiles.h"
#include <QButtonGroup>
#include <QImage>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

class WindowFixture : public ::testing::Test {
  public:
    WindowFixture();
    ~WindowFixture() override;

    // A control of the window by its name; the test fails when there is none of that class.
    template <class Control> Control* control(const char* name) const {
        auto* found = window->findChild<Control*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QPushButton* button(const char* name) const { return control<QPushButton>(name); }
    QSlider* slider(const char* name) const { return control<QSlider>(name); }
    QAbstractButton* item(const char* choice, int id) const;
    void click(const char* buttonName) const { button(buttonName)->click(); }
    void choose(const char* choice, int id) const { item(choice, id)->click(); }

    // Writes a synthetic ROM (distinct bytes everywhere, up to the end of the last car) and chooses it with
    // Browse.
    QString openRom();
    // The bytes of car's block in the ROM file as it stands.
    QByteArray romBlock(int car, std::int32_t firstCarOffset = vortigan::defaultFirstCarOffset) const;
    // The preview of sprite of car as the ROM holds it now, through palette (the one the window starts with).
    QImage expectedPreview(int car, int sprite, bool mirrored = false,
                           const vortigan::Palette& palette = redPalette()) const;
    static vortigan::Palette redPalette();
    // What the preview widget shows on screen.
    QImage shownPreview() const;
    // One tick of the animation timer, as the clock would deliver it; nothing while it is stopped.
    void tick() const;

    ScriptedModalSeam seam;
    TestFolder folder;
    QString rom;
    QByteArray saved; // whatever a test keeps for later
    vortigan::CarEditor editor;
    std::unique_ptr<vortigan::MainWindow> window;
};

// Lets the windows take their events until condition holds; false after a generous time, there only so that
// a broken build fails instead of hanging.
bool waitFor(const std::function<bool()>& condition);
