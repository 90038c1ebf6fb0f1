#pragma once
#include <QString>
#include <functional>
#include <memory>

namespace vortigan {

// Turns the requests to end the program (Ctrl-C and SIGTERM: SIGINT and SIGTERM) into a call of onStop from
// the event loop, so that the work under way finishes first and the program can end the way it chooses. While
// one lives those signals no longer end the process; the handling they had comes back when it goes. Only one
// may live at a time, in the thread of the event loop.
class StopSignals {
  public:
    explicit StopSignals(std::function<void()> onStop);
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // False, with the reason in error, when the signals could not be taken over (then they end the process
    // as before).
    bool isActive(QString* error = nullptr) const;

  private:
    struct Platform;
    std::unique_ptr<Platform> platform_;
};

} // namespace vortigan
