#pragma once
#include "cli/CommandContext.h"
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>

namespace vortigan::cli {

// Options only some commands take, as flags of Command::ownOptions.
enum PaletteOption : unsigned {
    takesMinColours = 1,  // --min-colours N
    takesSwatches = 2,    // --swatches OUT
    takesForce = 4,       // --force
    takesPaletteLine = 8, // --palette-line N without --palette-file (the command reads a palette file itself)
};

// The options of the palettes in the ROM: --palette-rom OFFSET and --palette-line N (with every command
// that takes --palette), --min-colours N, --swatches OUT and --force.
QList<QCommandLineOption> paletteOptions();

// Checks the palette options given against command and puts them into context. A usage error gives its
// message; everything right gives an empty string.
QString takePaletteOptions(const QCommandLineParser& parser, const Command& command, CommandContext& context);

// The lines of the program's help that describe them.
QString paletteOptionsHelp();

} // namespace vortigan::cli
