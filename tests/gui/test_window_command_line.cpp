// The window's command line: what main() makes of its arguments, before and after QApplication takes Qt's
// own options, and the ROM it names, opened as Browse opens the file chosen in its dialog.
#include "WindowFixture.h"
#include "gui/WindowCommandLine.h"
#include "support/ManualPage.h"
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <algorithm>

using namespace vortigan;

namespace {

using Action = WindowArguments::Action;

// bytes with the console's name where a cartridge's header has it, as a ROM named on the command line needs
// to pass without a word.
QByteArray withConsoleName(QByteArray bytes) {
    return bytes.replace(0x100, 16, "SEGA MEGA DRIVE ");
}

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

// The manual page lists the options --help lists, as it writes them.
TEST(WindowManual, ListsTheOptionsAsTheHelpDoes) {
    const ManualPage page(QStringLiteral(MANUAL_DIR "/vortigan-cars.1"));
    const QString help = parse({"--help"}, QtOptions::StillPresent).text;
    QStringList entries = helpEntries(help, QStringLiteral("Options:"));
    entries.prepend(helpEntries(help, QString()).value(0)); // the ROM, in the list before the options
    EXPECT_EQ(entries.first(), QStringLiteral("ROM")) << help.toStdString();
    QStringList heads = page.itemHeads(QStringLiteral("OPTIONS"));
    std::sort(heads.begin(), heads.end());
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(heads, entries);
}

// Where no QApplication can be made, Qt's own options are taken out as it would take them, values and all.
TEST(WindowArgumentsWithoutQt, LeaveOutQtsOptions) {
    struct Row {
        QStringList arguments;
        QStringList left;
        bool platformChosen;
    };
    const Row rows[] = {
        {{"-platform", "offscreen", "game.bin"}, {"game.bin"}, true},
        {{"--platform", "xcb"}, {}, true},
        {{"-style", "fusion", "-reverse", "--bogus", "-stylesheet=a.qss"}, {"--bogus"}, false},
        {{"--check", "-qwindowtitle", "Cars", "a.bin"}, {"--check", "a.bin"}, false},
        {{"--", "-reverse"}, {"--", "-reverse"}, false},
        {{"-style"}, {"-style"}, false}, // no value: left for the parser to refuse
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.arguments.join(' ').toStdString());
        bool platformChosen = !row.platformChosen;
        EXPECT_EQ(withoutQtOptions(QStringList{"vortigan-cars"} + row.arguments, &platformChosen),
                  QStringList{"vortigan-cars"} + row.left);
        EXPECT_EQ(platformChosen, row.platformChosen);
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

// A ROM named on the command line gets just what Browse gives the same file chosen in its dialog.
TEST_F(WindowCommandLine, OpensTheRomAsBrowseDoes) {
    const QString path = folder.path("game.bin");
    writeFileBytes(path,
                   withConsoleName(patternBytes(carBlockOffset(defaultFirstCarOffset, carSlotCount), 7)));
    CarEditor browsingEditor;
    MainWindow browsing(browsingEditor);
    seam.chooseFileNext(path);
    browsing.findChild<QPushButton*>("openRomButton")->click();
    const Seen byBrowse = seen(browsingEditor, browsing);
    EXPECT_TRUE(byBrowse.hasRom);

    CarEditor startingEditor;
    MainWindow starting(startingEditor);
    seam.shown.clear();
    EXPECT_EQ(starting.openRomFromCommandLine(path), QString());
    EXPECT_EQ(seen(startingEditor, starting), byBrowse);
}

// No dialog has checked a name typed on the command line: a typo, a folder or a file of another kind is said
// in a message over the window. Only a file is opened, even one that does not look like a ROM; --check gets
// the same words without the message box.
TEST_F(WindowCommandLine, SaysWhatIsWrongWithTheRomNamed) {
    QDir(folder.path(".")).mkdir("folder");
    writeFileBytes(folder.path("photo.jpg"), QByteArray("\xff\xd8\xff\xe0 not a ROM"));
    const struct {
        const char* name;
        bool opened;
        QString problem;
        QString shown;
    } rows[] = {
        {"gmae.bin", false, "%1: no such file", "%1: no such file.\nChoose a ROM with Browse."},
        {"folder", false, "%1 is not a regular file", "%1 is not a regular file.\nChoose a ROM with Browse."},
        {"photo.jpg", true, "%1 does not look like a Mega Drive ROM (no \"SEGA\" in its header at 0x100)",
         "%1 does not look like a Mega Drive ROM (no \"SEGA\" in its header at 0x100);\nit is open all the "
         "same."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = folder.path(row.name);
        CarEditor startingEditor;
        MainWindow starting(startingEditor);
        seam.shown.clear();
        EXPECT_EQ(starting.openRomFromCommandLine(path), row.problem.arg(path));
        EXPECT_EQ(seam.said(), QStringList{row.shown.arg(path)});
        EXPECT_EQ(startingEditor.hasRom(), row.opened);
        EXPECT_EQ(starting.findChild<QLineEdit*>("romPathEdit")->text(),
                  row.opened ? QDir::toNativeSeparators(path) : QString());

        CarEditor checkingEditor;
        MainWindow checking(checkingEditor);
        seam.shown.clear();
        EXPECT_EQ(checking.openRomFromCommandLine(path, MainWindow::RomProblems::ReturnThem),
                  row.problem.arg(path));
        EXPECT_TRUE(seam.shown.empty());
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
    writeFileBytes(rom, withConsoleName(patternBytes(imported.size(), 8)));
    seam.shown.clear();

    window->openRomFromCommandLine(rom);
    EXPECT_EQ(editor.romPath(), rom);
    EXPECT_EQ(control<QLineEdit>("romPathEdit")->text(), rom);
    EXPECT_EQ(shownPreview(), expectedPreview(0, 0));
    EXPECT_FALSE(editor.undoCopy().has_value());
    click("undoButton"); // nothing to undo: says nothing, writes nothing
    EXPECT_EQ(readFileBytes(first), imported);
    EXPECT_EQ(readFileBytes(rom), withConsoleName(patternBytes(imported.size(), 8)));
    EXPECT_TRUE(seam.said().isEmpty());

    // Browse proposes it next, as after choosing it there.
    seam.cancelFileNext();
    click("openRomButton");
    EXPECT_EQ(seam.fileDialogs().back().proposedName, rom);
}
