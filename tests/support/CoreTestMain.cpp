#include <QCoreApplication>
#include <gtest/gtest.h>

// The core and editor tests run under a plain QCoreApplication: no widgets, no display, no platform plugin.
int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
