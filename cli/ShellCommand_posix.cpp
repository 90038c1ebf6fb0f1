#include "cli/ShellCommand.h"
#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace vortigan {

void startShellCommand(QProcess& process, const QString& command) {
    // A process group of its own, so that ending the command ends what it started too.
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
    process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
}

void endShellCommand(QProcess& process, bool force) {
    const qint64 shell = process.processId();
    if (shell > 0)
        ::kill(-static_cast<pid_t>(shell), force ? SIGKILL : SIGTERM);
}

} // namespace vortigan
