// The command line as such: usage errors, help and version, and what the program links against.
#include "CliFixture.h"
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Start of each error message on standard error; the usage tests require it at the very beginning
// of the text.
constexpr const char* prefix = "vortigan-cars-cli: ";

// Both help tests loop over these names, so a command gets its help checked by being added here.
const char* const commandNames[] = {
    "info",         "export-block", "import-block",  "export-sprite",  "export-sheet", "import-sprite",
    "import-sheet", "export-all",   "import-all",    "export-palette", "checksum",     "fix-checksum",
    "make-patch",   "apply-patch",  "find-palettes", "write-palette",  "watch"};

// Supplies real pictures for the command lines in the table below, so that a case naming them
// fails for the argument it is about and not for a missing picture.
class CliUsage : public CliFixture {
  protected:
    // EXPECT is used because the ASSERT macros return from the function, which a constructor does
    // not allow. The base class is already built at this point, so path() can be used.
    CliUsage() {
        QImage picture(48, 48, QImage::Format_RGB32);
        // A new QImage has undefined pixels until it is filled.
        picture.fill(qRgb(0xFF, 0x00, 0xFF));
        EXPECT_TRUE(picture.save(path(QStringLiteral("sprite.png"))));
        // A single row of 16 pixels, which the cases below pass as a palette file.
        EXPECT_TRUE(picture.copy(0, 0, 16, 1).save(path(QStringLiteral("colours.png"))));
    }

    // "@name" stands for the file name in the scratch folder.
    QStringList arguments(const std::vector<const char*>& texts) const {
        QStringList list;
        // An empty text is fine: its first character is the terminating zero, so it becomes an
        // empty argument, as the case with an empty --palette-file needs. "@game.bin" becomes a
        // full path, while "--palette" passes through unchanged.
        for (const char* text : texts)
            list << (text[0] == '@' ? path(QString::fromUtf8(text + 1)) : QString::fromUtf8(text));
        return list;
    }
};

