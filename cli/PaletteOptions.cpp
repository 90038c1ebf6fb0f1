/*
 * Declares the palette options for the command-line parser, then checks the parsed ones against
 * the chosen command and copies them into the CommandContext. Each option passes the same steps:
 * is it given, does the command take it, is its value good. The first failure returns its message
 * and ends the checks. takePaletteOptions has to run once --palette and --palette-file are in the
 * context, because its conflict checks read them there.
 */
#include "cli/PaletteOptions.h"
#include "core/model/OffsetParser.h"
#include "core/formats/PaletteFileFormats.h"
#include "core/model/PaletteFinder.h"
#include "core/formats/PictureWriting.h"

namespace vortigan::cli {

namespace {

// Declaration and lookup share these names; the messages and the help spell the options out by
// hand and must be changed along with them.
const QString paletteRom = QStringLiteral("palette-rom");
const QString paletteLine = QStringLiteral("palette-line");
const QString minColours = QStringLiteral("min-colours");
const QString swatches = QStringLiteral("swatches");
const QString force = QStringLiteral("force");

QString doesNotApply(const QString& option, const Command& command) {
    return QStringLiteral("--%1 does not apply to %2").arg(option, QLatin1String(command.name));
}

// A whole number from first to last, or nothing.
std::optional<int> numberIn(const QString& text, int first, int last) {
    // toInt gives 0 for text that is no number, so the flag tells failure, not the value. With the
    // range 1 to 4, "3" gives 3, while "5", "3x" and an empty text give nothing.
    bool isNumber = false;
    const int number = text.toInt(&isNumber);
    return isNumber && number >= first && number <= last ? std::optional<int>(number) : std::nullopt;
}

} // namespace

QList<QCommandLineOption> paletteOptions() {
    // A value name makes an option take a value; force has none and is a plain switch.
    return {QCommandLineOption(paletteRom, QString(), QStringLiteral("OFFSET")),
            QCommandLineOption(paletteLine, QString(), QStringLiteral("N")),
            QCommandLineOption(minColours, QString(), QStringLiteral("N")),
            QCommandLineOption(swatches, QString(), QStringLiteral("OUT")), QCommandLineOption(force)};
}

QString takePaletteOptions(const QCommandLineParser& parser, const Command& command,
                           CommandContext& context) {
    if (parser.isSet(paletteRom)) {
        if (!command.usesPalette)
            return doesNotApply(paletteRom, command);
        if (context.palette || !context.paletteFile.isEmpty())
            return QStringLiteral("give one of --palette, --palette-file and --palette-rom");
        QString error;
        const std::optional<std::int32_t> offset = parseOffset(parser.value(paletteRom), &error);
        if (!offset)
            return QStringLiteral("--palette-rom: %1 (%2)").arg(error, QLatin1String(offsetForms));
        context.paletteRomOffset = *offset;
    }
    if (parser.isSet(paletteLine)) {
        if (!command.usesPalette && !(command.ownOptions & takesPaletteLine))
            return doesNotApply(paletteLine, command);
        // A command without takesPaletteLine needs --palette-file here. Since --palette-rom is
        // refused beside a palette file, such a command cannot combine --palette-rom with
        // --palette-line.
        if (!(command.ownOptions & takesPaletteLine) && context.paletteFile.isEmpty())
            return QStringLiteral("--palette-line chooses a line of the --palette-file");
        const std::optional<int> line = numberIn(parser.value(paletteLine), 1, colourMemoryLines);
        if (!line)
            return QStringLiteral("unknown palette line '%1' (1-%2)")
                .arg(parser.value(paletteLine))
                .arg(colourMemoryLines);
        context.paletteLine = *line;
    }
    if (parser.isSet(minColours)) {
        if (!(command.ownOptions & takesMinColours))
            return doesNotApply(minColours, command);
        const std::optional<int> count = numberIn(parser.value(minColours), 1, paletteSize);
        if (!count)
            return QStringLiteral("--min-colours takes a number of colours from 1 to %1, not '%2'")
                .arg(paletteSize)
                .arg(parser.value(minColours));
        context.minColours = *count;
    }
    if (parser.isSet(swatches)) {
        if (!(command.ownOptions & takesSwatches))
            return doesNotApply(swatches, command);
        // Stored before it is checked: after an error the context may already hold this value and
        // those of earlier options.
        context.swatches = parser.value(swatches);
        if (context.swatches.isEmpty())
            return QStringLiteral("--swatches needs a file name");
        if (!pictureFormatForFileName(context.swatches))
            return QStringLiteral("--swatches %1: pictures are written as PNG (.png) or BMP (.bmp) only")
                .arg(context.swatches);
    }
    if (parser.isSet(force)) {
        if (!(command.ownOptions & takesForce))
            return doesNotApply(force, command);
        context.force = true;
    }
    return {};
}

QString paletteOptionsHelp() {
    // The limits 1-4, 16 and 64 and the default 4 are plain text here, while the checks use
    // colourMemoryLines and paletteSize: change them together.
    return QStringLiteral(
        "  --palette-rom OFFSET\n"
        "                       the 16 colour words at OFFSET of the ROM as the palette\n"
        "  --palette-line N     line 1-4 of a .bin palette file of up to 64 words (a colour-memory dump)\n"
        "  --min-colours N      find-palettes: skip palettes of fewer distinct colours (default 4)\n"
        "  --swatches OUT       find-palettes: also draw the palettes found as OUT (.png or .bmp), a row\n"
        "                       of 16 squares each\n"
        "  --force              write-palette: write over a car block too\n");
}

} // namespace vortigan::cli
