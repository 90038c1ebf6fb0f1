#include "cli/ShellCommand.h"
#include <windows.h>

namespace vortigan {

void startShellCommand(QProcess& process, const QString& command) {
    // The system's own cmd.exe, not whichever one the search path or the current folder offers.
    wchar_t folder[MAX_PATH];
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    const QString system = length > 0 && length < MAX_PATH ? QString::fromWCharArray(folder, int(length))
                                                           : QStringLiteral("C:\\Windows\\System32");
    process.setProgram(system + QStringLiteral("\\cmd.exe"));
    // cmd.exe parses its command line itself: /s /c "..." takes everything between the outer quotes as the
    // command, untouched; /d leaves out the commands the registry may ask to run first.
    process.setNativeArguments(QStringLiteral("/d /s /c \"%1\"").arg(command));
    process.start();
}

void endShellCommand(QProcess& process, bool force) {
    if (force)
        process.kill();
    else
        process.terminate();
}

} // namespace vortigan
