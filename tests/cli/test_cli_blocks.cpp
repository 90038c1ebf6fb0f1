// Raw car blocks in and out, where the cars lie (--offset, car names), the info command, and inputs that are
// not there.
#include "CliFixture.h"
#include "core/files/RomFile.h"
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#endif

namespace {

using CliBlocks = CliFixture;

// Checks that each way of writing a car and an offset leads to the same bytes. Cars come as
// numbers or as names in any letter case; offsets come in decimal or as hex after $, x, 0X or 0x,
// in an argument of their own or after an equals sign. Car oskarel is slot 5, so with --offset
// 4096 its block starts at 4096 + 4 * 51840 = 211456.
TEST_F(CliBlocks, ExportBlockFindsTheCarByNumberOrNameAtTheOffsetGiven) {
    const struct {
        QStringList offset;
        const char* car;
        int slot;
        // The expected default is written as a number, so a change of the program's default
        // position fails here.
        std::int64_t firstCar;
    } cases[] = {
        {{}, "1", 1, 783616},
        {{}, "kestrane", 1, 783616},
        {{}, "VOLLUX", 2, 783616},
        {{}, "Explosion", 6, 783616},
        {{}, "10", 10, 783616},
        {{"--offset", "4096"}, "oskarel", 5, 4096},
        {{"--offset", "$1000"}, "2", 2, 4096},
        {{"--offset", "x1000"}, "2", 2, 4096},
        {{"--offset", "0X1000"}, "grimbor", 3, 4096},
        {{"--offset=0xbf500"}, "tarrask", 4, 783616},
        {{"--offset", "-7"}, "3", 3, 0}, // a negative position means the start of the ROM, with a warning
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset.join(QLatin1Char(' ')).toStdString() + " car " + c.car);
        const QString out = path(QStringLiteral("block.bin"));
        // Without this, a run that wrote nothing could pass on the block left by the case before.
        QFile::remove(out);
        const CliRun result = run(
            c.offset + QStringList{QStringLiteral("export-block"), rom_, QString::fromLatin1(c.car), out});
        // Stops the test here, since after a failed run there may be no block to compare.
        ASSERT_EQ(result.exitCode, 0) << result.describe();
        // The text is compared whole: the negative offset gives exactly this warning, and the
        // other cases must print nothing on standard error.
        EXPECT_EQ(result.err, c.offset.contains(QStringLiteral("-7"))
                                  ? QStringLiteral("vortigan-cars-cli: warning: --offset -7 is negative; the "
                                                   "first car's block is taken at 0\n")
                                  : QString());
        EXPECT_EQ(firstDifference(carBlockBytes(original_, c.slot, c.firstCar), readFileBytes(out)), "");
    }
    // Looked at once after all the cases: an export that touched the ROM in any of them would show
    // here.
    EXPECT_EQ(firstDifference(original_, romBytes()), "");
}

// Compares the whole ROM with an expected image, so a byte changed before or after the block fails
// as surely as a wrong byte inside it. The blocks start at 783616 + 3 * 51840 = 939136 and 16 + 9
// * 51840 = 466576.
TEST_F(CliBlocks, ImportBlockWritesTheFileOverThatBlockOnly) {
    const struct {
        QStringList offset;
        const char* car;
        std::int64_t position;
        // Of the 60000 bytes in the second case, the last 8160 must not reach the ROM.
        qint64 fileSize; // a longer file gives its first block
    } cases[] = {
        {{}, "Tarrask", 783616 + 3 * 51840, 51840},
        {{"--offset", "$10"}, "10", 16 + 9 * 51840, 60000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.car);
        // Each case starts from the untouched ROM; otherwise the block written by the first would
        // show up as a difference in the second.
        writeRom(original_);
        const QByteArray file = patternBytes(c.fileSize, 99);
        writeFileBytes(path(QStringLiteral("new.bin")), file);
        const CliRun result =
            run(c.offset + QStringList{QStringLiteral("import-block"), rom_, QString::fromLatin1(c.car),
                                       path(QStringLiteral("new.bin"))});
        ASSERT_EQ(result.exitCode, 0) << result.describe();
        EXPECT_EQ(result.err, QString());
        QByteArray expected = original_;
        // Built here because withBlock() knows only the default position. As many bytes go in as
        // come out, so the ROM's length stays the same.
        expected.replace(c.position, 51840, file.left(51840));
        EXPECT_EQ(firstDifference(expected, romBytes()), "");
    }
}

