#include "gui/HandlerGuard.h"
#include "gui/ModalSeam.h"
#include <exception>

namespace vortigan {

namespace {

// Handlers running since the innermost open modal dialog (or since the start, outside any); there is one GUI
// thread.
int handlersRunning = 0;

class RunningHandler {
  public:
    RunningHandler() { ++handlersRunning; }
    ~RunningHandler() { --handlersRunning; }
    RunningHandler(const RunningHandler&) = delete;
    RunningHandler& operator=(const RunningHandler&) = delete;
};

} // namespace

void HandlerGuard::run(const std::function<void()>& handler) {
    if (handlersRunning > 0) {
        RunningHandler nested;
        handler();
        return;
    }
    // The error box is shown once the handler has unwound, outside its count.
    QString message;
    try {
        RunningHandler outermost;
        handler();
        return;
    } catch (const std::exception& e) {
        message = QString::fromLocal8Bit(e.what());
    } catch (...) {
        message = QStringLiteral("An unexpected error occurred.");
    }
    showError(message);
}

HandlerGuard::ModalScope::ModalScope() : handlersOutside_(handlersRunning) {
    handlersRunning = 0;
}

HandlerGuard::ModalScope::~ModalScope() {
    handlersRunning = handlersOutside_;
}

} // namespace vortigan
