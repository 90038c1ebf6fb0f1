// The history commands as a user runs them: history lists what the ROM's changes were, undo, redo and
// revert bring earlier states back as changes of their own, and --no-history leaves no history behind.
#include "CliFixture.h"
#include <QFile>
#include <gtest/gtest.h>

namespace {

// Runs the command-line program against a ROM and compares the ROM's bytes with copies taken after
// each change, so a history command is judged by the state it restores as well as by what it
// prints. The fixture adds the path of the history kept beside the ROM and two helpers: one makes
// a change to record, the other runs a command and checks its exit code and error lines. Order
// matters within a test, since change numbers count up from the first import.
class CliHistory : public CliFixture {
  protected:
    QString history() const { return rom_ + QStringLiteral(".history"); }
    // The seed sets both the bytes and the file's name, so seed 11 gives block11.bin, the name the
    // listing is later searched for. The ASSERT ends only this helper: after a failed import the
    // calling test still runs on.
    void importBlock(const QString& car, std::uint32_t seed, const QStringList& options = {}) {
        const QString block = path(QStringLiteral("block%1.bin").arg(seed));
        writeFileBytes(block, patternBytes(vortigan::carBlockSize, seed));
        const CliRun result = run(QStringList{QStringLiteral("import-block"), rom_, car, block} + options);
        ASSERT_EQ(result.exitCode, 0) << result.describe();
    }
    // Uses EXPECT throughout because gtest's fatal assertions need a function that returns void,
    // and this one hands the result back.
    CliRun expectRun(const QStringList& arguments, int exitCode) {
        CliRun result = run(arguments);
        EXPECT_EQ(result.exitCode, exitCode) << result.describe();
        EXPECT_EQ(result.unprefixedErrorLines(), QStringList()) << result.describe();
        return result;
    }
};

TEST_F(CliHistory, ChangesAreListedAndUndoRedoRevertBringBackEachState) {
    importBlock(QStringLiteral("1"), 11);
    const QByteArray afterFirst = romBytes();
    importBlock(QStringLiteral("vollux"), 12);
    const QByteArray afterSecond = romBytes();
    expectRun({QStringLiteral("fix-checksum"), rom_}, 0);
    const QByteArray afterThird = romBytes();

    // Skipping empty parts drops the piece after the last newline, so the number of lines equals
    // the number of changes; the oldest comes first.
    CliRun listed = expectRun({QStringLiteral("history"), rom_}, 0);
    QStringList lines = listed.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << listed.describe();
    EXPECT_TRUE(lines[0].startsWith(QLatin1String("1  "))) << lines[0].toStdString();
    EXPECT_TRUE(
        lines[0].contains(QLatin1String("Import block block11.bin into car 1 (Kestrane)  51840 bytes")))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[2].contains(QLatin1String("Fix checksum"))) << lines[2].toStdString();

    // The first undo takes back change 3. The second, with a count of 2, takes back changes 2 and
    // 1 together, and the redo then restores only change 1.
    expectRun({QStringLiteral("undo"), rom_}, 0);
    EXPECT_EQ(romBytes(), afterSecond);
    expectRun({QStringLiteral("undo"), rom_, QStringLiteral("2")}, 0);
    EXPECT_EQ(romBytes(), original_);
    expectRun({QStringLiteral("redo"), rom_}, 0);
    EXPECT_EQ(romBytes(), afterFirst);
    // Six entries: three changes, two undos and one redo. An undo of two changes is recorded as
    // one entry, and change 2 is still marked undone because the redo reached only change 1.
    listed = expectRun({QStringLiteral("history"), rom_}, 0);
    lines = listed.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 6) << listed.describe();
    EXPECT_TRUE(lines[1].endsWith(QLatin1String("(undone)"))) << lines[1].toStdString();
    EXPECT_TRUE(lines[5].contains(QLatin1String("Redo of change 1"))) << lines[5].toStdString();

    // The number names the state just after that change, even one undone since; 0 is the state
    // before the first change.
    expectRun({QStringLiteral("revert"), rom_, QStringLiteral("--to"), QStringLiteral("3")}, 0);
    EXPECT_EQ(romBytes(), afterThird);
    expectRun({QStringLiteral("revert"), rom_, QStringLiteral("--to"), QStringLiteral("0")}, 0);
    EXPECT_EQ(romBytes(), original_);
    // Changes were undone earlier, yet after the reverts none is left to redo.
    const CliRun noRedo = expectRun({QStringLiteral("redo"), rom_}, 1);
    EXPECT_TRUE(noRedo.err.contains(QLatin1String("nothing to redo"))) << noRedo.describe();
}

TEST_F(CliHistory, NoHistoryChangesTheRomWithoutAHistoryFile) {
    importBlock(QStringLiteral("1"), 11, {QStringLiteral("--no-history")});
    EXPECT_NE(romBytes(), original_);
    EXPECT_FALSE(fileExists(history()));
    // Listing an absent history succeeds, while undo fails because it has nothing to take back.
    const CliRun listed = runWritingNothing({QStringLiteral("history"), rom_}, 0);
    EXPECT_EQ(listed.out, QStringLiteral("no recorded changes\n"));
    runWritingNothing({QStringLiteral("undo"), rom_}, 1);
}

TEST_F(CliHistory, DamagedHistoryIsRefusedAndNothingIsWritten) {
    importBlock(QStringLiteral("1"), 11);
    QByteArray damaged = readFileBytes(history());
    // Flipping one bit guarantees a different byte and keeps the file's length.
    damaged[30] = char(damaged[30] ^ 0x01);
    writeFileBytes(history(), damaged);
    const QString block = path(QStringLiteral("block12.bin"));
    writeFileBytes(block, patternBytes(vortigan::carBlockSize, 12));
    for (const QStringList& arguments :
         {QStringList{QStringLiteral("import-block"), rom_, QStringLiteral("2"), block},
          QStringList{QStringLiteral("undo"), rom_}, QStringList{QStringLiteral("history"), rom_}}) {
        const CliRun result = runWritingNothing(arguments, 1);
        EXPECT_TRUE(result.err.contains(QLatin1String("is damaged"))) << result.describe();
    }
}

// Exit code 2 marks a usage error, where a command that fails in its work gives 1. The last case
// names the ROM as its own input, refused elsewhere with 1, so the bad limit must be caught first.
TEST_F(CliHistory, WrongArgumentsAreUsageErrors) {
    const struct {
        QStringList arguments;
        const char* says;
    } cases[] = {
        {{QStringLiteral("undo"), rom_, QStringLiteral("none")}, "not a number of changes"},
        {{QStringLiteral("undo"), rom_, QStringLiteral("1"), QStringLiteral("2")}, "takes 1 to 2 arguments"},
        {{QStringLiteral("revert"), rom_}, "needs --to"},
        {{QStringLiteral("revert"), rom_, QStringLiteral("--to"), QStringLiteral("-1")},
         "not a change number"},
        {{QStringLiteral("undo"), rom_, QStringLiteral("--to"), QStringLiteral("1")}, "--to does not apply"},
        {{QStringLiteral("undo"), rom_, QStringLiteral("--no-history")}, "--no-history does not apply"},
        {{QStringLiteral("import-block"), rom_, QStringLiteral("1"), rom_, QStringLiteral("--history-limit"),
          QStringLiteral("0")},
         "not a size in MiB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        const CliRun result = runWritingNothing(c.arguments, 2);
        EXPECT_TRUE(result.err.contains(QLatin1String(c.says))) << result.describe();
    }
}

} // namespace