// The block file (or picture) given where the ROM goes: the "ROM" holds no byte of the car's block, and a
// write would only lengthen it. Refused with a message that suggests the arguments' order; nothing written.
TEST_F(CliBlocks, ImportIntoAFileTooSmallToBeTheRomIsRefused) {
    // One block long, 51840 bytes, which puts the default position 783616 far beyond its end. With
    // offset 0, car 2 starts at 51840, exactly where the file stops: the nearest position at which
    // no byte of the block is left.
    const QString block = path(QStringLiteral("kestrane.bin"));
    writeFileBytes(block, patternBytes(51840, 3));
    QDir(folderPath()).mkdir(QStringLiteral("sheets"));
    // These bytes are no picture, so the refusal has to come without one that can be decoded.
    writeFileBytes(path(QStringLiteral("sheets/01-kestrane.png")), QByteArray("never read"));
    const struct {
        QStringList arguments;
        const char* usage;
        // The position of the car's first byte as the message prints it, in decimal and hex; it
        // follows from the offset and the car, as in 0 + 1 * 51840 for car 2.
        const char* position;
    } cases[] = {
        {{QStringLiteral("import-block"), block, QStringLiteral("1"), rom_},
         "import-block ROM CAR IN",
         "783616 (0xBF500)"},
        {{QStringLiteral("import-block"), block, QStringLiteral("2"), rom_, QStringLiteral("--offset"),
          QStringLiteral("$0")},
         "import-block ROM CAR IN",
         "51840 (0xCA80)"},
        {{QStringLiteral("import-sprite"), block, QStringLiteral("1"), QStringLiteral("1"),
          path(QStringLiteral("sheets/01-kestrane.png"))},
         "import-sprite ROM CAR SPRITE IN",
         "783616 (0xBF500)"},
        {{QStringLiteral("import-sheet"), block, QStringLiteral("1"),
          path(QStringLiteral("sheets/01-kestrane.png"))},
         "import-sheet ROM CAR IN",
         "783616 (0xBF500)"},
        {{QStringLiteral("import-all"), block, path(QStringLiteral("sheets"))},
         "import-all ROM DIR",
         "783616 (0xBF500)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        const CliRun result = runWritingNothing(c.arguments, 1);
        // Argument 2 is the car, except for import-all, where it is the folder; its sheet is for
        // car 1, so everything but a literal 2 expects car 1 in the message. Only the end of the
        // output is compared, which leaves room for the prefix and for earlier lines.
        EXPECT_TRUE(result.err.endsWith(
            QStringLiteral("%1 (51840 bytes) is too small to be the ROM: car %2's block lies at position %3; "
                           "nothing was written. The ROM comes first: %4 (were the arguments swapped?)\n")
                .arg(block,
                     c.arguments.value(2) == QLatin1String("2") ? QStringLiteral("2") : QStringLiteral("1"),
                     QLatin1String(c.position), QLatin1String(c.usage))))
            << result.describe();
        // Covers what endsWith() passes over: the start of each line has to carry the program's
        // name.
        EXPECT_EQ(result.unprefixedErrorLines(), QStringList()) << result.describe();
    }
}

// A file that is not a Mega Drive cartridge image gets its table all the same, under a warning.
TEST_F(CliBlocks, InfoWarnsAboutAFileThatIsNoMegaDriveRom) {
    const QString notes = path(QStringLiteral("notes.txt"));
    // 600 bytes reach past 0x100, so the place for "SEGA" exists and holds something else. The
    // file is still far too short for any car's block at the default position.
    writeFileBytes(notes, QByteArray(600, 'x'));
    // Exit status 0 is part of the check: the doubt about the file is a warning, not a failure.
    const CliRun result = runWritingNothing({QStringLiteral("info"), notes}, 0);
    EXPECT_EQ(
        result.err,
        QStringLiteral("vortigan-cars-cli: warning: %1 does not look like a Mega Drive ROM (no \"SEGA\" in "
                       "its header at 0x100); the commands still work on it\n")
            .arg(notes));
    EXPECT_TRUE(result.out.contains(QLatin1String("size: 600 bytes (0x258)"))) << result.describe();
}

// A ROM that cannot be read (here one larger than any ROM the program reads; on Windows also one another
// program holds open without sharing it) leaves info with nothing to show: it says why and fails.
TEST_F(CliBlocks, InfoOfARomThatCannotBeReadFails) {
    const QString large = path(QStringLiteral("large.bin"));
    {
        // One byte over the limit is the smallest file that has to be refused. resize() gives it
        // that length without writing data, and the inner scope closes it before the program opens
        // it.
        QFile file(large);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.resize(vortigan::maxRomFileSize + 1));
    }
    // Uses run() because runWritingNothing() would load this very large file into memory for both
    // of its snapshots.
    const CliRun tooLarge = run({QStringLiteral("info"), large});
    EXPECT_EQ(tooLarge.exitCode, 1) << tooLarge.describe();
    // Standard output must stay empty, so that a script reading it does not get half a table.
    EXPECT_EQ(tooLarge.out, QString()) << tooLarge.describe();
    EXPECT_TRUE(tooLarge.err.contains(QLatin1String("is larger than"))) << tooLarge.describe();
    EXPECT_EQ(tooLarge.unprefixedErrorLines(), QStringList()) << tooLarge.describe();
#ifdef _WIN32
    // Share mode 0 refuses every other open of the file for as long as this handle lives.
    const HANDLE held =
        CreateFileW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(rom_).utf16()),
                    GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // Without the handle the ROM would be readable and the run below would test nothing.
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const CliRun busy = run({QStringLiteral("info"), rom_});
    // Let go before the results are checked, so the ROM is no longer locked when the fixture
    // removes its folder.
    CloseHandle(held);
    EXPECT_EQ(busy.exitCode, 1) << busy.describe();
    EXPECT_TRUE(busy.err.contains(QLatin1String("another program has it open"))) << busy.describe();
