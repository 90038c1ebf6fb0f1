#include "StopRequest.h"
#include <windows.h>

namespace {

// Takes the console events this process gets while it sends one. A handler rather than ignoring Ctrl-C
// altogether: the programs it starts would inherit that.
BOOL WINAPI swallowConsoleEvent(DWORD) {
    return TRUE;
}

} // namespace

void prepareForStopRequests(QProcess& process) {
    // A console of its own, rather than the hidden one Qt gives a program started without a console window,
    // so that an event sent to every program of that console reaches this one alone.
    process.setCreateProcessArgumentsModifier([](QProcess::CreateProcessArguments* arguments) {
        arguments->flags = (arguments->flags & ~DWORD(CREATE_NO_WINDOW)) | CREATE_NEW_CONSOLE;
    });
}

bool requestStop(QProcess& process, StopRequest request, QString* error) {
    const auto failed = [error](const char* call) {
        *error = QStringLiteral("%1 failed (system error %2)").arg(QLatin1String(call)).arg(GetLastError());
        return false;
    };
    // A console event goes to every program of the sender's console: this process joins the program's for
    // a moment, its handler kept for good, since the event may arrive after it has left again.
    static const bool swallowing = SetConsoleCtrlHandler(swallowConsoleEvent, TRUE);
    if (!swallowing)
        return failed("SetConsoleCtrlHandler");
    FreeConsole();
    if (!AttachConsole(DWORD(process.processId())))
        return failed("AttachConsole");
    // Where Ctrl-Break is not delivered (Wine), Ctrl-C is.
    const bool sent = (request == StopRequest::terminate && GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, 0)) ||
                      GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
    if (!sent)
        failed("GenerateConsoleCtrlEvent");
    FreeConsole();
    return sent;
}
