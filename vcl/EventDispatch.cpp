/*
 * Runs event handlers and uses their nesting depth to decide where an exception stops.
 */
#include "vcl/Events.h"
#include "vcl/Exception.h"
#include "vcl/ModalUi.h"

namespace {
int handlerDepth = 0; // handlers running on the stack right now (there is one GUI thread)

struct DepthGuard {
    DepthGuard() { ++handlerDepth; }
    // Runs during unwinding too; a count left above zero would make later events look nested and
    // let their exceptions escape.
    ~DepthGuard() { --handlerDepth; }
};
} // namespace

void fireEvent(const TNotifyEvent& handler, TObject* sender) {
    if (!handler)
        return;
    if (handlerDepth > 0) {
        DepthGuard nested;
        handler(sender);
        return;
    }
    try {
        DepthGuard outermost;
        handler(sender);
    } catch (const Exception& e) {
        modalUi().showError(e.Message());
    } catch (const std::exception& e) {
        modalUi().showError(QString::fromLocal8Bit(e.what()));
    }
}
