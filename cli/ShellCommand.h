#pragma once
#include <QProcess>
#include <QString>

namespace vortigan {

// Starts command through the system's command interpreter, as a user would type it there: /bin/sh -c on
// POSIX systems, cmd.exe /c on Windows.
void startShellCommand(QProcess& process, const QString& command);

} // namespace vortigan
