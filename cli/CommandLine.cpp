/*
 * Turns an argument list into one run of one command. The parser splits options from positionals,
 * the first positional picks a Command from the tables, the options are checked against that
 * command's flags and copied into a CommandContext, and the command's run function receives it.
 * Lookup and help texts read the same tables, so a command added to one shows up in both. A usage
 * error found here returns exitUsage before any command has started.
 */
#include "cli/CommandLine.h"
#include "cli/AnimationOptions.h"
#include "cli/CommandContext.h"
#include "cli/PaletteOptions.h"
#include "core/model/CarBlock.h"
#include "core/model/OffsetParser.h"
#include "editor/CarSlots.h"
#include <QCommandLineParser>
#include <QFileInfo>
#include <initializer_list>
#include <vector>

namespace vortigan::cli {

namespace {

// The pairs are read both ways: by name when --palette is taken, by preset in paletteOptionName.
struct PaletteName {
    const char* name;
    PalettePreset preset;
};
// The help text and the unknown-palette message spell these names out by hand, so a new entry has
// to be added there too.
constexpr PaletteName paletteNames[] = {
    {"black", PalettePreset::Black},   {"blue", PalettePreset::Blue},
    {"red", PalettePreset::Red},       {"green", PalettePreset::Green},
    {"yellow", PalettePreset::Yellow}, {"import", PalettePreset::ImportColours},
};

// Collects the tables in the order the help lists them. count is shared: each group's call
// overwrites it before the loop that reads it. The vector holds addresses of the table elements,
// not copies, so a pointer taken from it stays good after the vector is gone only because the
// tables live on.
std::vector<const Command*> allCommands() {
    std::vector<const Command*> commands;
    int count = 0;
    const Command* cars = carCommands(count);
    for (int i = 0; i < count; ++i)
        commands.push_back(&cars[i]);
    const Command* roms = romCommands(count);
    for (int i = 0; i < count; ++i)
        commands.push_back(&roms[i]);
    const Command* watching = watchCommands(count);
    for (int i = 0; i < count; ++i)
        commands.push_back(&watching[i]);
    const Command* palettes = paletteCommands(count);
    for (int i = 0; i < count; ++i)
        commands.push_back(&palettes[i]);
    const Command* histories = historyCommands(count);
    for (int i = 0; i < count; ++i)
        commands.push_back(&histories[i]);
    return commands;
}

// Exact, case-sensitive match: "Undo" finds nothing. The first match wins, so a second command of
// the same name in a later group could not be reached. Null means unknown, and callers must test
// for it.
const Command* findCommand(const QString& name) {
    for (const Command* command : allCommands())
        if (name == QLatin1String(command->name))
            return command;
    return nullptr;
}

// Built from the command's flags and texts, so undo gives "vortigan-cars-cli undo ROM [N]" and
// find-palettes gives "vortigan-cars-cli [--offset N] find-palettes ROM [--min-colours N]
// [--swatches OUT]".
QString usageLine(const Command& command) {
    QString line = QStringLiteral("%1 ").arg(QLatin1String(programName));
    if (command.usesOffset)
        line += QStringLiteral("[--offset N] ");
    line += QStringLiteral("%1 %2").arg(QLatin1String(command.name), QLatin1String(command.argumentsUsage));
    // --palette-rom reads the command's own ROM: a command without one does not take it.
    if (command.usesPalette)
        line +=
            QLatin1String(command.argumentsUsage).startsWith(QLatin1String("ROM "))
                ? QStringLiteral(" [--palette NAME | --palette-file FILE [--palette-line N] | --palette-rom "
                                 "OFFSET]")
                : QStringLiteral(" [--palette NAME | --palette-file FILE [--palette-line N]]");
    // An empty optionsUsage adds nothing, not even a trailing space. The pointer is read here, so
    // a table must give "" and not null.
    if (*command.optionsUsage)
        line += QLatin1Char(' ') + QLatin1String(command.optionsUsage);
    return line;
}

// Joins three parts: the heading, one line for each command in the tables, and the options written
// out by hand.
QString programHelp() {
    QString text = QStringLiteral("Usage: %1 [--offset N] COMMAND ARGUMENTS... [OPTIONS]\n"
                                  "Moves the car sprites of a Vortigan ROM image in and out as raw blocks, "
                                  "pictures and palettes, checks the header checksum and makes and applies "
                                  "patches.\n\nCommands:\n")
                       .arg(QLatin1String(programName));
    // The width -18 pads the name on the right, so "undo" gets 14 spaces and the summaries line
    // up. A name longer than 18 characters is not cut and would push its summary out of the
    // column.
    for (const Command* command : allCommands())
        text += QStringLiteral("  %1%2\n")
                    .arg(QLatin1String(command->name), -18)
                    .arg(QLatin1String(command->summary));
    // The markers are numbered by their place in the arg list below, not by where they stand in
    // the text: %4, the offset forms, comes first and %3 and %5 stand side by side. All are
    // replaced in one call, so a percent sign inside an inserted text is not taken for a marker.
    text += QStringLiteral(
                "\nOptions:\n"
                "  --offset N           the first car's block position: %4\n"
                "                       (default 783616 = 0xBF500)\n"
                "  --palette NAME       black, blue, red, green, yellow or import (default red)\n"
                "  --palette-file FILE  a palette picture, or a .gpl, .pal, .act or .bin palette file\n"
                "  --strict             refuse a picture with a colour that is in no palette entry\n"
                "  --format png|bmp     the sheets' format for export-all (default png)\n"
                "  --exec CMD           watch: runs CMD through the shell after each import that wrote\n"
                "  --no-history         change the ROM without recording the change in ROM.history\n"
                "  --to K               revert: the change whose state to bring back (0: the first state)\n"
                "  --history-limit MIB  the size ROM.history is kept within; older changes are merged "
                "(default 64)\n"
                "%3%5"
                "  -h, --help           this help; COMMAND --help for one command\n"
                "  --version            the program's version\n"
                "\nCars: %2 (any case, or as the files are named: 07-car7);\n"
                "sprites 1-45.\n"
                "Exit status: 0 success, 1 the operation failed (nothing written), 2 usage error.\n"
                "Example:\n  %1 export-all game.bin sheets\n")
                .arg(QLatin1String(programName), carSlotNameList(), paletteOptionsHelp(),
                     QLatin1String(offsetForms), animationOptionsHelp());
    return text;
}

// The tables hold the example without the program's name, which is put in front here: "history
// game.bin" becomes "vortigan-cars-cli history game.bin".
QString commandHelp(const Command& command) {
    return QStringLiteral("Usage: %1\n%2\n\nExample:\n  %3 %4\n")
        .arg(usageLine(command), QLatin1String(command.summary), QLatin1String(programName),
             QLatin1String(command.example));
}

// Goes by the name alone; the file need not exist. The suffix is what follows the last dot, so the
// known ones are given without it, and "cars.old.PNG" matches "png".
bool hasSuffix(const QString& path, std::initializer_list<const char*> suffixes) {
    const QString suffix = QFileInfo(path).suffix();
    for (const char* known : suffixes)
        if (suffix.compare(QLatin1String(known), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// A picture where the ROM goes and a ROM image further on (the arguments were given in another order): that
// ROM image; otherwise nothing.
std::optional<QString> romGivenLater(const Command& command, const QStringList& arguments) {
    // The space in "ROM " matters: history and revert take a ROM and nothing else, so they do not
    // match and have no later argument to mix up.
    if (!QLatin1String(command.argumentsUsage).startsWith(QLatin1String("ROM ")) || arguments.isEmpty() ||
        !hasSuffix(arguments.first(), {"png", "bmp", "gif", "jpg", "jpeg", "webp", "tif", "tiff"}))
        return std::nullopt;
    // Starts at 1 because the first argument is already known to look like a picture. With
    // "cars.png game.bin" the result is "game.bin".
    for (int i = 1; i < arguments.size(); ++i)
        if (hasSuffix(arguments[i], {"bin", "md", "gen", "smd"}))
            return arguments[i];
    return std::nullopt;
}

// Returns the exit status so that a caller can report and leave in one statement. Pass the command
// once it is known: its usage line then follows the text in place of the general hint.
int usageError(QTextStream& err, const QString& text, const Command* command = nullptr) {
    err << programName << ": " << text << '\n';
    if (command)
        err << "Usage: " << usageLine(*command) << '\n';
    else
        err << "Try '" << programName << " --help' for more information.\n";
    return exitUsage;
}

} // namespace

// A preset that is not in the table gives "custom", which --palette itself does not accept.
QString paletteOptionName(PalettePreset preset) {
    for (const PaletteName& known : paletteNames)
        if (known.preset == preset)
            return QLatin1String(known.name);
    return QStringLiteral("custom");
}

// Can be const although it writes, since err is a reference to a stream outside the context. The
// flush brings the message out at once, even while the command goes on running.
void CommandContext::message(const QString& text) const {
    err << programName << ": " << text << '\n';
    err.flush();
}

// Works in stages: parsing, version and help, command lookup, argument count, options that do not
// apply, option values, the run, and a check of the output stream. Each stage returns at its first
// error, so their order settles which message a command line with several mistakes gets.
int runCommandLine(const QStringList& arguments, QTextStream& out, QTextStream& err) {
    QCommandLineParser parser;
    const QCommandLineOption offsetOption(QStringLiteral("offset"), QString(), QStringLiteral("N"));
    const QCommandLineOption paletteOption(QStringLiteral("palette"), QString(), QStringLiteral("NAME"));
    const QCommandLineOption paletteFileOption(QStringLiteral("palette-file"), QString(),
                                               QStringLiteral("FILE"));
    const QCommandLineOption strictOption(QStringLiteral("strict"));
    const QCommandLineOption formatOption(QStringLiteral("format"), QString(), QStringLiteral("FORMAT"));
    const QCommandLineOption execOption(QStringLiteral("exec"), QString(), QStringLiteral("CMD"));
    const QCommandLineOption helpOption(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption versionOption(QStringLiteral("version"));
    const QCommandLineOption noHistoryOption(QStringLiteral("no-history"));
    const QCommandLineOption toOption(QStringLiteral("to"), QString(), QStringLiteral("K"));
    const QCommandLineOption historyLimitOption(QStringLiteral("history-limit"), QString(),
                                                QStringLiteral("MIB"));
    parser.addOptions({offsetOption, paletteOption, paletteFileOption, strictOption, formatOption, execOption,
                       helpOption, versionOption, noHistoryOption, toOption, historyLimitOption});
    // These have to be added before parse, which refuses options it has not been told of. Their
    // values are taken much later, by takePaletteOptions and takeAnimationOptions.
    parser.addOptions(paletteOptions());
    parser.addOptions(animationOptions());
    // parse, unlike process, neither prints nor ends the program, so errors reach err and become
    // exit status 2. It skips the first element as the program's name, which is why the name is
    // put in front.
    if (!parser.parse(QStringList(QLatin1String(programName)) + arguments))
        return usageError(err, parser.errorText());

    QStringList positional = parser.positionalArguments();
    // Tested before the positionals are looked at, so --version succeeds even beside an unknown
    // command.
    if (parser.isSet(versionOption)) {
        out << programName << ' ' << VORTIGAN_VERSION << '\n';
        return exitSuccess;
    }
    // "help undo" prints the same as "undo --help", and "help" alone the general help. It is taken
    // before the lookup in the tables, and words after the command's name are ignored.
    if (!positional.isEmpty() && positional.first() == QLatin1String("help")) {
        positional.removeFirst();
        if (positional.isEmpty()) {
            out << programHelp();
            return exitSuccess;
        }
        const Command* command = findCommand(positional.first());
        if (!command)
            return usageError(err, QStringLiteral("unknown command '%1'").arg(positional.first()));
        out << commandHelp(*command);
        return exitSuccess;
    }
    // A bare --help is a success with the text on out; an empty command line is a usage error with
    // its message on err.
    if (positional.isEmpty()) {
        if (parser.isSet(helpOption)) {
            out << programHelp();
            return exitSuccess;
        }
        return usageError(err, QStringLiteral("no command given"));
    }
    const Command* command = findCommand(positional.first());
    if (!command)
        return usageError(err, QStringLiteral("unknown command '%1'").arg(positional.first()));
    // Comes before the argument count, so "undo --help" gives help and does not complain that the
    // ROM is left out.
    if (parser.isSet(helpOption)) {
        out << commandHelp(*command);
        return exitSuccess;
    }
    // From here on positional holds only the command's own arguments, so index 0 in the context is
    // the first one after the name.
    positional.removeFirst();
    // undo has argumentCount 1 and optionalArguments 1, so one or two arguments pass, and none
    // gives "undo takes 1 to 2 arguments, not 0". For history the same mistake reads "history
    // takes 1 argument, not 0".
    if (positional.size() < command->argumentCount ||
        positional.size() > command->argumentCount + command->optionalArguments)
        return usageError(err,
                          QStringLiteral("%1 takes %2 %3, not %4")
                              .arg(QLatin1String(command->name))
                              .arg(command->optionalArguments > 0
                                       ? QStringLiteral("%1 to %2")
                                             .arg(command->argumentCount)
                                             .arg(command->argumentCount + command->optionalArguments)
                                       : QString::number(command->argumentCount))
                              .arg(command->argumentCount + command->optionalArguments == 1
                                       ? QStringLiteral("argument")
                                       : QStringLiteral("arguments"))
                              .arg(positional.size()),
                          command);

    // romGivenLater reads the first argument as the ROM's place, so this has to follow the removal
    // of the command's name.
    if (const std::optional<QString> rom = romGivenLater(*command, positional))
        return usageError(
            err,
            QStringLiteral("the ROM comes first: %1 looks like a picture and %2 like a ROM image")
                .arg(positional.first(), *rom),
            command);

    // An option the command would not read is refused, since ignoring it would let the user
    // believe it had an effect. Names are passed without their dashes.
    auto doesNotApply = [&](const char* option) {
        return usageError(err,
                          QStringLiteral("--%1 does not apply to %2")
                              .arg(QLatin1String(option), QLatin1String(command->name)),
                          command);
    };
    if (parser.isSet(offsetOption) && !command->usesOffset)
        return doesNotApply("offset");
    // With both options given, the message names --palette. The rule against giving both is
    // checked further down, so it is reached only for commands that use a palette.
    if ((parser.isSet(paletteOption) || parser.isSet(paletteFileOption)) && !command->usesPalette)
        return doesNotApply(parser.isSet(paletteOption) ? "palette" : "palette-file");
    if (parser.isSet(strictOption) && !command->usesStrict)
        return doesNotApply("strict");
    if (parser.isSet(formatOption) && !command->usesFormat)
        return doesNotApply("format");
    if (parser.isSet(execOption) && !command->usesExec)
        return doesNotApply("exec");
    // These checks go by the command's name and not by a flag in Command, so renaming revert or
    // another history command in its table means changing the names here as well.
    const bool isRevert = QLatin1String(command->name) == QLatin1String("revert");
    if (parser.isSet(toOption) && !isRevert)
        return doesNotApply("to");
    // The history's own commands always record what they do: without it they could not go on.
    const QStringList historyCommandNames{QStringLiteral("history"), QStringLiteral("undo"),
                                          QStringLiteral("redo"), QStringLiteral("revert")};
    if (parser.isSet(noHistoryOption) && historyCommandNames.contains(QLatin1String(command->name)))
        return doesNotApply("no-history");

    // The values follow the member order of CommandContext, up to the two streams, which are
    // references and must be bound here. A member inserted before err would shift them; the
    // members after it keep their defaults until set below.
    CommandContext context{positional, defaultFirstCarOffset, {}, {}, false, QStringLiteral("png"), out, err};
    bool negativeOffset = false;
    if (parser.isSet(offsetOption)) {
        QString error;
        const std::optional<std::int32_t> offset = parseOffset(parser.value(offsetOption), &error);
        if (!offset)
            return usageError(err, QStringLiteral("--offset: %1 (%2)").arg(error, QLatin1String(offsetForms)),
                              command);
        // For -16 the context gets 0. The warning waits until the remaining options have been
        // checked, so it does not appear ahead of a usage error.
        negativeOffset = *offset < 0;
        context.firstCarOffset = negativeOffset ? 0 : *offset;
    }
    if (parser.isSet(paletteOption) && parser.isSet(paletteFileOption))
        return usageError(err, QStringLiteral("give --palette or --palette-file, not both"), command);
    // Case does not matter: "RED" finds the red preset. An unknown name leaves context.palette
    // empty, which is what the test after the loop relies on.
    if (parser.isSet(paletteOption)) {
        const QString name = parser.value(paletteOption);
        for (const PaletteName& known : paletteNames)
            if (name.compare(QLatin1String(known.name), Qt::CaseInsensitive) == 0)
                context.palette = known.preset;
        if (!context.palette)
            return usageError(
                err,
                QStringLiteral("unknown palette '%1' (black, blue, red, green, yellow or import)").arg(name),
                command);
    }
    context.paletteFile = parser.value(paletteFileOption);
    // An empty name would read as no --palette-file at all, and the sheets would silently come out red.
    if (parser.isSet(paletteFileOption) && context.paletteFile.isEmpty())
        return usageError(err, QStringLiteral("--palette-file needs a file name"), command);
    context.noHistory = parser.isSet(noHistoryOption);
    // toUInt clears ok for a minus sign, other text or a number too large. 0 is a valid target, so
    // only the empty optional can say that --to was not given.
    if (parser.isSet(toOption)) {
        bool ok = false;
        const uint to = parser.value(toOption).toUInt(&ok);
        if (!ok)
            return usageError(
                err,
                QStringLiteral("--to: '%1' is not a change number (0 or more)").arg(parser.value(toOption)),
                command);
        context.revertTo = to;
    }
    if (parser.isSet(historyLimitOption)) {
        bool ok = false;
        const uint mebibytes = parser.value(historyLimitOption).toUInt(&ok);
        if (!ok || mebibytes == 0 || mebibytes > 1024)
            return usageError(err,
                              QStringLiteral("--history-limit: '%1' is not a size in MiB (1 to 1024)")
                                  .arg(parser.value(historyLimitOption)),
                              command);
        // Kept in bytes: 64 becomes 67108864. The cast makes the product 64 bits wide, so the
        // arithmetic would hold even with a higher upper bound; in 32 bits 4096 MiB would wrap to
        // 0.
        context.historyLimit = std::int64_t(mebibytes) * 1024 * 1024;
    }
    context.strict = parser.isSet(strictOption);
    context.exec = parser.value(execOption);
    // Blanks alone count as no command. The trimming is for this test only; the context keeps the
    // text as given.
    if (parser.isSet(execOption) && context.exec.trimmed().isEmpty())
        return usageError(err, QStringLiteral("--exec needs a command"), command);
    if (parser.isSet(formatOption)) {
        // Lowered before the comparison, so "PNG" is accepted and commands see just "png" or
        // "bmp". Without --format the context keeps the "png" it was built with.
        context.format = parser.value(formatOption).toLower();
        if (context.format != QLatin1String("png") && context.format != QLatin1String("bmp"))
            return usageError(err, QStringLiteral("unknown format '%1' (png or bmp)").arg(context.format),
                              command);
    }
    // An empty text means the options were accepted; any other text is the reason they were not.
    const QString paletteOptionsError = takePaletteOptions(parser, *command, context);
    if (!paletteOptionsError.isEmpty())
        return usageError(err, paletteOptionsError, command);
    const QString animationOptionsError = takeAnimationOptions(parser, *command, context);
    if (!animationOptionsError.isEmpty())
        return usageError(err, animationOptionsError, command);
    // A negative offset is taken as 0, as the window takes it; said, since the blocks then lie elsewhere
    // than the number given.
    if (negativeOffset)
        context.message(
            QStringLiteral("warning: --offset %1 is negative; the first car's block is taken at 0")
                .arg(parser.value(offsetOption)));
    int status = command->run(context);
    // Flushed before the status is read, because a write error can stay hidden while the text is
    // still in the stream's buffer.
    out.flush();
    // Results that did not all reach standard output (a full disk, a closed pipe) are a failure like any
    // other write.
    if (out.status() != QTextStream::Ok) {
        // Overrides whatever status the command returned, success included.
        context.message(QStringLiteral("cannot write the results to standard output"));
        status = exitFailure;
    }
    err.flush();
    return status;
}

} // namespace vortigan::cli
