// The one place that catches what escapes an event handler: shown once in the error box, the program goes
// on, and a handler that runs inside a modal dialog's own loop counts as outermost.
#include "ScriptedModalSeam.h"
#include "gui/HandlerGuard.h"
#include <QCoreApplication>
#include <QTimer>
#include <QTimerEvent>
#include <gtest/gtest.h>
#include <stdexcept>

using vortigan::HandlerGuard;

TEST(HandlerGuard, AnEscapingExceptionIsShownOnceAndTheNextHandlerRunsInFull) {
    ScriptedModalSeam seam;
    HandlerGuard::run([] { throw std::runtime_error("out of range"); });
    EXPECT_EQ(seam.errors(), QStringList{"out of range"});
    bool finished = false;
    HandlerGuard::run([&] { finished = true; });
    EXPECT_TRUE(finished);
    EXPECT_EQ(seam.errors().size(), 1);
}

// A handler run from inside another, as when code changes a choice, lets the failure pass to its caller: the
// outer handler stops there and the failure is shown once.
TEST(HandlerGuard, ANestedHandlersFailureStopsTheOuterOneAndIsShownOnce) {
    ScriptedModalSeam seam;
    bool outerFinished = false;
    HandlerGuard::run([&] {
        HandlerGuard::run([] { throw std::runtime_error("nested failure"); });
        outerFinished = true;
    });
    EXPECT_FALSE(outerFinished);
    EXPECT_EQ(seam.errors(), QStringList{"nested failure"});
}

// A timer tick that fails while a message box is open is shown there and then; the handler that opened the
// box goes on when it closes, instead of being unwound through Qt's modal loop.
TEST(HandlerGuard, ATickThatFailsDuringAModalDialogCountsAsOutermost) {
    ScriptedModalSeam seam;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout,
                     [] { HandlerGuard::run([] { throw std::runtime_error("tick failed"); }); });
    timer.start(1000);
    int ticks = 0;
    seam.whileOpen = [&] {
        if (ticks++ > 0)
            return; // one tick, in the first box
        QTimerEvent tick(timer.timerId());
        QCoreApplication::sendEvent(&timer, &tick);
    };
    bool openerFinished = false;
    HandlerGuard::run([&] {
        vortigan::showMessage(QStringLiteral("Done!"));
        openerFinished = true;
    });
    EXPECT_TRUE(openerFinished);
    EXPECT_EQ(seam.said(), (QStringList{"Done!", "error: tick failed"}));
}
