#include "gui/WindowStyle.h"
#include <QApplication>
#include <gtest/gtest.h>

// The window's tests run with real widgets on Qt's offscreen platform, no screen, in the style the program
// uses unless told otherwise.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    vortigan::useWindowsStyle();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
