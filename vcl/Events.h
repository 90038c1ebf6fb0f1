#pragma once
#include <functional>

class TObject {
  public:
    virtual ~TObject() = default;
};

// An event handler: the sender is the control that fired it.
using TNotifyEvent = std::function<void(TObject* sender)>;

// Runs handler (if any) for sender. Every event of every control goes through here. An exception that escapes
// the outermost handler is shown in the error box and the program goes on; a handler run from inside another
// (a control changed from code) lets it pass to its caller, as a direct call would.
void fireEvent(const TNotifyEvent& handler, TObject* sender);