// Each case is one faulty command line with a part of the message it must give. Ranges are tried
// just outside their ends, such as cars 0 and 11 where 1 to 10 exist, and the offset 0x100000000,
// one more than 32 bits can hold. Options are tried on commands that do not take them, before and
// after the command's name.
TEST_F(CliUsage, UsageErrorsExitWithTwoAndWriteNothing) {
    const struct {
        // A vector, because the number of arguments differs from case to case and is zero in the
        // first.
        std::vector<const char*> arguments;
        // Only looked for within the error text, so a case can leave out what varies, such as the
        // full paths of the scratch folder.
        const char* message;
    } cases[] = {
        {{}, "no command given"},
        {{"--palette", "red"}, "no command given"},
        {{"frobnicate", "@game.bin"}, "unknown command 'frobnicate'"},
        {{"help", "frobnicate"}, "unknown command 'frobnicate'"},
        {{"export-sheet", "@game.bin", "1"}, "export-sheet takes 3 arguments, not 2"},
        {{"info", "@game.bin", "@extra.bin"}, "info takes 1 argument, not 2"},
        {{"export-sheet", "@game.bin", "11", "@out.png"}, "unknown car '11'"},
        {{"export-sheet", "@game.bin", "0", "@out.png"}, "unknown car '0'"},
        {{"export-block", "@game.bin", "Kestran", "@out.bin"}, "unknown car 'Kestran'"},
        {{"import-block", "@game.bin", "car11", "@sprite.png"},
         "unknown car 'car11' (1-10, kestrane, vollux, grimbor, tarrask, oskarel, explosion, car7, car8, "
         "car9, "
         "car10)"},
        {{"import-sprite", "@sprite.png", "vollux", "13", "@game.bin"},
         "the ROM comes first: " /* then the two names */},
        {{"import-sheet", "@sheet.PNG", "1", "@game.md"}, "the ROM comes first: "},
        {{"export-sprite", "@game.bin", "1", "0", "@out.png"}, "unknown sprite '0'"},
        {{"export-sprite", "@game.bin", "1", "46", "@out.png"}, "unknown sprite '46'"},
        {{"import-sprite", "@game.bin", "1", "46", "@sprite.png"}, "unknown sprite '46'"},
        {{"--offset", "zz", "export-sheet", "@game.bin", "1", "@out.png"},
         "--offset: 'zz' is not a valid integer value (decimal, or hexadecimal after $, x or 0x)"},
        {{"export-sheet", "@game.bin", "1", "@out.png", "--palette-rom", "banana"},
         "--palette-rom: 'banana' is not a valid integer value (decimal, or hexadecimal after $, x or 0x)"},
        {{"write-palette", "@game.bin", "banana", "@colours.gpl"},
         "OFFSET: 'banana' is not a valid integer value (decimal, or hexadecimal after $, x or 0x)"},
        {{"find-palettes", "@game.bin", "--swatches", "@swatches.txt"},
         "swatches.txt: pictures are written as PNG (.png) or BMP (.bmp) only"},
        {{"--offset", "0x100000000", "export-block", "@game.bin", "1", "@out.bin"},
         "--offset: '0x100000000' is not a valid integer value"},
        {{"export-sheet", "@game.bin", "1", "@out.png", "--palette", "purple"}, "unknown palette 'purple'"},
        {{"export-sheet", "@game.bin", "1", "@out.png", "--palette", "red", "--palette-file", "@colours.png"},
         "give --palette or --palette-file, not both"},
        {{"export-sheet", "@game.bin", "1", "@out.png", "--palette-file", ""},
         "--palette-file needs a file name"},
        {{"checksum", "@game.bin", "--palette", "red"}, "--palette does not apply to checksum"},
        {{"export-block", "@game.bin", "1", "@out.bin", "--palette-file", "@colours.png"},
         "--palette-file does not apply to export-block"},
        {{"export-sheet", "@game.bin", "1", "@out.png", "--strict"},
         "--strict does not apply to export-sheet"},
        {{"export-sheet", "@game.bin", "1", "@out.png", "--format", "bmp"},
         "--format does not apply to export-sheet"},
        {{"--offset", "0", "export-palette", "@out.png"}, "--offset does not apply to export-palette"},
        {{"--offset", "0", "fix-checksum", "@game.bin"}, "--offset does not apply to fix-checksum"},
        {{"export-all", "@game.bin", "@sheets", "--format", "gif"}, "unknown format 'gif'"},
        {{"export-sheet", "@game.bin", "1", "@out.png", "--colour", "red"}, "Unknown option 'colour'"},
        {{"export-sheet", "@game.bin", "1", "@out.png", "--palette"}, "Missing value after '--palette'"},
        {{"make-patch", "@game.bin", "@game.bin", "@hack.txt"}, "a patch is named .ips or .bps"},
        {{"import-all", "@game.bin", "@sheets", "--exec", "true"}, "--exec does not apply to import-all"},
        {{"watch", "@game.bin", "@sheets", "--exec", " "}, "--exec needs a command"},
        {{"export-animation", "@game.bin", "1", "@turn.gif", "--scale", "9"},
         "--scale takes a whole number from 1 to 8, not '9'"},
        {{"export-animation", "@game.bin", "1", "@turn.gif", "--delay", "0"},
         "--delay takes a frame's time in milliseconds from 1 to 655350, not '0'"},
        {{"export-animation", "@game.bin", "1", "@turn.gif", "--animations"},
         "--animations does not apply to export-animation"},
        {{"export-sheet", "@game.bin", "1", "@out.png", "--transparent"},
         "--transparent does not apply to export-sheet"},
        {{"export-all", "@game.bin", "@sheets", "--delay", "40"},
         "--delay applies to export-all only with --animations"},
    };
    for (const auto& c : cases) {
        const QStringList list = arguments(c.arguments);
        SCOPED_TRACE(list.join(QLatin1Char(' ')).toStdString());
        // Exit code 2 sets a wrong command line apart from a command that was understood and then
        // failed, which gives 1.
        const CliRun result = runWritingNothing(list, 2);
        EXPECT_TRUE(result.err.startsWith(QLatin1String(prefix))) << result.describe();
        EXPECT_TRUE(result.err.contains(QLatin1String(c.message))) << result.describe();
        // Standard output is kept for results, so a script reading it gets nothing from a refused
        // command line.
        EXPECT_EQ(result.out, QString());
    }
}

