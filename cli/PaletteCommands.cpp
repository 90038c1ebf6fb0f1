// The commands on the palettes the ROM holds: finding them, and writing one into the ROM.
#include "cli/CommandContext.h"
#include "cli/CommandEditor.h"
#include "cli/OutputChecks.h"
#include "cli/PaletteOptions.h"
#include "core/formats/PaletteSwatches.h"
#include "core/model/OffsetParser.h"

namespace vortigan::cli {

namespace {

// "0x1A2B40  #000000 #DB2449 ...": the offset as --offset and --palette-rom take it, then the 16 colours.
QString paletteLine(std::int64_t offset, const Palette& palette) {
    // The mask drops the alpha byte and the zero fill keeps leading zeros, so 0xFF00249F is
    // written as #00249F. toUpper works on the colour alone and leaves the offset as hexOffset
    // wrote it.
    QString line = hexOffset(offset);
    for (const QRgb colour : palette.colours())
        line += QStringLiteral(" #%1").arg(colour & 0xFFFFFF, 6, 16, QLatin1Char('0')).toUpper();
    return line;
}

// Checks the picture's path, searches, lists, and draws last. If the picture fails, the listing
// has already gone to out, but the exit status is a failure.
int findPalettes(CommandContext& context) {
    if (!context.swatches.isEmpty() &&
        outputIsAnInput(context, context.swatches, {context.arguments.value(0)}))
        return exitFailure;
    int status = exitSuccess;
    // When there is no editor, editorForCommand has given the message and set status, which is
    // returned as it is.
    const auto editor = editorForCommand(context, status);
    if (!editor)
        return status;
    std::vector<FoundPalette> found;
    status = reportOutcome(context, editor->findPalettes(found, context.minColours),
                           QStringLiteral("find-palettes"));
    if (status != exitSuccess)
        return status;
    // The picture shows the first palettes only; the listing has them all, line by line.
    std::vector<Palette> palettes;
    for (const FoundPalette& palette : found) {
        const Palette colours = palette.palette();
        if (!context.swatches.isEmpty() && palettes.size() < std::size_t(maxSwatchPalettes))
            palettes.push_back(colours);
        context.out << paletteLine(palette.offset, colours) << '\n';
    }
    // Finding nothing is still a success. The message goes to err, so out stays empty, and no
    // picture is written.
    if (found.empty())
        context.message(
            context.swatches.isEmpty()
                ? QStringLiteral("no palettes found")
                : QStringLiteral("no palettes found; %1 was not written").arg(shownPath(context.swatches)));
    else if (!context.swatches.isEmpty()) {
        QString error;
        if (!writePaletteSwatches(palettes, context.swatches, &error)) {
            context.message(error);
            return exitFailure;
        }
        // The sizes differ only when the limit stopped the collecting in the loop above, so their
        // difference is the number left out of the picture.
        if (found.size() > palettes.size())
            context.message(QStringLiteral("%1 shows the first %2 of the %3 palettes found; the other %4 are "
                                           "left out of it (the listing has them all)")
                                .arg(shownPath(context.swatches))
                                .arg(palettes.size())
                                .arg(found.size())
                                .arg(found.size() - palettes.size()));
    }
    return exitSuccess;
}

// The arguments are ROM, OFFSET and PALETTE, at 0 to 2. OFFSET is parsed before the editor is set
// up, so a mistyped number ends as a usage error straight away.
int writePalette(CommandContext& context) {
    QString error;
    const std::optional<std::int32_t> offset = parseOffset(context.arguments.value(1), &error);
    if (!offset) {
        context.message(QStringLiteral("OFFSET: %1 (%2)").arg(error, QLatin1String(offsetForms)));
        return exitUsage;
    }
    int status = exitSuccess;
    const auto editor = editorForCommand(context, status);
    if (!editor)
        return status;
    const QString paletteFile = context.arguments.value(2);
    // The ROM as its own palette would copy its first words into itself.
    if (outputIsAnInput(context, context.arguments.value(0), {paletteFile}))
        return exitFailure;
    // Has to come before writePaletteToRom, which is given no palette and so writes the one the
    // editor holds.
    status = reportOutcome(context, editor->openPalette(paletteFile, context.paletteLine), paletteFile);
    if (status != exitSuccess)
        return status;
    const Outcome written =
        editor->writePaletteToRom(*offset, context.force ? CarBlockOverlap::Allow : CarBlockOverlap::Refuse);
    // The hint depends on the words "car slot" in the reason: if the editor's text changes, the
    // refusal is still reported below but without the mention of --force. Refusals for other
    // reasons go that way too.
    if (written.status == Outcome::Status::Refused && !context.force &&
        written.reason.contains(QLatin1String("car slot"))) {
        context.message(written.reason + QStringLiteral(" (--force writes it there)"));
        return exitFailure;
    }
    status = reportOutcome(context, written, QStringLiteral("write-palette"));
    // Prints the editor's palette in the same form as a line of find-palettes, so the two can be
    // compared.
    if (status == exitSuccess)
        context.out << paletteLine(*offset, editor->palette()) << '\n';
    return status;
}

// Both rows set usesOffset, because where the car blocks lie depends on --offset. The last value,
// ownOptions, joins the flags of the options particular to each command.
const Command commands[] = {
    {"find-palettes", "ROM", 1, "[--min-colours N] [--swatches OUT]",
     "lists the palettes the ROM holds outside the car blocks: offset and 16 colours a line",
     "find-palettes game.bin --swatches palettes.png", true, false, false, false, findPalettes,
     takesMinColours | takesSwatches},
    {"write-palette", "ROM OFFSET PALETTE", 3, "[--palette-line N] [--force]",
     "writes a palette file's 16 colours into the ROM as colour words at OFFSET",
     "write-palette game.bin 0x1A2B40 car.gpl", true, false, false, false, writePalette,
     takesPaletteLine | takesForce},
};

} // namespace

// std::size needs the array itself, which is visible only in this file, so the count is handed out
// together with the pointer.
const Command* paletteCommands(int& count) {
    count = int(std::size(commands));
    return commands;
}

} // namespace vortigan::cli
