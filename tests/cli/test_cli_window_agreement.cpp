// The command line writes what the window writes: the same operation run through CarEditor, as the window
// runs it, and through the program gives the same files and the same ROM, byte for byte.
#include "CliFixture.h"
#include "editor/CarEditor.h"
#include "editor/CarSlots.h"
#include <QDir>
#include <QImage>
#include <gtest/gtest.h>

namespace {

using namespace vortigan;

// Runs one operation twice, through a CarEditor held in the test and through the command-line
// program, and compares the results byte for byte. One list of options drives both: editorFor
// turns it into calls on the editor, while run receives the same strings, so both sides have to
// read them alike. Exports write two files from the one ROM, which they leave alone. Imports
// change their ROM, so each side gets its own copy, reset before every case.
class CliWindowAgreement : public CliFixture {
  protected:
    // GoogleTest builds a new fixture for each test, so colours.bmp is in the folder before any
    // case names it. The 16 colours fill the 4 by 4 picture row by row: colour 5 lands at x 1, y 1
    // as (85, 175, 229).
    CliWindowAgreement() {
        QImage palette(4, 4, QImage::Format_RGB32);
        for (int i = 0; i < 16; ++i)
            palette.setPixel(i % 4, i / 4, qRgb(17 * i, 255 - 16 * i, (i * 97) % 256)); // snapped on reading
        EXPECT_TRUE(palette.save(path(QStringLiteral("colours.bmp"))));
    }

