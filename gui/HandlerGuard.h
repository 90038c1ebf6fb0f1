#pragma once
#include <functional>

namespace vortigan {

// Every event handler of the window runs through here: a click, a choice, a slider move, a timer tick, a
// repaint. An exception that escapes the outermost handler is shown once in the error box and goes no
// further, so the program goes on; a handler run from inside another (a choice changed from code) lets it
// pass to its caller, as a direct call would.
class HandlerGuard {
  public:
    static void run(const std::function<void()>& handler);

    // Lives while a modal dialog or message box is open. Its own event loop delivers timer ticks and
    // repaints, which are then outermost: an exception from one of them is shown there and then, instead of
    // unwinding through Qt's modal loop into the handler that opened the dialog.
    class ModalScope {
      public:
        ModalScope();
        ~ModalScope();
        ModalScope(const ModalScope&) = delete;
        ModalScope& operator=(const ModalScope&) = delete;

      private:
        int handlersOutside_;
    };
};

} // namespace vortigan
