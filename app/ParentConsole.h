#pragma once

// The window's program answers --help and --version, and reports --check, on standard output. Started from
// a console on Windows, a program with windows has none of its own: it then writes into the console it was
// started from. Only for those answers: a program attached to a console ends when the console is closed.
// Elsewhere, and where its output goes to a file or a pipe, nothing changes.
void writeToParentConsole();