    // An editor over a ROM, set up as the options say: --palette NAME, --palette-file FILE, --offset N.
    CarEditor editorFor(const QString& rom, const QStringList& options) {
        CarEditor editor;
        // Finds the option's place in the list; its value is the string after it. That string is
        // read unchecked, so an option given last without a value would index past the end.
        const qsizetype offset = options.indexOf(QStringLiteral("--offset"));
        if (offset >= 0) {
            EXPECT_TRUE(editor.changeOffset(options[offset + 1]).isDone());
        }
        EXPECT_TRUE(editor.openRom(rom).isDone());
        const qsizetype file = options.indexOf(QStringLiteral("--palette-file"));
        if (file >= 0) {
            EXPECT_TRUE(editor.openPalette(options[file + 1]).isDone());
        }
        // indexOf compares whole strings, so "--palette" does not find "--palette-file". If a case
        // gave both, the named palette would be applied last here.
        const qsizetype name = options.indexOf(QStringLiteral("--palette"));
        if (name >= 0) {
            const QStringList names = {QStringLiteral("black"),  QStringLiteral("blue"),
                                       QStringLiteral("red"),    QStringLiteral("green"),
                                       QStringLiteral("yellow"), QStringLiteral("import")};
            // The position in names is cast straight to PalettePreset, so the list must keep the
            // enum's order: "blue" becomes 1 and "import" 5. A name not in the list would give -1.
            editor.choosePalette(PalettePreset(names.indexOf(options[name + 1])));
        }
        return editor;
    }
};

// Each row is one command line and the editor calls that correspond to it. A sprite of 0 means the
// command takes no sprite number, which holds for export-block as well as for sheets.
TEST_F(CliWindowAgreement, ExportsAreTheSameFiles) {
    const struct {
        const char* command;
        int car;
        int sprite; // 0: the sheet
        QStringList options;
        const char* name;
    } cases[] = {
        {"export-sheet", 3, 0, {"--palette", "blue"}, "sheet.bmp"},
        {"export-sheet", 6, 0, {}, "sheet.png"},
        {"export-sheet", 7, 0, {"--offset", "$10000", "--palette-file", path("colours.bmp")}, "sheet.png"},
        {"export-sheet", 9, 0, {"--palette", "import"}, "sheet.bmp"},
        {"export-sprite", 2, 45, {"--palette", "green"}, "sprite.png"},
        {"export-sprite", 10, 1, {"--palette-file", path("colours.bmp")}, "sprite.bmp"},
        {"export-block", 4, 0, {"--offset", "12345"}, "block.bin"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.name);
        // Both names end in the same extension, because the extension chooses the picture format.
        const QString byEditor = path(QStringLiteral("editor-") + QLatin1String(c.name));
        const QString byCli = path(QStringLiteral("cli-") + QLatin1String(c.name));
        CarEditor editor = editorFor(rom_, c.options);
        // The program counts cars and sprites from 1 and the editor from 0: car 3 of the first row
        // is chooseCar(2).
        editor.chooseCar(c.car - 1);
        QStringList arguments = {QString::fromLatin1(c.command), rom_, QString::number(c.car)};
        if (c.sprite > 0) {
            editor.chooseSprite(c.sprite - 1);
            arguments << QString::number(c.sprite);
        }
        const QString command = QString::fromLatin1(c.command);
        // Any command other than the two named here falls through to exportBlock, so a row with a
        // new command needs its own branch.
        const Outcome outcome = command == QLatin1String("export-sheet")    ? editor.saveSpriteSheet(byEditor)
                                : command == QLatin1String("export-sprite") ? editor.saveSprite(byEditor)
                                                                            : editor.exportBlock(byEditor);
        ASSERT_TRUE(outcome.isDone()) << outcome.reason.toStdString();
        const CliRun result = run(c.options + arguments + QStringList{byCli});
        ASSERT_EQ(result.exitCode, 0) << result.describe();
        EXPECT_EQ(firstDifference(readFileBytes(byEditor), readFileBytes(byCli)), "");
    }
}

// export-animation, and export-all --animations beside each sheet, write the GIF Save Animation writes.
TEST_F(CliWindowAgreement, AnimationsAreTheSameFiles) {
    // editorFor ignores --scale, --delay and --transparent; the editor gets them through settings,
    // so the two columns of a row must be kept in step by hand. Where a row leaves an option out,
    // settings holds the program's default: the last row gives only a scale of 8 and so expects a
    // delay of 51.
    const struct {
        int car;
        QStringList options;
        CarEditor::AnimationSettings settings;
    } cases[] = {
        {2, {}, {4, 51, false}},
        {5, {"--palette", "green", "--scale", "1", "--delay", "120", "--transparent"}, {1, 120, true}},
        {10, {"--offset", "$10000", "--palette-file", path("colours.bmp"), "--scale", "8"}, {8, 51, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options.join(QLatin1Char(' ')).toStdString());
        const QString byEditor = path(QStringLiteral("editor.gif"));
        CarEditor editor = editorFor(rom_, c.options);
        editor.chooseCar(c.car - 1);
        const Outcome outcome = editor.saveAnimation(byEditor, c.settings);
        ASSERT_TRUE(outcome.isDone()) << outcome.reason.toStdString();
        const QString byCli = path(QStringLiteral("cli.gif"));
        const CliRun single = run(
            c.options + QStringList{QStringLiteral("export-animation"), rom_, QString::number(c.car), byCli});
        ASSERT_EQ(single.exitCode, 0) << single.describe();
        EXPECT_EQ(firstDifference(readFileBytes(byEditor), readFileBytes(byCli)), "");
        // The folder is the same in every round, so later rounds export over the GIFs of the
        // earlier ones.
        const QString folder = path(QStringLiteral("all"));
        const CliRun all = run(c.options + QStringList{QStringLiteral("export-all"), rom_, folder,
                                                       QStringLiteral("--animations")});
        ASSERT_EQ(all.exitCode, 0) << all.describe();
        EXPECT_EQ(firstDifference(readFileBytes(byEditor),
                                  readFileBytes(folder + QLatin1Char('/') + carSlotBaseName(c.car - 1) +
                                                QStringLiteral(".gif"))),
                  "");
        // One GIF for each of the ten cars. The count stays at ten in later rounds only because a
        // slot's file name does not depend on the options.
        EXPECT_EQ(QDir(folder).entryList({QStringLiteral("*.gif")}, QDir::Files).size(), 10);
    }
}

// Pictures whose colours only partly match: some pixels become colour 0, the same ones either way.
TEST_F(CliWindowAgreement, ImportsWriteTheSameRom) {
    // These three pictures are exported with one palette and imported below with another, which is
    // what leaves some of their colours unmatched.
    ASSERT_EQ(run({QStringLiteral("export-sheet"), rom_, QStringLiteral("1"),
                   path(QStringLiteral("blue.png")), QStringLiteral("--palette"), QStringLiteral("blue")})
                  .exitCode,
              0);
    ASSERT_EQ(run({QStringLiteral("export-sheet"), rom_, QStringLiteral("8"),
                   path(QStringLiteral("yellow.bmp")), QStringLiteral("--palette"), QStringLiteral("yellow")})
                  .exitCode,
              0);
    ASSERT_EQ(run({QStringLiteral("export-sprite"), rom_, QStringLiteral("2"), QStringLiteral("3"),
                   path(QStringLiteral("sprite.bmp")), QStringLiteral("--palette-file"),
                   path(QStringLiteral("colours.bmp"))})
                  .exitCode,
              0);
    const struct {
        const char* command;
        int car;
        int sprite; // 0: the sheet
        QStringList options;
        const char* picture;
    } cases[] = {
        {"import-sheet", 4, 0, {}, "blue.png"},
        {"import-sheet", 5, 0, {"--palette", "green", "--offset", "x2000"}, "yellow.bmp"},
        {"import-sheet", 2, 0, {"--palette-file", path("colours.bmp")}, "blue.png"},
        {"import-sprite", 9, 17, {"--palette", "black"}, "sprite.bmp"},
    };
    const QString editorRom = path(QStringLiteral("editor.bin"));
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.picture);
        // Both ROMs go back to the original before each case; otherwise an earlier import would
        // still be in them, and the last check could pass without this one writing anything.
        writeRom(original_);
        writeFileBytes(editorRom, original_);
        const QString picture = path(QString::fromLatin1(c.picture));
        CarEditor editor = editorFor(editorRom, c.options);
        editor.chooseCar(c.car - 1);
        QStringList arguments = {QString::fromLatin1(c.command), rom_, QString::number(c.car)};
        if (c.sprite > 0) {
            editor.chooseSprite(c.sprite - 1);
            arguments << QString::number(c.sprite);
        }
        // No save follows: opening a picture has to write the block into editor.bin itself, since
        // that file is read back below.
        const Outcome outcome = c.sprite > 0 ? editor.openSprite(picture) : editor.openSpriteSheet(picture);
        ASSERT_TRUE(outcome.isDone()) << outcome.reason.toStdString();
        // A case whose colours all matched would not test the replacement by colour 0, so it fails
        // here.
        EXPECT_GT(outcome.unmatchedPixels, 0);
        const CliRun result = run(c.options + arguments + QStringList{picture});
        ASSERT_EQ(result.exitCode, 0) << result.describe();
        // Unmatched colours leave the exit status at 0, but the program must report them in the
        // words built from the editor's own outcome.
        EXPECT_TRUE(result.err.contains(describeUnmatchedColours(outcome))) << result.describe();
        EXPECT_EQ(firstDifference(readFileBytes(editorRom), romBytes()), "");
        // Two ROMs that were both left untouched would also be equal, so this makes sure the
        // import changed something.
        EXPECT_NE(firstDifference(original_, romBytes()), "");
    }
}

} // namespace
