// The window's program as a process: what it says before it can show a window (no display, its command
// line) and what --check reports about the ROM it was given.
#include "cli/CliRun.h"
#include "support/TestFiles.h"
#include <QDir>
#include <gtest/gtest.h>

namespace {

const QString noDisplay =
    QStringLiteral("vortigan-cars: there is no display to open the window on (neither DISPLAY nor "
                   "WAYLAND_DISPLAY is set).\n"
                   "The window needs a desktop session. Without one, the command line does the same work: "
                   "vortigan-cars-cli --help\n");

// Help, version and usage errors are answered without a display; anything that would open the window says
// that there is none and what to use instead, never Qt's abort. Qt's own options are no usage error.
TEST(WindowProgram, WithoutADisplaySaysSoAndStillAnswersItsCommandLine) {
#ifdef _WIN32
    SKIP_ON_WINDOWS("the desktop is always there");
#else
    const struct {
        QStringList arguments;
        int exitCode;
        const char* out; // the start of standard output
        QString err;
    } rows[] = {
        {{}, 1, "", noDisplay},
        {{"game.bin"}, 1, "", noDisplay},
        {{"-style", "fusion", "-reverse", "--check", "game.bin"}, 1, "", noDisplay},
        {{"--help"}, 0, "Usage: vortigan-cars [OPTIONS] [ROM]\n", ""},
        {{"--version"}, 0, "vortigan-cars ", ""},
        {{"--bogus"},
         2,
         "",
         "vortigan-cars: Unknown option 'bogus'.\nTry 'vortigan-cars --help' for more information.\n"},
        {{"a.bin", "b.bin"},
         2,
         "",
         "vortigan-cars: one ROM at a time, not 2\nTry 'vortigan-cars --help' for more information.\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.arguments.join(' ').toStdString());
        const CliRun run = runProgram(QStringLiteral(WINDOW_PROGRAM), row.arguments);
        EXPECT_EQ(run.exitCode, row.exitCode) << run.describe();
        EXPECT_EQ(run.out.left(int(qstrlen(row.out))), QLatin1String(row.out)) << run.describe();
        EXPECT_EQ(run.err, row.err) << run.describe();
    }
#endif
}

// --check shows that the window can start: with a ROM that cannot be opened, or is no ROM at all, it says
// what is wrong and fails, so that a script does not take a typo for a working start.
TEST(WindowProgram, CheckFailsOnAMissingOrWrongRom) {
    TestFolder folder;
    const QString rom = folder.path(QStringLiteral("game.bin"));
    QByteArray bytes = patternBytes(1250176, 7);
    bytes.replace(0x100, 16, "SEGA MEGA DRIVE ");
    writeFileBytes(rom, bytes);
    const QString text = folder.path(QStringLiteral("notes.txt"));
    writeFileBytes(text, QByteArray("a text file"));
    const QString missing = folder.path(QStringLiteral("gmae.bin"));
    const struct {
        QString rom;
        int exitCode;
        QString err;
    } rows[] = {
        {rom, 0, ""},
        {missing, 1, QStringLiteral("vortigan-cars: %1: no such file\n").arg(missing)},
        {text, 1,
         QStringLiteral("vortigan-cars: %1 does not look like a Mega Drive ROM (no \"SEGA\" in its header at "
                        "0x100)\n")
             .arg(text)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.rom.toStdString());
        const CliRun run = runProgram(QStringLiteral(WINDOW_PROGRAM), {QStringLiteral("--check"), row.rom},
                                      {}, {{QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen")}});
        EXPECT_EQ(run.exitCode, row.exitCode) << run.describe();
        EXPECT_TRUE(run.out.startsWith(QLatin1String("vortigan-cars: the window opened and drew itself")))
            << run.describe();
        // Qt may add its own lines about fonts on a bare system: only the program's are compared.
        QStringList own;
        for (const QString& line : run.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            if (line.startsWith(QLatin1String("vortigan-cars: ")))
                own << line + QLatin1Char('\n');
        EXPECT_EQ(own.join(QString()), row.err) << run.describe();
    }
}

} // namespace
