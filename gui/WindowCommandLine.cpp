/*
 * Turns the window program's arguments into a WindowArguments: an action, a text to print, a ROM
 * path and whether to quit once shown. withoutQtOptions takes Qt's own options out of the list,
 * and parseWindowArguments reads the rest. Told that Qt's options are still present, the parser
 * answers only version and help and reports no errors, as it would take those options for unknown
 * ones. Nothing is printed here and the program is not ended; that is left to the caller.
 */
#include "gui/WindowCommandLine.h"
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>

namespace vortigan {

namespace {

const QString programName = QStringLiteral("vortigan-cars");

QString helpText() {
    return QStringLiteral("Usage: %1 [OPTIONS] [ROM]\n"
                          "Shows and edits the car sprites of a Vortigan Mega Drive ROM image.\n"
                          "\n"
                          "  ROM            the ROM image to open at start, as Browse would\n"
                          "\n"
                          "Options:\n"
                          "  -h, --help     this help\n"
                          "  -v, --version  the program's version\n"
                          "  --check        open the window (and the ROM), draw it once, say so and quit:\n"
                          "                 shows that the program can start on this system\n"
                          "  Qt's own options work too: -style NAME, -platform NAME, -reverse, ...\n"
                          "\n"
                          "A ROM file dropped on the window opens as with Browse; a picture dropped on the\n"
                          "preview opens as with Open Image (48x48) or Open All Images (432x240).\n"
                          "For scripts: vortigan-cars-cli --help.\n")
        .arg(programName);
}

WindowArguments usageError(const QString& message) {
    WindowArguments result;
    result.action = WindowArguments::Action::UsageError;
    // The two-argument arg() fills both places in one pass, so a "%1" inside message, which may
    // quote what the user typed, is not replaced in turn.
    result.text = QStringLiteral("%1: %2\nTry '%1 --help' for more information.\n").arg(programName, message);
    return result;
}

// Qt's options that take the next argument as their value (QGuiApplication's, the X11 ones, QApplication's).
const char* const qtOptionsWithValue[] = {"platform",
                                          "platformpluginpath",
                                          "platformtheme",
                                          "plugin",
                                          "qwindowgeometry",
                                          "qwindowicon",
                                          "qwindowtitle",
                                          "session",
                                          "display",
                                          "geometry",
                                          "title",
                                          "icon",
                                          "name",
                                          "style",
                                          "stylesheet"};
// For these only the word itself is dropped; the argument after it stays.
const char* const qtOptionsAlone[] = {"reverse", "nograb", "dograb", "testability", "widgetcount"};
// Those also written with their value after '='.
const char* const qtOptionsWithValueAfterEquals[] = {"style=", "stylesheet=", "qmljsdebugger="};

} // namespace

QStringList withoutQtOptions(const QStringList& arguments, bool* platformChosen) {
    if (platformChosen)
        *platformChosen = false;
    // first() below needs a list that is not empty.
    if (arguments.isEmpty())
        return arguments;
    QStringList left{arguments.first()}; // the program's name
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--")) { // only names after it
            // The "--" itself is kept, because the parser needs it to take the words after it as
            // names even when they start with a dash.
            left += arguments.mid(i);
            break;
        }
        // Qt takes "--platform" as "-platform".
        const QString name = argument.startsWith(QLatin1String("--")) ? argument.mid(2)
                             : argument.startsWith(QLatin1Char('-'))  ? argument.mid(1)
                                                                      : QString();
        // Generic, so that it accepts arrays of different lengths.
        auto among = [&name](const auto& names) {
            for (const char* known : names)
                if (name == QLatin1String(known))
                    return true;
            return false;
        };
        // An option such as -style=NAME is a single argument, so nothing after it is skipped.
        bool withEquals = false;
        for (const char* prefix : qtOptionsWithValueAfterEquals)
            withEquals = withEquals || name.startsWith(QLatin1String(prefix));
        // An option whose value is missing at the end of the list is not taken out here; it stays
        // in and the parser reports it as unknown.
        if (!name.isEmpty() && among(qtOptionsWithValue) && i + 1 < arguments.size()) {
            if (platformChosen && name == QLatin1String("platform"))
                *platformChosen = true;
            ++i; // and its value
        } else if (name.isEmpty() || !(among(qtOptionsAlone) || withEquals)) {
            // Plain words and a lone "-" have an empty name and are kept.
            left << argument;
        }
    }
    return left;
}

// missing is a phrase without a full stop, which the text adds.
QString noDisplayMessage(const QString& missing) {
    return QStringLiteral("%1: %2.\n"
                          "The window needs a desktop session. Without one, the command line does the same "
                          "work: vortigan-cars-cli --help\n")
        .arg(programName, missing);
}

WindowArguments parseWindowArguments(const QStringList& arguments, QtOptions qtOptions) {
    // parse() is used below rather than process(), which would print and end the program itself.
    // It takes the first element as the program's name, hence the one-element list when there are
    // no arguments.
    QCommandLineParser parser;
    // Single-dash words are whole options, as Qt's own are: "-style" is not "-s -t -y -l -e".
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption helpOption(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption versionOption(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    const QCommandLineOption checkOption(QStringLiteral("check"));
    parser.addOptions({helpOption, versionOption, checkOption});
    // Without Qt's options taken out, errors are left for later: the parser still marks the options it knows.
    const bool parsed = parser.parse(arguments.isEmpty() ? QStringList(programName) : arguments);

    WindowArguments result;
    // Version is looked at before help, so it wins when both are given, and both come before the
    // error check: --help next to an unknown option still prints the help.
    if (parser.isSet(versionOption)) {
        result.action = WindowArguments::Action::PrintVersion;
        result.text = QStringLiteral("%1 %2\n").arg(programName, QStringLiteral(VORTIGAN_VERSION));
        return result;
    }
    if (parser.isSet(helpOption)) {
        result.action = WindowArguments::Action::PrintHelp;
        result.text = helpText();
        return result;
    }
    if (qtOptions == QtOptions::StillPresent)
        return result;
    if (!parsed)
        return usageError(parser.errorText());
    result.quitOnceShown = parser.isSet(checkOption);
    const QStringList positional = parser.positionalArguments();
    // Two names give the message "one ROM at a time, not 2".
    if (positional.size() > 1)
        return usageError(QStringLiteral("one ROM at a time, not %1").arg(positional.size()));
    // An empty name counts as no ROM. A relative one is resolved against the current directory: in
    // /data, "a/../game.bin" becomes "/data/game.bin". Whether the file exists is not checked
    // here.
    if (!positional.isEmpty() && !positional.first().isEmpty())
        result.romPath = QDir::cleanPath(QFileInfo(positional.first()).absoluteFilePath());
    return result;
}

} // namespace vortigan
