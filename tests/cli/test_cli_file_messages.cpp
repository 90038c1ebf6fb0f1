// Messages about the files a command names that say what the user can act on: a folder or drive that is not
// there, a path beyond the old limit of Windows, and on Windows the names it keeps for devices.
#include "CliFixture.h"
#include <QDir>
#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#endif

namespace {

using CliFileMessages = CliFixture;

TEST_F(CliFileMessages, MissingFolderIsNamed) {
    const QString out = path(QStringLiteral("missing/deeper/out.bin"));
    const CliRun result =
        runWritingNothing({QStringLiteral("export-block"), rom_, QStringLiteral("1"), out}, 1);
    EXPECT_TRUE(result.err.contains(
        QStringLiteral("Cannot write %1: the folder %2 does not exist; create it, or "
                       "choose another folder\n")
            .arg(QDir::toNativeSeparators(out), QDir::toNativeSeparators(path(QStringLiteral("missing"))))))
        << result.describe();
    EXPECT_EQ(result.unprefixedErrorLines(), QStringList()) << result.describe();
}

// A path longer than the 259 characters Windows once allowed works as any other, whatever the system's
// long-path setting: the ROM changed, its history kept and undone, a folder of sheets written and read back.
// A name in it longer than file systems take is refused with that reason.
TEST_F(CliFileMessages, PathsBeyondTheOldLimitWork) {
    QString deep = folderPath();
    while (deep.size() < 300)
        deep +=
            QDir::separator() + QStringLiteral("a folder with a name of some length, %1").arg(deep.size());
    ASSERT_TRUE(QDir().mkpath(deep));
    const QString rom = deep + QDir::separator() + QStringLiteral("game.bin");
    const QString block = deep + QDir::separator() + QStringLiteral("block.bin");
    const QString sheets = deep + QDir::separator() + QStringLiteral("sheets");
    writeFileBytes(rom, original_);
    writeFileBytes(block, distinctColourBlock(5));
    const auto expectRun = [&](const QStringList& arguments) {
        const CliRun result = run(arguments);
        EXPECT_EQ(result.exitCode, 0) << result.describe();
    };
    expectRun({QStringLiteral("import-block"), rom, QStringLiteral("3"), block});
    EXPECT_EQ(readFileBytes(rom), withBlock(original_, 3, distinctColourBlock(5)));
    expectRun({QStringLiteral("export-all"), rom, sheets});
    writeFileBytes(rom, original_); // as another program would put it back: an outside change
    expectRun({QStringLiteral("import-all"), rom, sheets});
    EXPECT_EQ(readFileBytes(rom), withBlock(original_, 3, distinctColourBlock(5)));
    expectRun({QStringLiteral("undo"), rom});
    EXPECT_EQ(readFileBytes(rom), original_);
    EXPECT_TRUE(fileExists(rom + QStringLiteral(".history")));

    const QString longName = deep + QDir::separator() + QString(300, u'n') + QStringLiteral(".bin");
    const CliRun refused = run({QStringLiteral("export-block"), rom, QStringLiteral("1"), longName});
    EXPECT_EQ(refused.exitCode, 1) << refused.describe();
    EXPECT_TRUE(refused.err.contains(QLatin1String("too long"), Qt::CaseInsensitive)) << refused.describe();
}

#ifdef _WIN32
// Paths the program builds (the sheets of a folder) and paths typed with '/' alike are shown with '\\'.
TEST_F(CliFileMessages, PathsAreShownWithTheSystemsSeparators) {
    const QString sheets = path(QStringLiteral("my sheets"));
    ASSERT_EQ(run({QStringLiteral("export-all"), rom_, sheets}).exitCode, 0);
    const CliRun imported = run({QStringLiteral("import-all"), rom_, sheets});
    EXPECT_EQ(imported.exitCode, 0) << imported.describe();
    EXPECT_TRUE(imported.err.contains(
        QStringLiteral("wrote %1 into slot 2").arg(QDir::toNativeSeparators(sheets + "/02-vollux.png"))))
        << imported.describe();
    EXPECT_FALSE(imported.err.contains(u'/')) << imported.describe();
    const CliRun info = run({QStringLiteral("info"), rom_});
    EXPECT_TRUE(info.out.startsWith(QStringLiteral("ROM: %1\n").arg(QDir::toNativeSeparators(rom_))))
        << info.describe();
}

TEST_F(CliFileMessages, MissingDriveIsNamed) {
    const DWORD drives = GetLogicalDrives();
    int letter = 'Z';
    while (letter > 'D' && (drives & (1u << (letter - 'A'))))
        --letter;
    ASSERT_GT(letter, 'D') << "every drive letter is in use";
    const QString out = QStringLiteral("%1:\\hack\\out.gpl").arg(QChar(letter));
    const CliRun result = runWritingNothing({QStringLiteral("export-palette"), out}, 1);
    EXPECT_TRUE(result.err.contains(QStringLiteral("there is no drive %1:").arg(QChar(letter))))
        << result.describe();
    EXPECT_FALSE(result.err.contains(QLatin1String("temporary"))) << result.describe();
}

// CON, NUL and the others name devices in every folder and with any extension: reading or writing one is
// refused with that reason, not as a file that is missing or a handle that is invalid.
TEST_F(CliFileMessages, DeviceNamesAreSaidToBeDevices) {
    const QString block = path(QStringLiteral("block.bin"));
    writeFileBytes(block, patternBytes(vortigan::carBlockSize, 2));
    const QStringList cases[] = {
        {QStringLiteral("info"), QStringLiteral("CON")},
        {QStringLiteral("info"), QStringLiteral("nul")},
        {QStringLiteral("info"), path(QStringLiteral("aux.bin"))},
        {QStringLiteral("checksum"), path(QStringLiteral("COM1.rom"))},
        {QStringLiteral("export-block"), rom_, QStringLiteral("1"), path(QStringLiteral("con.png"))},
        {QStringLiteral("export-block"), rom_, QStringLiteral("1"), path(QStringLiteral("Lpt9 .bin"))},
        {QStringLiteral("import-block"), rom_, QStringLiteral("1"), QStringLiteral("C:\\PRN.bin")},
    };
    for (const QStringList& arguments : cases) {
        SCOPED_TRACE(arguments.join(QLatin1Char(' ')).toStdString());
        const CliRun result = runWritingNothing(arguments, 1);
        EXPECT_TRUE(result.err.contains(QStringLiteral("%1 names a device, not a regular file: Windows keeps "
                                                       "the names CON, PRN, AUX, NUL")
                                            .arg(arguments.last())))
            << result.describe();
        EXPECT_EQ(result.unprefixedErrorLines(), QStringList()) << result.describe();
    }
}
#endif

} // namespace
