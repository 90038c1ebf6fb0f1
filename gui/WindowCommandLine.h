#pragma once
#include <QString>
#include <QStringList>

namespace vortigan {

// What the window's command line asks for: "vortigan-cars [--check] [ROM]", or its help or version.
struct WindowArguments {
    enum class Action { OpenWindow, PrintHelp, PrintVersion, UsageError };
    Action action = Action::OpenWindow;
    QString
        romPath;  // OpenWindow: the ROM to open at start, made absolute as a file dialog gives it; or empty
    QString text; // PrintHelp, PrintVersion: for standard output; UsageError: for standard error
    bool quitOnceShown = false; // --check: the window is drawn once, reported and closed
};

// Whether Qt's own options (-style, -platform, -reverse, ...) are still among the arguments: they are until
// QApplication takes them out, and QApplication cannot be made without a display.
enum class QtOptions { StillPresent, Removed };

// Reads the arguments, the program's name first. With Qt's options still present only --help and --version
// are answered, so that they work without a display, and everything else waits for the arguments that
// QApplication leaves (an unknown option may be one of Qt's, the word after it its value); with them
// removed, an unknown option or more than one ROM is a usage error.
WindowArguments parseWindowArguments(const QStringList& arguments, QtOptions qtOptions);

// The arguments without Qt's own options (-platform NAME, -style NAME, -reverse, ...), as QApplication would
// leave them: for reading the command line where no QApplication can be made (there is no display).
// platformChosen, when given, tells whether -platform was among them.
QStringList withoutQtOptions(const QStringList& arguments, bool* platformChosen = nullptr);

// What the window's program says when there is no display (missing: what is missing), and what to use.
QString noDisplayMessage(const QString& missing);

// The exit status of a usage error, as the command line's.
constexpr int windowUsageErrorStatus = 2;

} // namespace vortigan
