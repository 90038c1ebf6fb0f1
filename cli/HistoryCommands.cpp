// The commands on a ROM's history: list it, undo, redo, revert. Each change they make is one ROM change,
// recorded in the same history.
#include "cli/CommandContext.h"
#include "cli/CommandEditor.h"
#include "editor/HistoryPictures.h"
#include "editor/RomHistory.h"
#include <QDateTime>

namespace vortigan::cli {

namespace {

// The count argument of undo and redo: 1 when not given.
std::optional<int> countArgument(const CommandContext& context) {
    // The ROM is argument 0, so fewer than two arguments means that N was left out. runCommandLine
    // has already refused more than two.
    if (context.arguments.size() < 2)
        return 1;
    bool ok = false;
    // toInt clears ok for text and for numbers beyond int; 0 and negative numbers fail the second
    // test.
    const int count = context.arguments.at(1).toInt(&ok);
    if (!ok || count < 1) {
        context.message(
            QStringLiteral("'%1' is not a number of changes (1 or more)").arg(context.arguments.at(1)));
        // The message is already written, so the caller only has to return exitUsage.
        return std::nullopt;
    }
    return count;
}

// listRomHistory fills both state and entries; nothing is printed from them unless it succeeded. A
// ROM without recorded changes is a success.
int history(CommandContext& context) {
    const QString rom = context.arguments.value(0);
    RomHistoryState state;
    std::vector<HistoryEntry> entries;
    const Outcome listed = listRomHistory(rom, state, entries);
    if (!listed.isDone())
        return reportOutcome(context, listed, rom);
    if (entries.empty())
        context.out << "no recorded changes\n";
    // record.time counts milliseconds since 1970 and is shown in local time.
    for (const HistoryEntry& entry : entries) {
        const HistoryRecord& record = *entry.record;
        context.out
            << entry.number << "  "
            << QDateTime::fromMSecsSinceEpoch(record.time).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
            << "  " << record.description << "  " << record.changedByteCount()
            << (record.changedByteCount() == 1 ? " byte" : " bytes") << historyStateNote(entry.state) << '\n';
    }
    // Part of the results, so it goes to out after the list, and the exit status stays a success.
    if (!state.romMatches)
        context.out << "changed by another program since change " << state.applied
                    << "; the next change records it\n";
    return exitSuccess;
}

// The size the history is kept within: --history-limit, else the default.
std::int64_t historyLimitOf(const CommandContext& context) {
    // The default stands in only when the option is absent, as runCommandLine refuses a limit of
    // 0.
    return context.historyLimit.value_or(defaultHistoryLimit);
}

// N is read before the ROM is touched, so a bad count changes nothing and ends as a usage error.
int undo(CommandContext& context) {
    const std::optional<int> count = countArgument(context);
    if (!count)
        return exitUsage;
    return reportOutcome(context, undoRomChanges(context.arguments.value(0), *count, historyLimitOf(context)),
                         QStringLiteral("undo"));
}

// Takes N by the same rules as undo and reports in the same way.
int redo(CommandContext& context) {
    const std::optional<int> count = countArgument(context);
    if (!count)
        return exitUsage;
    return reportOutcome(context, redoRomChanges(context.arguments.value(0), *count, historyLimitOf(context)),
                         QStringLiteral("redo"));
}

// --to is an option, so the argument count check cannot demand it and its absence has to be caught
// here.
int revert(CommandContext& context) {
    if (!context.revertTo) {
        context.message(
            QStringLiteral("revert needs --to K: the change whose state to bring back (0: the ROM "
                           "before its first recorded change)"));
        return exitUsage;
    }
    const Outcome outcome =
        revertRomTo(context.arguments.value(0), *context.revertTo, historyLimitOf(context));
    // Handled ahead of reportOutcome: the ROM already is what was asked for, so this command
    // counts it as a success.
    if (outcome.status == Outcome::Status::NothingDone) {
        context.message(QStringLiteral("%1 is already in the state after change %2; nothing was changed")
                            .arg(shownPath(context.arguments.value(0)))
                            .arg(*context.revertTo));
        return exitSuccess;
    }
    return reportOutcome(context, outcome, QStringLiteral("revert"));
}

// The four booleans are usesOffset, usesPalette, usesStrict and usesFormat, in that order. undo
// and redo go on to the last member, optionalArguments, whose 1 lets N be left out.
const Command commands[] = {
    {"history", "ROM", 1, "",
     "lists the changes recorded in ROM.history, oldest first: number, time, what, how many bytes",
     "history game.bin", false, false, false, false, history},
    {"undo", "ROM [N]", 1, "", "takes back the last recorded change (or the last N), as one new change",
     "undo game.bin", false, false, false, false, undo, 0, false, 1},
    {"redo", "ROM [N]", 1, "", "makes the last undone change (or N of them) again; not after a new change",
     "redo game.bin", false, false, false, false, redo, 0, false, 1},
    {"revert", "ROM", 1, "--to K",
     "brings back the ROM as it was after change K (0: before its first recorded change), as one new change",
     "revert game.bin --to 0", false, false, false, false, revert},
};

} // namespace

// The table has static storage, so the pointer stays valid after the call, and a new row is
// counted by itself.
const Command* historyCommands(int& count) {
    count = int(std::size(commands));
    return commands;
}

} // namespace vortigan::cli
