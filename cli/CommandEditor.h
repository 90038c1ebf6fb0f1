#pragma once
#include "cli/CommandContext.h"
#include "editor/CarEditor.h"
#include <memory>

namespace vortigan::cli {

// What the commands on cars share with the others that work through a CarEditor.

// Reports an operation's outcome as the car commands do; returns the exit status it stands for.
int reportOutcome(const CommandContext& context, const Outcome& outcome, const QString& what);

// An editor over the ROM named by the first argument (none where romNeeded is false), at the offset and
// palette of the options, as the car commands set it up. Nothing, with a message and the exit status in
// status, when that cannot be.
std::unique_ptr<CarEditor> editorForCommand(CommandContext& context, int& status, bool romNeeded = true);

// What --strict asks of colours that are in no palette entry.
UnmatchedColours unmatchedColoursPolicy(const CommandContext& context);

} // namespace vortigan::cli
