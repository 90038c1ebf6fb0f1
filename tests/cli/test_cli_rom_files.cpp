// The commands on whole ROM files: the header checksum, and patches made and applied.
#include "CliFixture.h"
#include <QFile>
#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

// Runs the command-line program on ROM files and judges it by exit status, its two output streams
// and the bytes left on disk. The tests build variants of a ROM in memory, write them into the
// fixture's folder and run one command at a time. Runs that must leave the files alone go through
// runWritingNothing, which also takes the expected exit status. Later tests build on earlier
// steps: a checksum is fixed before it is checked again, and patches are made before they are
// applied or damaged.
class CliRomFiles : public CliFixture {
  protected:
    // The ROM with header checksum value.
    static QByteArray withChecksum(QByteArray rom, quint16 value) {
        // High byte first: 0x1234 is stored as 0x12 at 0x18E and 0x34 at 0x18F. The array was
        // passed by value, so the caller's ROM keeps its own checksum.
        rom[0x18E] = char(value >> 8);
        rom[0x18F] = char(value & 0xFF);
        return rom;
    }
};

TEST_F(CliRomFiles, ChecksumTellsWhetherTheHeaderMatches) {
    for (const qint64 size : {romSize, romSize + 1}) { // a last odd byte counts as a high byte
        SCOPED_TRACE(size);
        const QByteArray rom = patternBytes(size, 5);
        // Summed before a checksum is stored, yet expected as the computed value for both stored
        // ones: the header's checksum bytes must not count towards the sum.
        const quint16 sum = romWordSum(rom);
        // The XOR flips the lowest bit of both bytes, so the second value can never equal the sum:
        // 0x1234 becomes 0x1335.
        for (const quint16 stored : {sum, quint16(sum ^ 0x0101)}) {
            writeRom(withChecksum(rom, stored));
            // A mismatch is status 1 but still a full answer: both values go to standard output,
            // and standard error has text in that case only.
            const CliRun result =
                runWritingNothing({QStringLiteral("checksum"), rom_}, stored == sum ? 0 : 1);
            EXPECT_EQ(result.out,
                      QStringLiteral("header:   %1\ncomputed: %2\n").arg(hexWord(stored), hexWord(sum)));
            EXPECT_EQ(result.err.isEmpty(), stored == sum) << result.describe();
            EXPECT_EQ(result.unprefixedErrorLines(), QStringList()) << result.describe();
        }
    }
}

TEST_F(CliRomFiles, FixChecksumChangesExactlyTheTwoHeaderBytes) {
    const quint16 sum = romWordSum(original_);
    // The complement differs from the sum in every bit (0x1234 gives 0xEDCB), so a right fix has
    // to change both bytes. If one byte happened to match already, the list of changed offsets
    // below would come out short.
    const QByteArray wrong = withChecksum(original_, quint16(~sum));
    writeRom(wrong);
    const CliRun fixed = run({QStringLiteral("fix-checksum"), rom_});
    EXPECT_EQ(fixed.exitCode, 0) << fixed.describe();
    EXPECT_EQ(fixed.out, QStringLiteral("checksum: %1\n").arg(hexWord(sum)));
    const QByteArray after = romBytes();
    // Must stop the test on a mismatch, since the loop indexes both arrays by the size of one.
    ASSERT_EQ(after.size(), wrong.size());
    QList<qsizetype> changed;
    for (qsizetype i = 0; i < after.size(); ++i)
        if (after[i] != wrong[i])
            changed << i;
    EXPECT_EQ(changed, (QList<qsizetype>{0x18E, 0x18F}));
    EXPECT_EQ(storedChecksum(after), sum);

    runWritingNothing({QStringLiteral("checksum"), rom_}, 0);
    runWritingNothing({QStringLiteral("fix-checksum"), rom_}, 0); // already right: nothing to write
}

TEST_F(CliRomFiles, FileTooShortForAChecksumIsRefused) {
    // 511 bytes, one short of 0x200. The checksum field at 0x18E is still inside the file, so
    // having that field is not enough to be accepted.
    writeRom(patternBytes(0x1FF, 2));
    for (const char* command : {"checksum", "fix-checksum"}) {
        SCOPED_TRACE(command);
        const CliRun result = runWritingNothing({QString::fromLatin1(command), rom_}, 1);
        // Needed beside the next check, which an empty standard error would pass.
        EXPECT_NE(result.err, QString());
        EXPECT_EQ(result.unprefixedErrorLines(), QStringList()) << result.describe();
    }
}

TEST_F(CliRomFiles, PatchMadeAndAppliedGivesTheModifiedRom) {
    QByteArray edited = original_;
    edited.replace(783616 + 51840, 51840, distinctColourBlock(3)); // a whole car
    edited[0x18E] = char(~edited[0x18E]);                          // its checksum
    QByteArray grown = edited + patternBytes(4096, 8);
    QByteArray shrunk = edited.left(romSize - 65536);
    // The cases hold references, so grown and shrunk must outlive the array. GROWN.BPS is in
    // capitals so that an extension written that way has to work too.
    const struct {
        const char* name;
        const QByteArray& modified;
    } cases[] = {
        {"grown.ips", grown},
        {"shrunk.ips", shrunk},
        {"GROWN.BPS", grown},
        {"shrunk.bps", shrunk},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFileBytes(path(QStringLiteral("modified.bin")), c.modified);
        const QString patch = path(QString::fromLatin1(c.name));
        const CliRun made =
            run({QStringLiteral("make-patch"), rom_, path(QStringLiteral("modified.bin")), patch});
        ASSERT_EQ(made.exitCode, 0) << made.describe();
        // The grown ROM differs by 51840 + 1 + 4096 = 55937 bytes at most, so the limit leaves
        // about as much again for the format's own data.
        EXPECT_LT(readFileBytes(patch).size(), 120000); // the changes, not the ROM
        const QString out = path(QStringLiteral("patched.bin"));
        // patched.bin remains from the case before and is written over. Grown and shrunk
        // alternate, so a leftover file could not pass the comparison.
        const CliRun applied = run({QStringLiteral("apply-patch"), rom_, patch, out});
        ASSERT_EQ(applied.exitCode, 0) << applied.describe();
        EXPECT_EQ(firstDifference(c.modified, readFileBytes(out)), "");
        EXPECT_EQ(firstDifference(original_, romBytes()), "");
    }
}

