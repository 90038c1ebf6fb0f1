#pragma once
#include <QProcess>
#include <QString>

namespace vortigan {

// Starts command through the system's command interpreter, as a user would type it there: /bin/sh -c on
// POSIX systems, cmd.exe /c on Windows.
void startShellCommand(QProcess& process, const QString& command);

// Asks a command that startShellCommand started, and every process it started in turn (a build's compilers,
// a program left running in the background), to end; force makes them. The command runs in a process group
// of its own, which is signalled whole (POSIX), or in a job object, which force ends whole (Windows, where
// a console program is asked to end only by the console's Ctrl-C, which reaches them all anyway).
void endShellCommand(QProcess& process, bool force);

} // namespace vortigan
