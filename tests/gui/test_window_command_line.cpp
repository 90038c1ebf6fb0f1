// The window's command line: what main() makes of its arguments, before and after QApplication takes Qt's
// own options, and the ROM it names, opened as Browse opens the file chosen in its dialog.
#include "WindowFixture.h"
#include "gui/WindowCommandLine.h"
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>

using namespace vortigan;

namespace {

using Action = WindowArguments::Action;

WindowArguments parse(const QStringList& arguments, QtOptions qtOptions) {
    return parseWindowArguments(QStringList{"vortigan-cars"} + arguments, qtOptions);
}

} // namespace

// --help and --version are answered while Qt's options are still there (no display needed yet), whatever
// else is on the line; the rest waits for the arguments QApplication leaves.
TEST(WindowArgumentsBeforeQt, AnswerHelpAndVersionAndLeaveTheRest) {
    struct Row {
        QStringList arguments;
        Action action;
    };
    const Row rows[] = {
        {{"--version"}, Action::PrintVersion},
        {{"-v"}, Action::PrintVersion},
        {{"-style", "fusion", "--help"}, Action::PrintHelp},
        {{"-h"}, Action::PrintHelp},
        {{"game.bin", "--help"}, Action::PrintHelp},
        {{"-platform", "offscreen", "game.bin"}, Action::OpenWindow},
        {{"--no-such-option", "a.bin", "b.bin"}, Action::OpenWindow},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.arguments.join(' ').toStdString());
        const WindowArguments parsed = parse(row.arguments, QtOptions::StillPresent);
        EXPECT_EQ(parsed.action, row.action);
        EXPECT_TRUE(parsed.romPath.isEmpty());
    }
    EXPECT_EQ(parse({"--version"}, QtOptions::StillPresent).text, "vortigan-cars " VORTIGAN_VERSION "\n");
    const QString help = parse({"--help"}, QtOptions::StillPresent).text;
    EXPECT_TRUE(help.startsWith("Usage: vortigan-cars [OPTIONS] [ROM]\n")) << help.toStdString();
    EXPECT_TRUE(help.contains("--version"));
}

// Once Qt's options are gone: the ROM, made absolute as a file dialog gives it, or a usage error.
TEST(WindowArgumentsAfterQt, TakeOneRomOrRefuse) {
    const QString here = QDir::currentPath();
    struct Row {
        QStringList arguments;
        Action action;
        QString romPath;
        QString error;
    };
    const Row rows[] = {
        {{}, Action::OpenWindow, "", ""},
        {{"game.bin"}, Action::OpenWindow, here + "/game.bin", ""},
        // Absolute on this system: on Windows the current drive comes first.
        {{"/roms/../games/game.bin"},
         Action::OpenWindow,
         QFileInfo("/games/game.bin").absoluteFilePath(),
         ""},
        {{"--", "-odd.bin"}, Action::OpenWindow, here + "/-odd.bin", ""},
        {{"--version"}, Action::PrintVersion, "", ""},
        {{"-style"}, Action::UsageError, "", "vortigan-cars: Unknown option 'style'.\n"},
        {{"a.bin", "b.bin"}, Action::UsageError, "", "vortigan-cars: one ROM at a time, not 2\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.arguments.join(' ').toStdString());
        const WindowArguments parsed = parse(row.arguments, QtOptions::Removed);
        EXPECT_EQ(parsed.action, row.action);
        EXPECT_EQ(parsed.romPath, row.romPath);
        if (row.action == Action::UsageError) {
            EXPECT_EQ(parsed.text, row.error + "Try 'vortigan-cars --help' for more information.\n");
        }
    }
}

class WindowCommandLine : public WindowFixture {
  protected:
    // What the window and its editor show, and what was said, after opening path.
    struct Seen {
        bool hasRom;
        QString romPath;
        QString shownPath;
        QImage preview;
        QStringList said;
        bool operator==(const Seen& other) const {
            return hasRom == other.hasRom && romPath == other.romPath && shownPath == other.shownPath &&
                   preview == other.preview && said == other.said;
        }
    };
    // The fixture's seam answers for every window.
    Seen seen(const CarEditor& anEditor, const MainWindow& aWindow) const {
        return {anEditor.hasRom(), anEditor.romPath(), aWindow.findChild<QLineEdit*>("romPathEdit")->text(),
                aWindow.findChild<QWidget*>("spritePreview")->grab().toImage(), seam.said()};
    }
};

// The ROM named on the command line gets just what Browse gives the same file chosen in its dialog: an
// existing ROM, a file that does not exist (taken; its blocks read as failed), a folder (refused).
TEST_F(WindowCommandLine, OpensTheRomAsBrowseDoes) {
    writeFileBytes(folder.path("game.bin"),
                   patternBytes(carBlockOffset(defaultFirstCarOffset, carSlotCount), 7));
    QDir(folder.path(".")).mkdir("folder");
    for (const auto& [name, taken] :
         {std::pair{"game.bin", true}, {"missing.bin", true}, {"folder", false}}) {
        SCOPED_TRACE(name);
        const QString path = folder.path(name);
        CarEditor browsingEditor;
        MainWindow browsing(browsingEditor);
        seam.shown.clear();
        seam.chooseFileNext(path);
        browsing.findChild<QPushButton*>("openRomButton")->click();
        const Seen byBrowse = seen(browsingEditor, browsing);
        EXPECT_EQ(byBrowse.hasRom, taken);

        CarEditor startingEditor;
        MainWindow starting(startingEditor);
        seam.shown.clear();
        starting.openRomFromCommandLine(path);
        EXPECT_EQ(seen(startingEditor, starting), byBrowse);
    }
}

// Another ROM than the one chosen with Browse, after an import into that one: the undo copy goes with it.
TEST_F(WindowCommandLine, ShowsTheRomAndForgetsTheUndoCopy) {
    openRom();
    writeFileBytes(folder.path("in.bin"), patternBytes(carBlockSize, 9));
    seam.chooseFileNext(folder.path("in.bin"));
    click("importButton");
    const QByteArray imported = readFileBytes(rom);
    const QString first = rom;
    rom = folder.path("second.bin");
    writeFileBytes(rom, patternBytes(imported.size(), 8));
    seam.shown.clear();

    window->openRomFromCommandLine(rom);
    EXPECT_EQ(editor.romPath(), rom);
    EXPECT_EQ(control<QLineEdit>("romPathEdit")->text(), rom);
    EXPECT_EQ(shownPreview(), expectedPreview(0, 0));
    EXPECT_FALSE(editor.undoCopy().has_value());
    click("undoButton"); // nothing to undo: says nothing, writes nothing
    EXPECT_EQ(readFileBytes(first), imported);
    EXPECT_EQ(readFileBytes(rom), patternBytes(imported.size(), 8));
    EXPECT_TRUE(seam.said().isEmpty());

    // Browse proposes it next, as after choosing it there.
    seam.cancelFileNext();
    click("openRomButton");
    EXPECT_EQ(seam.fileDialogs().back().proposedName, rom);
}
