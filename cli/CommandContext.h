#pragma once
#include "core/model/PalettePresets.h"
#include "core/model/PreviewRendering.h"
#include "editor/RotationAnimation.h"
#include <QDir>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <cstdint>
#include <optional>

namespace vortigan::cli {

// Exit statuses: the operation worked, it failed (nothing written), or the command line was wrong.
constexpr int exitSuccess = 0;
constexpr int exitFailure = 1;
constexpr int exitUsage = 2;

// What a command runs with: its arguments, the options given, and where results and messages go.
struct CommandContext {
    QStringList arguments; // the command's own arguments, after its name
    std::int32_t firstCarOffset = 0;
    std::optional<PalettePreset> palette; // --palette
    QString paletteFile;                  // --palette-file
    bool strict = false;                  // --strict
    QString format;                       // --format png|bmp
    QTextStream& out;                     // results
    QTextStream& err;                     // messages
    QString exec = {};                    // --exec: a shell command to run after each import (watch)
    // The options of the palettes in the ROM (see PaletteOptions.h).
    std::optional<std::int64_t> paletteRomOffset{}; // --palette-rom
    int paletteLine = 0;                            // --palette-line 1..4; 0 when not given
    int minColours = 4;                             // --min-colours
    QString swatches{};                             // --swatches
    bool force = false;                             // --force
    bool noHistory = false;                         // --no-history: ROM changes are not recorded
    std::optional<std::uint32_t> revertTo{};        // --to K (revert)
    std::optional<std::int64_t> historyLimit{};     // --history-limit, in bytes
    // Saving animations (see AnimationOptions.h).
    int animationScale = 4;             // --scale N
    int animationDelayMs = 51;          // --delay MS
    bool colourZeroTransparent = false; // --transparent
    bool animations = false;            // --animations (export-all)

    // Writes "vortigan-cars-cli: <message>" to err.
    void message(const QString& text) const;
};

// A path as the user reads it in a message or a result: with the system's own separators ('\' on Windows),
// whatever the path was built with (Qt's '/').
inline QString shownPath(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// How an offset is written, in help and in the message for one that is not a number.
constexpr const char* offsetForms = "decimal, or hexadecimal after $, x or 0x";

// The name --palette gives preset ("red").
QString paletteOptionName(PalettePreset preset);

// One command of the command line.
struct Command {
    const char* name;
    const char* argumentsUsage; // e.g. "ROM CAR OUT"
    int argumentCount;
    const char* optionsUsage; // the options after the palette's (which usesPalette adds), e.g. "[--strict]"
    const char* summary;
    const char* example;
    bool usesOffset;
    bool usesPalette;
    bool usesStrict;
    bool usesFormat;
    int (*run)(CommandContext& context);
    unsigned ownOptions = 0; // the PaletteOption and AnimationOption flags of options only some commands take
    bool usesExec = false;   // --exec
    int optionalArguments = 0; // arguments after argumentCount that may be left out (undo ROM [N])
};

// The commands on cars and their pictures, and those on whole ROM files (checksum, patches); watch.
const Command* carCommands(int& count);
const Command* romCommands(int& count);
const Command* watchCommands(int& count);
// The commands on the palettes the ROM holds.
const Command* paletteCommands(int& count);
// The commands on a ROM's history: history, undo, redo, revert.
const Command* historyCommands(int& count);

} // namespace vortigan::cli
