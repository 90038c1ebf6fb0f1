#include "cli/ShellCommand.h"

namespace vortigan {

void startShellCommand(QProcess& process, const QString& command) {
    process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
}

} // namespace vortigan