#endif
}

// The offset 0x1F0000 is chosen so that one table shows all three answers. Slot 1 ends at
// 0x1FCA80, inside the ROM's 0x200000 bytes; slot 2 runs from there to 0x209500, across the end;
// slot 6 starts at 0x1F0000 + 5 * 0xCA80 = 0x22F480, beyond it.
TEST_F(CliBlocks, InfoShowsSizeChecksumAndWhereEachBlockLies) {
    // Slot 1 fits, slot 2 runs past the end of the 2 MiB ROM, the others start beyond it.
    const CliRun result = runWritingNothing(
        {QStringLiteral("--offset"), QStringLiteral("0x1F0000"), QStringLiteral("info"), rom_}, 0);
    EXPECT_EQ(result.err, QString());
    const QStringList lines = result.out.split(QLatin1Char('\n'));
    EXPECT_TRUE(lines.contains(QStringLiteral("size: 2097152 bytes (0x200000)"))) << result.describe();
    // Both values are worked out from the bytes of original_, not taken from the program. The
    // header word is pattern bytes, so the expected verdict is derived from them as well.
    const quint16 stored = storedChecksum(original_), computed = romWordSum(original_);
    EXPECT_TRUE(lines.contains(
        QStringLiteral("checksum: header %1, computed %2 (%3)")
            .arg(hexWord(stored), hexWord(computed),
                 stored == computed ? QLatin1String("they match") : QLatin1String("they differ"))))
        << result.describe();
    const struct {
        int slot;
        // The name as the table prints it, marks included: slot 6 has a dash in front, and slot 10
        // shows its number in brackets.
        const char* name;
        const char* position;
        const char* where;
    } rows[] = {
        {1, "Kestrane", "1F0000", "inside"},
        {2, "Vollux", "1FCA80", "partly past the end"},
        {6, "- Explosion", "22F480", "past the end"},
        {10, "? (10)", "261E80", "past the end"},
    };
    // The widths of the columns are left open, but the anchors make the pattern cover the whole
    // line, so "past the end" cannot match a row that says "partly past the end". Names are
    // escaped because "? (10)" would otherwise be read as pattern syntax.
    for (const auto& s : rows) {
        const QRegularExpression line(QStringLiteral("^ *%1 +%2 +0x%3 +%4$")
                                          .arg(s.slot)
                                          .arg(QRegularExpression::escape(QLatin1String(s.name)),
                                               QLatin1String(s.position), QLatin1String(s.where)));
        // Exactly one match: a slot listed twice fails like one left out.
        EXPECT_EQ(lines.filter(line).size(), 1) << s.name << '\n' << result.describe();
    }
}