// The three spellings must all succeed, with the help on standard output and nothing on standard
// error, since help that was asked for is a result and not an error.
TEST_F(CliUsage, ProgramHelpListsEveryCommand) {
    for (const char* option : {"--help", "-h", "help"}) {
        SCOPED_TRACE(option);
        const CliRun result = runWritingNothing({QString::fromLatin1(option)}, 0);
        EXPECT_TRUE(result.out.startsWith(QLatin1String("Usage: vortigan-cars-cli"))) << result.describe();
        EXPECT_TRUE(result.out.contains(QLatin1String("Example:\n  vortigan-cars-cli ")))
            << result.describe();
        // The line break and two spaces tie the name to the start of an entry. Without them
        // "checksum" would be found inside "fix-checksum" and a missing entry would go unnoticed.
        for (const char* name : commandNames)
            EXPECT_TRUE(result.out.contains(QStringLiteral("\n  %1 ").arg(QLatin1String(name)))) << name;
        EXPECT_EQ(result.err, QString());
    }
}

// Asks for help in three ways for each command. The third gives the ROM and then -h, which for
// make-patch is too few arguments, so the request for help must be handled before the arguments
// are counted.
TEST_F(CliUsage, EachCommandHasHelpWithAnExample) {
    for (const char* name : commandNames) {
        const QString command = QString::fromLatin1(name);
        // Help works without the command's arguments, and whatever options follow.
        for (const QStringList& list :
             {QStringList{command, QStringLiteral("--help")}, QStringList{QStringLiteral("help"), command},
              QStringList{command, rom_, QStringLiteral("-h")}}) {
            SCOPED_TRACE(list.join(QLatin1Char(' ')).toStdString());
            const CliRun result = runWritingNothing(list, 0);
            const QString usage = QStringLiteral("Usage: vortigan-cars-cli ");
            EXPECT_TRUE(result.out.startsWith(usage)) << result.describe();
            // Section 0 to 0 is the first line alone, so the command has to stand in the usage
            // line itself and not just further down. The spaces on both sides keep "checksum" from
            // matching "fix-checksum".
            EXPECT_TRUE(
                result.out.section(QLatin1Char('\n'), 0, 0).contains(QStringLiteral(" %1 ").arg(command)))
                << result.describe();
            // The example must use the command being explained, directly after the program's name.
            EXPECT_TRUE(result.out.contains(QStringLiteral("Example:\n  vortigan-cars-cli %1 ").arg(command)))
                << result.describe();
            EXPECT_EQ(result.err, QString());
        }
    }
}

TEST_F(CliUsage, VersionIsPrinted) {
    const CliRun result = runWritingNothing({QStringLiteral("--version")}, 0);
    // The version macro has to be a string literal, as it is joined with its neighbours at compile
    // time. The comparison covers the whole output, so no further line may follow.
    EXPECT_EQ(result.out, QStringLiteral("vortigan-cars-cli " VORTIGAN_VERSION "\n"));
    EXPECT_EQ(result.err, QString());
}

// The command line must run where there is no display at all: it may not even load the widgets library.
TEST(CliLinking, ProgramDoesNotLinkQtWidgets) {
    // ldd also lists libraries that are needed only by other libraries, so an indirect dependency
    // on the widgets is found too.
    const QString ldd = QStandardPaths::findExecutable(QStringLiteral("ldd"));
    if (ldd.isEmpty())
        GTEST_SKIP() << "ldd is not installed";
    QProcess process;
    process.start(ldd, {QStringLiteral(CLI_PROGRAM)});
    // With -1 the wait has no time limit; it returns false if ldd could not be started.
    ASSERT_TRUE(process.waitForFinished(-1));
    const QString libraries = QString::fromUtf8(process.readAllStandardOutput());
    // If ldd failed, its list could be empty and the check for the absent library would pass
    // without having tested anything.
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    // Finding the core library proves that the list is a real one for a Qt program, which gives
    // the absence checked next its meaning.
    EXPECT_TRUE(libraries.contains(QLatin1String("libQt6Core"))) << libraries.toStdString();
    EXPECT_FALSE(libraries.contains(QLatin1String("libQt6Widgets"))) << libraries.toStdString();
}

} // namespace
