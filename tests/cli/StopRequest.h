#pragma once
#include <QProcess>
#include <QString>

// Asking a program a test has started to stop, the way its user or the system would. POSIX sends signals;
// Windows has none for a console program, only the console's Ctrl-C and Ctrl-Break, which reach every
// program of a console process group.
enum class StopRequest {
    interrupt, // Ctrl-C at the terminal: SIGINT
    terminate, // the system asking: SIGTERM; on Windows, Ctrl-Break
};

// Called before the program starts: on Windows it gets a console and a process group of its own, so that a
// console event can be sent to it alone.
void prepareForStopRequests(QProcess& process);

// Sends the request to the running program; false when it could not be sent, with the reason in error.
bool requestStop(QProcess& process, StopRequest request, QString* error);
