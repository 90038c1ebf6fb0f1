// The self-pipe pattern: the signal handler only writes one byte into a pipe, which is async-signal-safe;
// the event loop sees the pipe become readable and makes the call in its own time.
#include "core/files/StopSignals.h"
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <unistd.h>

namespace vortigan {

namespace {

constexpr int stopSignals[] = {SIGINT, SIGTERM};

// The pipe's write end, for the handler, which can reach nothing else. -1 when no StopSignals lives.
volatile sig_atomic_t signalPipeWriteEnd = -1;

extern "C" void onStopSignal(int) {
    const int savedErrno = errno;
    const char byte = 1;
    // A full pipe already holds a request that has not been taken: nothing is lost by dropping this one.
    [[maybe_unused]] const ssize_t written = ::write(signalPipeWriteEnd, &byte, 1);
    errno = savedErrno;
}

} // namespace

struct StopSignals::Platform {
    // The pipe's two ends, closed when it goes.
    struct End {
        int fd = -1;
        ~End() {
            if (fd >= 0)
                ::close(fd);
        }
    };
    End readEnd;
    End writeEnd;
    std::unique_ptr<QSocketNotifier> notifier;
    struct sigaction previous[std::size(stopSignals)] = {};
    int installed = 0; // how many of stopSignals have our handler
    QString error;
};

StopSignals::StopSignals(std::function<void()> onStop) : platform_(std::make_unique<Platform>()) {
    Platform& p = *platform_;
    int fds[2];
    if (signalPipeWriteEnd != -1) {
        p.error = QStringLiteral("the stop signals are already taken");
        return;
    }
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        p.error = QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    p.readEnd.fd = fds[0];
    p.writeEnd.fd = fds[1];
    const int readEnd = fds[0];
    p.notifier = std::make_unique<QSocketNotifier>(readEnd, QSocketNotifier::Read);
    QObject::connect(p.notifier.get(), &QSocketNotifier::activated, p.notifier.get(),
                     [readEnd, onStop = std::move(onStop)] {
                         char bytes[16];
                         bool requested = false;
                         while (::read(readEnd, bytes, sizeof bytes) > 0)
                             requested = true;
                         if (requested)
                             onStop();
                     });
    signalPipeWriteEnd = fds[1];
    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART; // the program's own reads and writes go on undisturbed
    for (const int signal : stopSignals) {
        if (::sigaction(signal, &action, &p.previous[p.installed]) != 0) {
            p.error = QString::fromLocal8Bit(std::strerror(errno));
            return;
        }
        ++p.installed;
    }
}

StopSignals::~StopSignals() {
    Platform& p = *platform_;
    for (int i = p.installed - 1; i >= 0; --i)
        ::sigaction(stopSignals[i], &p.previous[i], nullptr);
    if (p.writeEnd.fd >= 0)
        signalPipeWriteEnd = -1;
    p.notifier.reset();
}

bool StopSignals::isActive(QString* error) const {
    if (error)
        *error = platform_->error;
    return platform_->error.isEmpty();
}

} // namespace vortigan
