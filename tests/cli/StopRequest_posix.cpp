#include "StopRequest.h"
#include <csignal>

void prepareForStopRequests(QProcess&) {
    // A signal reaches one process by itself.
}

bool requestStop(QProcess& process, StopRequest request) {
    const int signal = request == StopRequest::interrupt ? SIGINT : SIGTERM;
    return ::kill(pid_t(process.processId()), signal) == 0;
}
