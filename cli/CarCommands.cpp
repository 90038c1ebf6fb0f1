// The commands on car blocks, sprites, sheets and palettes: each sets up a CarEditor as the window would
// and runs the same operation.
#include "cli/AnimationOptions.h"
#include "cli/CommandContext.h"
#include "cli/CommandEditor.h"
#include "cli/OutputChecks.h"
#include "core/files/FileMessages.h"
#include "core/files/RomFile.h"
#include "core/files/WholeFile.h"
#include "core/model/RomChecksum.h"
#include "editor/CarEditor.h"
#include "editor/CarSlots.h"
#include "editor/RomFileCheck.h"
#include <QDir>
#include <QFileInfo>
#include <memory>

namespace vortigan::cli {

namespace {

// After colours that matched nothing: which palette they were matched against, and how to name the one the
// picture was saved through (a sheet exported with --palette blue comes back in red without it).
void sayPaletteUsed(const CommandContext& context) {
    QString palette;
    if (context.paletteRomOffset)
        palette = QStringLiteral("the palette at 0x%1 of the ROM")
                      .arg(QString::number(*context.paletteRomOffset, 16).toUpper());
    else if (!context.paletteFile.isEmpty())
        palette = QStringLiteral("the palette of %1").arg(shownPath(context.paletteFile));
    else
        palette = QStringLiteral("the %1 palette%2")
                      .arg(paletteOptionName(context.palette.value_or(PalettePreset::Red)),
                           context.palette ? QString() : QStringLiteral(" (the default)"));
    context.message(QStringLiteral("the colours were matched against %1; if the picture was saved through "
                                   "another, name that one: --palette NAME, --palette-file FILE or "
                                   "--palette-rom OFFSET")
                        .arg(palette));
}

} // namespace

namespace {

// reportOutcome once the file's name is as the user reads it, in what and in the outcome's texts.
int reportShownOutcome(const CommandContext& context, const Outcome& outcome, const QString& what) {
    switch (outcome.status) {
    case Outcome::Status::Done:
        if (!outcome.warning.isEmpty())
            context.message(QStringLiteral("%1: warning: %2").arg(what, outcome.warning));
        if (outcome.unmatchedPixels > 0) {
            context.message(
                QStringLiteral("%1: %2; they became colour 0").arg(what, describeUnmatchedColours(outcome)));
            sayPaletteUsed(context);
        }
        return exitSuccess;
    case Outcome::Status::NothingDone:
        context.message(QStringLiteral("%1: nothing to do").arg(what));
        return exitFailure;
    case Outcome::Status::Failed:
        context.message(QStringLiteral("%1 failed: %2").arg(what, outcome.reason));
        return exitFailure;
    case Outcome::Status::Refused:
        context.message(outcome.reason);
        if (outcome.unmatchedPixels > 0)
            sayPaletteUsed(context);
        return exitFailure;
    case Outcome::Status::WrongSize:
        context.message(QStringLiteral("%1: wrong image size %2x%3 (should be %4x%5 pixels)")
                            .arg(what)
                            .arg(outcome.actualSize.width())
                            .arg(outcome.actualSize.height())
                            .arg(outcome.expectedSize.width())
                            .arg(outcome.expectedSize.height()));
        return exitFailure;
    }
    return exitFailure;
}

} // namespace

// Reports an operation's outcome; returns the exit status it stands for.
int reportOutcome(const CommandContext& context, const Outcome& outcome, const QString& whatDone) {
    const QString what = shownPath(whatDone); // a file's name, or the command's
    // The editor's texts may name the file as Qt has it ('/').
    Outcome shown = outcome;
    shown.reason.replace(QDir::fromNativeSeparators(whatDone), what);
    shown.warning.replace(QDir::fromNativeSeparators(whatDone), what);
    return reportShownOutcome(context, shown, what);
}

// An editor over the ROM named by the first argument, at the offset and palette of the options. Nothing, with
// a message and the exit status in status, when that cannot be.
std::unique_ptr<CarEditor> editorForCommand(CommandContext& context, int& status, bool romNeeded) {
    auto editor = std::make_unique<CarEditor>();
    editor->setFirstCarOffset(context.firstCarOffset);
    editor->keepHistory(!context.noHistory);
    if (context.historyLimit)
        editor->setHistoryLimit(*context.historyLimit);
    if (romNeeded) {
        const QString rom = context.arguments.value(0);
        const QFileInfo info(rom);
        if (!info.exists()) {
            context.message(missingFileMessage(rom));
            status = exitFailure;
            return nullptr;
        }
        const Outcome opened = editor->openRom(rom);
        if (!opened.isDone()) {
            status = reportOutcome(context, opened, rom);
            return nullptr;
        }
    }
    if (context.paletteRomOffset) {
        // The palette comes from the command's own ROM: a command without one has nowhere to take it from.
        if (!romNeeded) {
            context.message(QStringLiteral("--palette-rom takes the palette from the command's ROM; this "
                                           "command has none (use --palette-file)"));
            status = exitUsage;
            return nullptr;
        }
        const Outcome loaded = editor->openPaletteFromRom(*context.paletteRomOffset);
        if (reportOutcome(context, loaded, QStringLiteral("--palette-rom")) != exitSuccess) {
            status = exitFailure;
            return nullptr;
        }
    } else if (!context.paletteFile.isEmpty()) {
        const Outcome loaded = editor->openPalette(context.paletteFile, context.paletteLine);
        if (!loaded.isDone()) {
            status = reportOutcome(context, loaded, context.paletteFile);
            return nullptr;
        }
    } else {
        editor->choosePalette(context.palette.value_or(PalettePreset::Red));
    }
    return editor;
}

std::optional<QString> bothSheetFormatsThere(const QString& folder, int car) {
    const QString base = carSlotBaseName(car);
    const QDir dir(folder);
    if (QFileInfo::exists(dir.filePath(base + QStringLiteral(".png"))) &&
        QFileInfo::exists(dir.filePath(base + QStringLiteral(".bmp"))))
        return QStringLiteral("%1: both %1.png and %1.bmp are there; keep one").arg(base);
    return std::nullopt;
}

UnmatchedColours unmatchedColoursPolicy(const CommandContext& context) {
    return context.strict ? UnmatchedColours::Refuse : UnmatchedColours::BecomeColourZero;
}

namespace {

// The car slot named by argument index, or nothing (after a message: a usage error).
std::optional<int> carFromArgument(const CommandContext& context, int index) {
    const std::optional<int> car = carSlotFromText(context.arguments.value(index));
    if (!car)
        context.message(
            QStringLiteral("unknown car '%1' (%2)").arg(context.arguments.value(index), carSlotNameList()));
    return car;
}

// The sprite (0..44) named by argument index as 1..45, or nothing (after a message: a usage error).
std::optional<int> spriteFromArgument(const CommandContext& context, int index) {
    bool isNumber = false;
    const int sprite = context.arguments.value(index).toInt(&isNumber);
    if (!isNumber || sprite < 1 || sprite > spritesPerCar) {
        context.message(QStringLiteral("unknown sprite '%1' (1-45)").arg(context.arguments.value(index)));
        return std::nullopt;
    }
    return sprite - 1;
}

// Whether the output named by argument index is the ROM or the palette file (after a message).
bool outputOverwritesAnInput(const CommandContext& context, int index) {
    return outputIsAnInput(context, context.arguments.value(index),
                           {context.arguments.value(0), context.paletteFile});
}

QString hexWord(quint16 value) {
    return QStringLiteral("0x") + QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0')).toUpper();
}

int info(CommandContext& context) {
    int status = exitSuccess;
    const auto editor = editorForCommand(context, status);
    if (!editor)
        return status;
    const QString rom = context.arguments.value(0);
    // A ROM that cannot be read has no size or checksum to show: the command could not do its job.
    QString error;
    const std::optional<QByteArray> bytes = readWholeFile(rom, maxRomFileSize, &error);
    if (!bytes) {
        context.message(error);
        return exitFailure;
    }
    const qint64 size = bytes->size();
    context.out << "ROM: " << shownPath(rom) << '\n';
    context.out << "size: " << size << " bytes (0x" << QString::number(size, 16).toUpper() << ")\n";
    const std::optional<quint16> stored = RomChecksum::stored(*bytes, &error);
    const std::optional<quint16> computed = RomChecksum::compute(*bytes, &error);
    if (const RomFileCheck check = checkRomFile(rom); check.verdict == RomFileCheck::Verdict::NotMegaDrive)
        context.message(QStringLiteral("warning: %1; the commands still work on it").arg(check.problem));
    if (stored && computed)
        context.out << "checksum: header " << hexWord(*stored) << ", computed " << hexWord(*computed)
                    << (*stored == *computed ? " (they match)" : " (they differ)") << '\n';
    else
        context.out << "checksum: " << error << '\n';
    context.out << "slot  name         position  block\n";
    const QStringList captions = carSlotCaptions();
    for (int car = 0; car < carSlotCount; ++car) {
        const std::int64_t position = carBlockOffset(context.firstCarOffset, car);
        const QString where = position + carBlockSize <= size ? QStringLiteral("inside")
                              : position < size               ? QStringLiteral("partly past the end")
                                                              : QStringLiteral("past the end");
        context.out << QStringLiteral("%1  %2 0x%3  %4\n")
                           .arg(car + 1, 4)
                           .arg(captions.value(car), -12)
                           .arg(QString::number(position, 16).toUpper(), -7)
                           .arg(where);
    }
    return exitSuccess;
}

QString positionText(std::int64_t position) {
    return QStringLiteral("%1 (0x%2)").arg(position).arg(QString::number(position, 16).toUpper());
}

// The arguments command takes ("ROM CAR IN").
QLatin1String argumentsUsageOf(const char* command) {
    int count = 0;
    const Command* commands = carCommands(count);
    for (int i = 0; i < count; ++i)
        if (qstrcmp(commands[i].name, command) == 0)
            return QLatin1String(commands[i].argumentsUsage);
    return QLatin1String();
}

// Whether the ROM holds no byte of car's block (0..9), so that writing it would only lengthen the file
// (after a message saying so). Such a "ROM" is most often the block file or picture given in the ROM's place:
// writing into it would turn a 51840-byte block file into a file of most of a megabyte.
bool romTooSmallForBlock(const CommandContext& context, int car, const char* command) {
    const QString rom = context.arguments.value(0);
    const qint64 size = QFileInfo(rom).size();
    const std::int64_t position = carBlockOffset(context.firstCarOffset, car);
    if (position < size)
        return false;
    context.message(
        QStringLiteral("%1 (%2 bytes) is too small to be the ROM: car %3's block lies at position "
                       "%4; nothing was written. The ROM comes first: %5 %6 (were the "
                       "arguments swapped?)")
            .arg(shownPath(rom))
            .arg(size)
            .arg(car + 1)
            .arg(positionText(position), QLatin1String(command), argumentsUsageOf(command)));
    return true;
}

// The commands on one car's block, sprite or sheet: ROM CAR [SPRITE] FILE. The car and the sprite are checked
// first (a usage error), then the ROM is opened and operation runs on FILE; what names it in messages (the
// file itself when null). An operation that writes into the ROM (writingCommand: the command's name) is
// refused when the ROM is too small to hold the block.
using CarOperation = Outcome (*)(CarEditor& editor, const QString& file, const CommandContext& context);
int runOnCar(CommandContext& context, bool withSprite, CarOperation operation, const char* what,
             const char* writingCommand = nullptr) {
    const std::optional<int> car = carFromArgument(context, 1);
    const std::optional<int> sprite = withSprite ? spriteFromArgument(context, 2) : std::optional<int>(0);
    if (!car || !sprite)
        return exitUsage;
    int status = exitSuccess;
    const auto editor = editorForCommand(context, status);
    if (!editor)
        return status;
    editor->chooseCar(*car);
    editor->chooseSprite(*sprite);
    if (writingCommand && romTooSmallForBlock(context, *car, writingCommand))
        return exitFailure;
    const QString file = context.arguments.value(withSprite ? 3 : 2);
    return reportOutcome(context, operation(*editor, file, context), what ? QString::fromLatin1(what) : file);
}

int exportBlock(CommandContext& context) {
    if (outputOverwritesAnInput(context, 2))
        return exitFailure;
    return runOnCar(
        context, false,
        [](CarEditor& editor, const QString& file, const CommandContext&) {
            return editor.exportBlock(file);
        },
        "export-block");
}

int importBlock(CommandContext& context) {
    return runOnCar(
        context, false,
        [](CarEditor& editor, const QString& file, const CommandContext&) {
            return editor.importBlock(file);
        },
        "import-block", "import-block");
}

int exportSprite(CommandContext& context) {
    if (outputOverwritesAnInput(context, 3))
        return exitFailure;
    return runOnCar(
        context, true,
        [](CarEditor& editor, const QString& file, const CommandContext&) { return editor.saveSprite(file); },
        "export-sprite");
}

int exportSheet(CommandContext& context) {
    if (outputOverwritesAnInput(context, 2))
        return exitFailure;
    return runOnCar(
        context, false,
        [](CarEditor& editor, const QString& file, const CommandContext&) {
            return editor.saveSpriteSheet(file);
        },
        "export-sheet");
}

// The animation as the window saves it, with the settings of the options.
CarEditor::AnimationSettings animationSettings(const CommandContext& context) {
    return {context.animationScale, context.animationDelayMs, context.colourZeroTransparent};
}

int exportAnimation(CommandContext& context) {
    if (outputOverwritesAnInput(context, 2))
        return exitFailure;
    return runOnCar(
        context, false,
        [](CarEditor& editor, const QString& file, const CommandContext& context) {
            return editor.saveAnimation(file, animationSettings(context));
        },
        "export-animation");
}

int importSprite(CommandContext& context) {
    return runOnCar(
        context, true,
        [](CarEditor& editor, const QString& file, const CommandContext& context) {
            return editor.openSprite(file, unmatchedColoursPolicy(context));
        },
        nullptr, "import-sprite");
}

int importSheet(CommandContext& context) {
    return runOnCar(
        context, false,
        [](CarEditor& editor, const QString& file, const CommandContext& context) {
            return editor.openSpriteSheet(file, unmatchedColoursPolicy(context));
        },
        nullptr, "import-sheet");
}

int exportAll(CommandContext& context) {
    int status = exitSuccess;
    const auto editor = editorForCommand(context, status);
    if (!editor)
        return status;
    const QDir folder(context.arguments.value(1));
    if (!folder.exists() && !QDir().mkpath(folder.path())) {
        context.message(QStringLiteral("%1: cannot create the folder").arg(shownPath(folder.path())));
        return exitFailure;
    }
    // The files are entries of DIR: a symbolic link planted there (by a checkout, say) would send a write
    // anywhere, so one refuses the whole batch before anything is written, as does a name that is an input.
    QStringList sheets, blocks, animations;
    for (int car = 0; car < carSlotCount; ++car) {
        // Named as the user reads them: the editor's messages name the files it was given.
        const QString base = shownPath(folder.filePath(carSlotBaseName(car)));
        sheets << base + QLatin1Char('.') + context.format;
        blocks << base + QStringLiteral(".bin");
        if (context.animations)
            animations << base + QStringLiteral(".gif");
    }
    for (const QString& target : sheets + blocks + animations) {
        if (QFileInfo(target).isSymLink()) {
            context.message(QStringLiteral("%1 is a symbolic link; export-all writes no file through a link, "
                                           "so nothing was written")
                                .arg(shownPath(target)));
            return exitFailure;
        }
        if (outputIsAnInput(context, target, {context.arguments.value(0), context.paletteFile}))
            return exitFailure;
    }
    FolderSyncBatch batch; // twenty or thirty files into one folder: the folder is synced once, at the end
    for (int car = 0; car < carSlotCount; ++car) {
        editor->chooseCar(car);
        if (reportOutcome(context, editor->saveSpriteSheet(sheets[car]), sheets[car]) != exitSuccess ||
            reportOutcome(context, editor->exportBlock(blocks[car]), blocks[car]) != exitSuccess)
            status = exitFailure;
        if (context.animations &&
            reportOutcome(context, editor->saveAnimation(animations[car], animationSettings(context)),
                          animations[car]) != exitSuccess)
            status = exitFailure;
    }
    // The files are written by now; that the folder could not be synced can only be reported.
    QString error;
    if (!batch.finish(&error))
        context.message(QStringLiteral("warning: %1").arg(error));
    return status;
}

// All or nothing: every sheet found is read first, and only when none is refused are they all written, in one
// change of the ROM.
int importAll(CommandContext& context) {
    int status = exitSuccess;
    const auto editor = editorForCommand(context, status);
    if (!editor)
        return status;
    const QDir folder(context.arguments.value(1));
    if (!folder.exists()) {
        context.message(QStringLiteral("%1: no such folder").arg(shownPath(folder.path())));
        return exitFailure;
    }
    std::vector<CarEditor::CarSheet> sheets;
    for (int car = 0; car < carSlotCount; ++car) {
        const QString base = carSlotBaseName(car);
        QStringList found;
        for (const char* extension : {".png", ".bmp"})
            if (QFileInfo::exists(folder.filePath(base + QLatin1String(extension))))
                found << shownPath(folder.filePath(base + QLatin1String(extension)));
        if (found.isEmpty()) {
            context.message(QStringLiteral("skipped %1: no %1.png or %1.bmp").arg(base));
            continue;
        }
        if (const std::optional<QString> both = bothSheetFormatsThere(folder.path(), car)) {
            context.message(*both);
            context.message(QStringLiteral("import-all: no sheet was written"));
            return exitFailure;
        }
        sheets.push_back({car, found.first()});
    }
    for (const CarEditor::CarSheet& sheet : sheets)
        if (romTooSmallForBlock(context, sheet.car, "import-all"))
            return exitFailure;
    if (sheets.empty()) {
        context.message(
            QStringLiteral("import-all: no sheet found in %1 (export-all names them %2.png to "
                           "%3.png, or .bmp); nothing was written")
                .arg(shownPath(folder.path()), carSlotBaseName(0), carSlotBaseName(carSlotCount - 1)));
        return exitFailure;
    }
    std::vector<Outcome> outcomes;
    const Outcome written = editor->openSpriteSheets(sheets, unmatchedColoursPolicy(context), &outcomes);
    if (!written.isDone()) {
        const QString what = outcomes.empty() || outcomes.back().isDone() ? QStringLiteral("import-all")
                                                                          : sheets[outcomes.size() - 1].path;
        reportOutcome(context, written, what);
        context.message(QStringLiteral("import-all: no sheet was written"));
        return exitFailure;
    }
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        reportOutcome(context, outcomes[i], sheets[i].path);
        context.message(
            QStringLiteral("wrote %1 into slot %2").arg(shownPath(sheets[i].path)).arg(sheets[i].car + 1));
    }
    return exitSuccess;
}

int exportPalette(CommandContext& context) {
    if (outputIsAnInput(context, context.arguments.value(0), {context.paletteFile}))
        return exitFailure;
    int status = exitSuccess;
    const auto editor = editorForCommand(context, status, false);
    if (!editor)
        return status;
    return reportOutcome(context, editor->savePalette(context.arguments.value(0)),
                         QStringLiteral("export-palette"));
}

const Command commands[] = {
    {"info", "ROM", 1, "", "prints the ROM's size, checksum and where each car's block lies", "info game.bin",
     true, false, false, false, info},
    {"export-block", "ROM CAR OUT", 3, "", "writes a car's raw 51840-byte block to a file",
     "export-block game.bin kestrane kestrane.bin", true, false, false, false, exportBlock},
    {"import-block", "ROM CAR IN", 3, "", "writes a file's first 51840 bytes over a car's block in the ROM",
     "import-block game.bin 1 kestrane.bin", true, false, false, false, importBlock},
    {"export-sprite", "ROM CAR SPRITE OUT", 4, "",
     "saves one sprite as a 48 x 48 picture (.png indexed, otherwise .bmp)",
     "export-sprite game.bin vollux 13 vollux-13.png", true, true, false, false, exportSprite},
    {"export-sheet", "ROM CAR OUT", 3, "", "saves a car's 45 sprites as one 432 x 240 sheet",
     "export-sheet game.bin 2 vollux.png --palette blue", true, true, false, false, exportSheet},
    {"import-sprite", "ROM CAR SPRITE IN", 4, "[--strict]", "writes a 48 x 48 picture into one sprite",
     "import-sprite game.bin vollux 13 vollux-13.png", true, true, true, false, importSprite},
    {"import-sheet", "ROM CAR IN", 3, "[--strict]", "writes a 432 x 240 sheet into a car's 45 sprites",
     "import-sheet game.bin vollux vollux.png --palette blue --strict", true, true, true, false, importSheet},
    {"export-animation", "ROM CAR OUT", 3, "[--scale N] [--delay MS] [--transparent]",
     "saves a car's rotation as the window plays it, 24 frames, as an animated GIF",
     "export-animation game.bin vollux vollux.gif --scale 2", true, true, false, false, exportAnimation,
     takesAnimationSettings},
    {"export-all", "ROM DIR", 2, "[--format png|bmp] [--animations [--scale N] [--delay MS] [--transparent]]",
     "saves every car's sheet and raw block as DIR/NN-name.png and .bin (with --animations also .gif)",
     "export-all game.bin sheets", true, true, false, true, exportAll,
     takesAnimationSettings | takesAnimations},
    {"import-all", "ROM DIR", 2, "[--strict]",
     "writes back every sheet DIR/NN-name.png or .bmp that it finds", "import-all game.bin sheets --strict",
     true, true, true, false, importAll},
    {"export-palette", "OUT", 1, "",
     "saves a palette as a picture (.png, .bmp) or a palette file (.gpl, .pal, .act, .bin)",
     "export-palette red.gpl --palette red", false, true, false, false, exportPalette},
};

} // namespace

const Command* carCommands(int& count) {
    count = int(std::size(commands));
    return commands;
}

} // namespace vortigan::cli
