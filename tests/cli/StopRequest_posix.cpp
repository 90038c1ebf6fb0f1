/*
 * Turns a stop request into a signal sent with kill() to the program's process id.
 */
#include "StopRequest.h"
#include <cerrno>
#include <csignal>
#include <cstring>

void prepareForStopRequests(QProcess&) {
    // A signal reaches one process by itself.
}

bool requestStop(QProcess& process, StopRequest request, QString* error) {
    const int signal = request == StopRequest::interrupt ? SIGINT : SIGTERM;
    // The program must still be running: processId() is 0 otherwise, and kill() takes 0 for the
    // caller's own process group.
    if (::kill(pid_t(process.processId()), signal) == 0)
        return true;
    *error = QStringLiteral("kill: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    return false;
}
