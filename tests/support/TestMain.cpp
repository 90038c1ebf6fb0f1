#include <QApplication>
#include <gtest/gtest.h>

// Every test program runs with a Qt application on the offscreen platform: real widgets, no screen.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
