#include "ParentConsole.h"
#include <cstdio>
#include <windows.h>

namespace {

bool isMissing(DWORD stream) {
    const HANDLE handle = GetStdHandle(stream);
    return handle == nullptr || handle == INVALID_HANDLE_VALUE;
}

} // namespace

void writeToParentConsole() {
    // Only the streams that lead nowhere: one sent to a file or a pipe stays there.
    const bool output = isMissing(STD_OUTPUT_HANDLE);
    const bool error = isMissing(STD_ERROR_HANDLE);
    if ((!output && !error) || !AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    // Failing, a stream stays as it was: writing to it does nothing.
    if (output && std::freopen("CONOUT$", "w", stdout) == nullptr)
        return;
    if (error)
        std::freopen("CONOUT$", "w", stderr);
}