// Takes the commands through inputs that do not exist, one missing path to a case, with the other
// inputs in place. The failure must name that path and leave no file behind, not even an output
// opened before the input was looked at.
TEST_F(CliBlocks, MissingInputsFailAndWriteNothing) {
    writeFileBytes(path(QStringLiteral("block.bin")), patternBytes(51840, 3));
    QDir(folderPath()).mkdir(QStringLiteral("sheets"));
    // Only the name matters: the runs given this sheet have no ROM, and must fail over that rather
    // than over a picture that cannot be decoded.
    writeFileBytes(path(QStringLiteral("sheets/01-kestrane.png")), QByteArray("not read"));
    const QString missing = path(QStringLiteral("missing.bin"));
    const QString sheets = path(QStringLiteral("sheets"));
    const QString out = path(QStringLiteral("out.png"));
    // Commands with two inputs appear once for each, as import-block and make-patch do, so that
    // checking only the first would not pass. The missing paths all contain "missing" or
    // "no-sheets", which the last expectation looks for.
    const QStringList cases[] = {
        {QStringLiteral("info"), missing},
        {QStringLiteral("export-block"), missing, QStringLiteral("1"), path(QStringLiteral("out.bin"))},
        {QStringLiteral("import-block"), missing, QStringLiteral("1"), path(QStringLiteral("block.bin"))},
        {QStringLiteral("import-block"), rom_, QStringLiteral("1"), missing},
        {QStringLiteral("export-sprite"), missing, QStringLiteral("1"), QStringLiteral("1"), out},
        {QStringLiteral("export-sheet"), missing, QStringLiteral("1"), out},
        {QStringLiteral("export-sheet"), rom_, QStringLiteral("1"), out, QStringLiteral("--palette-file"),
         path(QStringLiteral("missing.png"))},
        {QStringLiteral("import-sheet"), missing, QStringLiteral("1"),
         path(QStringLiteral("sheets/01-kestrane.png"))},
        {QStringLiteral("export-all"), missing, path(QStringLiteral("new"))},
        {QStringLiteral("import-all"), missing, sheets},
        {QStringLiteral("import-all"), rom_, path(QStringLiteral("no-sheets"))},
        {QStringLiteral("checksum"), missing},
        {QStringLiteral("fix-checksum"), missing},
        {QStringLiteral("make-patch"), missing, rom_, path(QStringLiteral("hack.ips"))},
        {QStringLiteral("make-patch"), rom_, missing, path(QStringLiteral("hack.bps"))},
        {QStringLiteral("apply-patch"), missing, path(QStringLiteral("block.bin")),
         path(QStringLiteral("out.bin"))},
    };
    for (const QStringList& arguments : cases) {
        SCOPED_TRACE(arguments.join(QLatin1Char(' ')).toStdString());
        // The outputs named in the cases do not exist beforehand, so a file created too early
        // shows up as added.
        const CliRun result = runWritingNothing(arguments, 1);
        EXPECT_NE(result.err, QString());
        // A message alone is not enough: each line of it has to carry the program's name, so its
        // source is clear in a script's output.
        EXPECT_EQ(result.unprefixedErrorLines(), QStringList()) << result.describe();
        EXPECT_TRUE(result.err.contains(QLatin1String("missing")) ||
                    result.err.contains(QLatin1String("no-sheets")))
            << result.describe();
    }
}

} // namespace
