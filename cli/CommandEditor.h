#pragma once
#include "cli/CommandContext.h"
#include "editor/CarEditor.h"
#include <memory>
#include <optional>

namespace vortigan::cli {

// What the commands on cars share with the others that work through a CarEditor.

// Reports an operation's outcome as the car commands do; returns the exit status it stands for.
int reportOutcome(const CommandContext& context, const Outcome& outcome, const QString& what);

// An editor over the ROM named by the first argument (none where romNeeded is false), at the offset and
// palette of the options, as the car commands set it up. Nothing, with a message and the exit status in
// status, when that cannot be.
std::unique_ptr<CarEditor> editorForCommand(CommandContext& context, int& status, bool romNeeded = true);

// The one rule of import-all and watch for a car slot's sheet in folder: NN-name.png or NN-name.bmp, not
// both (which one was meant cannot be told). The message that says so when both are there; nothing otherwise.
std::optional<QString> bothSheetFormatsThere(const QString& folder, int car);

// What --strict asks of colours that are in no palette entry.
UnmatchedColours unmatchedColoursPolicy(const CommandContext& context);

} // namespace vortigan::cli
