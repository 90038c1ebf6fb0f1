#pragma once
#include "cli/CommandContext.h"
#include "editor/CarEditor.h"
#include <memory>

namespace vortigan::cli {

// The steps of the commands on cars (CarCommands.cpp) that the watch command takes too.

// Reports an operation's outcome on err as the commands on cars do; returns the exit status it stands for.
int reportOutcome(const CommandContext& context, const Outcome& outcome, const QString& what);
// An editor over the ROM named by the first argument, at the offset and palette of the options; nothing,
// after a message and with the exit status in status, when that cannot be.
std::unique_ptr<CarEditor> openCarEditor(CommandContext& context, int& status);
// What --strict asks of colours that are in no palette entry.
UnmatchedColours unmatchedColoursPolicy(const CommandContext& context);
// "01-kestrane": the base name of a slot's files in the folders of export-all and import-all.
QString sheetBaseName(int car);

} // namespace vortigan::cli
