// Windows has no signals: Ctrl-C and Ctrl-Break in the console come to a handler that the system runs on a
// thread of its own. The handler only queues the call for the event loop's thread and tells the system the
// request is taken, so that the work under way finishes first.
#include "core/files/StopSignals.h"
#include <QCoreApplication>
#include <QMetaObject>
#include <atomic>
#include <windows.h>

namespace vortigan {

namespace {

// The StopSignals that lives, for the handler, which can reach nothing else.
std::atomic<StopSignals*> current{nullptr};
std::function<void()>* currentStop = nullptr;

BOOL WINAPI onConsoleEvent(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        return FALSE; // closing the console or logging off: the system's own handling
    if (current.load() == nullptr || QCoreApplication::instance() == nullptr)
        return FALSE;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [] {
            if (current.load() != nullptr && currentStop != nullptr)
                (*currentStop)();
        },
        Qt::QueuedConnection);
    return TRUE;
}

} // namespace

struct StopSignals::Platform {
    std::function<void()> onStop;
    bool installed = false;
    QString error;
};

StopSignals::StopSignals(std::function<void()> onStop) : platform_(std::make_unique<Platform>()) {
    Platform& p = *platform_;
    StopSignals* none = nullptr;
    if (!current.compare_exchange_strong(none, this)) {
        p.error = QStringLiteral("the stop signals are already taken");
        return;
    }
    p.onStop = std::move(onStop);
    currentStop = &p.onStop;
    if (!SetConsoleCtrlHandler(onConsoleEvent, TRUE)) {
        p.error =
            QStringLiteral("the console's Ctrl-C cannot be taken over (system error %1)").arg(GetLastError());
        currentStop = nullptr;
        current = nullptr;
        return;
    }
    p.installed = true;
}

StopSignals::~StopSignals() {
    Platform& p = *platform_;
    if (!p.installed)
        return;
    SetConsoleCtrlHandler(onConsoleEvent, FALSE);
    currentStop = nullptr;
    current = nullptr;
}

bool StopSignals::isActive(QString* error) const {
    if (error)
        *error = platform_->error;
    return platform_->error.isEmpty();
}

} // namespace vortigan