TEST_F(CliRomFiles, PatchThatDoesNotFitIsRefusedAndNothingIsWritten) {
    QByteArray modified = original_;
    modified.replace(783616, 51840, distinctColourBlock(4));
    writeFileBytes(path(QStringLiteral("modified.bin")), modified);
    for (const char* name : {"hack.ips", "hack.bps"})
        ASSERT_EQ(run({QStringLiteral("make-patch"), rom_, path(QStringLiteral("modified.bin")),
                       path(QString::fromLatin1(name))})
                      .exitCode,
                  0);
    // The same size as the right ROM, so only its contents give it away. BPS carries a checksum of
    // its source and IPS does not, hence no such case for hack.ips.
    writeFileBytes(path(QStringLiteral("other.bin")), patternBytes(romSize, 77));
    const QByteArray ips = readFileBytes(path(QStringLiteral("hack.ips")));
    // Takes away the end mark, which is the last three bytes, and some of the data before it.
    writeFileBytes(path(QStringLiteral("cut.ips")), ips.left(ips.size() - 10));
    QByteArray bps = readFileBytes(path(QStringLiteral("hack.bps")));
    bps[bps.size() / 2] = char(~bps[bps.size() / 2]);
    writeFileBytes(path(QStringLiteral("damaged.bps")), bps);
    writeFileBytes(path(QStringLiteral("notes.ips")), QByteArray("not a patch\n"));
    const struct {
        const char* source;
        const char* patch;
    } cases[] = {
        {"other.bin", "hack.bps"}, // made for another file
        {"game.bin", "cut.ips"},
        {"game.bin", "damaged.bps"},
        {"game.bin", "notes.ips"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.patch);
        const CliRun result =
            runWritingNothing({QStringLiteral("apply-patch"), path(QString::fromLatin1(c.source)),
                               path(QString::fromLatin1(c.patch)), path(QStringLiteral("patched.bin"))},
                              1);
        EXPECT_NE(result.err, QString());
        EXPECT_EQ(result.unprefixedErrorLines(), QStringList()) << result.describe();
    }
}

} // namespace

namespace {

using CliResults = CliFixture;

// Results that cannot be written to standard output (a full disk, here /dev/full) fail the command, as any
// other write that fails does.
TEST_F(CliResults, StandardOutputThatCannotBeWrittenFailsTheCommand) {
#ifdef _WIN32
    SKIP_ON_WINDOWS("no /dev/full");
#else
    const CliRun full = run({QStringLiteral("info"), rom_}, [] {
        // Descriptor 1 is pointed at a device that opens normally but fails each write as a full
        // disk would. If it cannot be opened, standard output stays as it was and the checks below
        // fail.
        const int device = ::open("/dev/full", O_WRONLY);
        if (device >= 0)
            ::dup2(device, 1);
    });
    EXPECT_EQ(full.exitCode, 1) << full.describe();
    EXPECT_EQ(full.err, QStringLiteral("vortigan-cars-cli: cannot write the results to standard output\n"));
#endif
}

// A change replaces the ROM's file under the name given; its other names (hard links) keep the ROM as it was,
// and the program says so, with their count.
TEST_F(CliResults, ChangeOfARomWithOtherNamesSaysSo) {
    const QString other = path(QStringLiteral("other.bin"));
#ifdef _WIN32
    // The new name comes first here, but second in link() below. The casts hold because wchar_t is
    // 16 bits wide on Windows, like QString's units.
    ASSERT_TRUE(CreateHardLinkW(reinterpret_cast<const wchar_t*>(other.utf16()),
                                reinterpret_cast<const wchar_t*>(rom_.utf16()), nullptr));
#else
    ASSERT_EQ(::link(QFile::encodeName(rom_).constData(), QFile::encodeName(other).constData()), 0);
#endif
    const QString block = path(QStringLiteral("block.bin"));
    writeFileBytes(block, patternBytes(vortigan::carBlockSize, 5));
    const CliRun imported = run({QStringLiteral("import-block"), rom_, QStringLiteral("1"), block});
    EXPECT_EQ(imported.exitCode, 0) << imported.describe();
    EXPECT_TRUE(imported.err.contains(QStringLiteral("warning: %1 has 2 names (hard links); the change was "
                                                     "written under this name only, and the other name still "
                                                     "holds the ROM as it was\n")
                                          .arg(rom_)))
        << imported.describe();
    EXPECT_EQ(carBlockBytes(romBytes(), 1), patternBytes(vortigan::carBlockSize, 5));
    // Shows that the two names now stand for different files: a write in place would have put the
    // new block under both.
    EXPECT_EQ(readFileBytes(other), original_);
}

} // namespace
