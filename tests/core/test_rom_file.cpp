// Car blocks in ROM files and block files, checked as bytes on disk: where blocks are read and written,
// what lies beyond the end, positions that cannot be reached, and the failures that must leave the ROM as
// it was.
#include "core/files/RomFile.h"
#include "support/TestFiles.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace vortigan;

namespace {

constexpr qint64 romSize = 300000; // the blocks tried lie inside, across the end and past it

QByteArray withBlock(QByteArray rom, qint64 position, const QByteArray& block) {
    if (rom.size() < position + block.size())
        rom.append(QByteArray(position + block.size() - rom.size(), '\0'));
    rom.replace(position, block.size(), block);
    return rom;
}

QByteArray bytesOf(const CarBlock& block) {
    return QByteArray(reinterpret_cast<const char*>(block.data()), carBlockSize);
}

CarBlock blockOf(const QByteArray& bytes) {
    CarBlock block{};
    std::copy(bytes.begin(), bytes.begin() + carBlockSize, block.begin());
    return block;
}

// A block that is not zero anywhere, so that a read that leaves it alone shows.
CarBlock filledBlock() {
    CarBlock block;
    block.fill(0xAA);
    return block;
}

} // namespace

class RomFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        rom = folder.path("game.bin");
        original = patternBytes(romSize, 7);
        writeFileBytes(rom, original);
    }
    // The folder holds the ROM and nothing else: no temporary file was left behind.
    void expectOnlyTheRom() { EXPECT_EQ(entriesOf(folder.path(".")), QStringList{"game.bin"}); }

    TestFolder folder;
    QString rom;
    QByteArray original;
    const QByteArray newBlock = patternBytes(carBlockSize, 3);
};

TEST_F(RomFileTest, ReadsTheBlockAtPositionWithZerosBeyondTheEnd) {
    for (const qint64 position :
         {qint64(0), qint64(12345), romSize - carBlockSize, romSize - 1000, romSize, romSize + 5000}) {
        SCOPED_TRACE(position);
        CarBlock block = filledBlock();
        QString error;
        EXPECT_TRUE(readRomBlock(rom, position, block, &error)) << error.toStdString();
        QByteArray expected = original.mid(position, carBlockSize);
        expected.append(QByteArray(carBlockSize - expected.size(), '\0'));
        EXPECT_EQ(bytesOf(block), expected);
    }
}

TEST_F(RomFileTest, WritesTheBlockAtPosition) {
    for (const qint64 position : {qint64(0), qint64(12345), romSize - carBlockSize}) {
        SCOPED_TRACE(position);
        writeFileBytes(rom, original);
        QString error;
        ASSERT_TRUE(writeRomBlock(rom, position, blockOf(newBlock), &error)) << error.toStdString();
        EXPECT_EQ(readFileBytes(rom), withBlock(original, position, newBlock));
        CarBlock back{};
        EXPECT_TRUE(readRomBlock(rom, position, back));
        EXPECT_EQ(bytesOf(back), newBlock);
        expectOnlyTheRom();
    }
}

// A dump's size is fixed: a block or bytes reaching past the end (a wrong offset, most likely) are refused
// with the position and the ROM's size, and the ROM stays as it was.
TEST_F(RomFileTest, ChangeReachingPastTheEndIsRefused) {
    for (const qint64 position : {romSize - carBlockSize + 1, romSize - 1000, romSize, romSize + 5000}) {
        SCOPED_TRACE(position);
        QString error;
        EXPECT_FALSE(writeRomBlock(rom, position, blockOf(newBlock), &error));
        EXPECT_EQ(error,
                  QStringLiteral("The block at position %1 (51840 bytes) would reach past the end of %2, "
                                 "which has %3 bytes: a change never makes the ROM longer, so nothing "
                                 "was written. Check the offset")
                      .arg(position)
                      .arg(rom)
                      .arg(romSize));
        error.clear();
        EXPECT_FALSE(writeRomBytes(rom, position + carBlockSize - 2, QByteArray(4, 'x'), &error));
        EXPECT_TRUE(error.startsWith(QStringLiteral("The bytes at position"))) << error.toStdString();
        EXPECT_EQ(readFileBytes(rom), original);
        expectOnlyTheRom();
    }
}

// Positions are signed 32-bit offsets: a block beyond them (as the last car's is when the first car lies
// near the top) is neither read nor written, and the ROM does not grow towards it.
TEST_F(RomFileTest, PositionOutsideTheSigned32BitRangeIsNeitherReadNorWritten) {
    const std::int64_t largest = std::numeric_limits<std::int32_t>::max();
    for (const std::int64_t position : {std::int64_t(-1), largest + 1, carBlockOffset(largest, 1)}) {
        SCOPED_TRACE(position);
        CarBlock block = filledBlock();
        QString error;
        EXPECT_FALSE(readRomBlock(rom, position, block, &error));
        EXPECT_TRUE(error.contains(QString::number(position))) << error.toStdString();
        EXPECT_EQ(bytesOf(block), QByteArray(carBlockSize, '\0'));
        error.clear();
        EXPECT_FALSE(writeRomBlock(rom, position, blockOf(newBlock), &error));
        EXPECT_TRUE(error.contains(QString::number(position))) << error.toStdString();
        EXPECT_EQ(readFileBytes(rom), original);
        expectOnlyTheRom();
    }
}

TEST_F(RomFileTest, MissingRomIsNeitherReadNorMade) {
    const QString missing = folder.path("missing.bin");
    CarBlock block = filledBlock();
    QString error;
    EXPECT_FALSE(readRomBlock(missing, 0, block, &error));
    EXPECT_EQ(error, "Cannot open " + missing + ": No such file or directory");
    EXPECT_EQ(bytesOf(block), QByteArray(carBlockSize, '\0'));
    error.clear();
    EXPECT_FALSE(writeRomBlock(missing, 0, blockOf(newBlock), &error));
    EXPECT_EQ(error, "Cannot open " + missing + ": No such file or directory");
    expectOnlyTheRom();
}

// A write that the system stops halfway (here the file-size limit; a full disk or an I/O error alike)
// leaves the ROM byte for byte as it was.
TEST_F(RomFileTest, WriteCutShortLeavesTheRomAsItWas) {
    if (!fileSizeLimitsExist())
        SKIP_ON_WINDOWS("no file-size limit");
    for (const qint64 position : {qint64(0), romSize - carBlockSize}) {
        SCOPED_TRACE(position);
        EXPECT_TRUE(holdsUnderFileSizeLimit(romSize / 2, [&] {
            QString error;
            return !writeRomBlock(rom, position, blockOf(newBlock), &error) &&
                   error == "Cannot write " + rom + ": File too large";
        }));
        EXPECT_EQ(readFileBytes(rom), original);
        expectOnlyTheRom();
    }
}

TEST_F(RomFileTest, SymbolicLinkToTheRomStaysAndTheRomChanges) {
#ifdef _WIN32
    SKIP_ON_WINDOWS("symbolic links need a privilege on Windows");
#else
    ASSERT_TRUE(QDir(folder.path(".")).mkdir("roms"));
    const QString target = folder.path("roms/game.bin");
    ASSERT_TRUE(QFile::rename(rom, target));
    const QString link = folder.path("link.bin");
    ASSERT_EQ(symlink("roms/game.bin", QFile::encodeName(link).constData()), 0);

    QString error;
    ASSERT_TRUE(writeRomBlock(link, 12345, blockOf(newBlock), &error)) << error.toStdString();
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(QFile::symLinkTarget(link), target);
    EXPECT_EQ(readFileBytes(target), withBlock(original, 12345, newBlock));
    EXPECT_EQ(entriesOf(folder.path("roms")), QStringList{"game.bin"});
#endif
}

TEST_F(RomFileTest, RomKeepsItsPermissions) {
#ifdef _WIN32
    SKIP_ON_WINDOWS("permission bits are POSIX's; attributes are kept, see WindowsFiles");
#else
    ASSERT_EQ(chmod(QFile::encodeName(rom).constData(), 0604), 0);
    ASSERT_TRUE(writeRomBlock(rom, 0, blockOf(newBlock)));
    struct stat status {};
    ASSERT_EQ(stat(QFile::encodeName(rom).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, mode_t(0604));
#endif
}

TEST_F(RomFileTest, ReadOnlyRomIsNotWritten) {
#ifdef _WIN32
    SKIP_ON_WINDOWS("no other user to run as; the read-only attribute is tested in WindowsFiles");
#else
    openToEveryone(folder.path("."));
    ASSERT_EQ(chmod(QFile::encodeName(rom).constData(), 0444), 0);
    const std::optional<bool> refused = holdsAsOrdinaryUser(folder.path("."), [&] {
        QString error;
        return !writeRomBlock(rom, 0, blockOf(newBlock), &error) &&
               error == "Cannot write " + rom + ": Permission denied";
    });
    if (!refused)
        GTEST_SKIP() << "no ordinary user to run as who can reach the test folder";
    EXPECT_TRUE(*refused);
    EXPECT_EQ(readFileBytes(rom), original);
    expectOnlyTheRom();
#endif
}

// A FIFO without a writer would block an ordinary open for ever; it and a folder are refused at once, as
// ROM and as block file, and stay what they are.
TEST_F(RomFileTest, AnythingButARegularFileIsRefusedAtOnce) {
    const QString fifo = folder.path("fifo");
    QStringList refused{folder.path(".")};
    const bool hasFifos = makeFifo(fifo);
    if (hasFifos)
        refused << fifo;
    for (const QString& path : std::as_const(refused)) {
        SCOPED_TRACE(path.toStdString());
        const QString refusal = path + " is not a regular file";
        CarBlock block = filledBlock();
        QString error;
        EXPECT_FALSE(readRomBlock(path, 0, block, &error));
        EXPECT_EQ(error, refusal);
        EXPECT_FALSE(writeRomBlock(path, 0, blockOf(newBlock), &error));
        EXPECT_EQ(error, refusal);
        EXPECT_FALSE(readBlockFile(path, block, &error));
        EXPECT_EQ(error, refusal);
        EXPECT_FALSE(writeBlockFile(path, blockOf(newBlock), &error));
        EXPECT_EQ(error, refusal);
    }
    if (!hasFifos) {
        EXPECT_EQ(entriesOf(folder.path(".")), QStringList{"game.bin"});
        return;
    }
#ifndef _WIN32
    struct stat status {};
    ASSERT_EQ(lstat(QFile::encodeName(fifo).constData(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
#endif
    EXPECT_EQ(entriesOf(folder.path(".")), (QStringList{"fifo", "game.bin"}));
}

TEST(BlockFile, ReadsTheFirstBlockWithZerosAfterAShortFile) {
    TestFolder folder;
    const QString path = folder.path("car.bin");
    for (const qint64 size : {qint64(carBlockSize), qint64(1000), qint64(0), qint64(carBlockSize + 777)}) {
        SCOPED_TRACE(size);
        const QByteArray file = patternBytes(size, 99);
        writeFileBytes(path, file);
        CarBlock block = filledBlock();
        QString error;
        EXPECT_TRUE(readBlockFile(path, block, &error)) << error.toStdString();
        EXPECT_EQ(bytesOf(block),
                  file.left(carBlockSize) + QByteArray(carBlockSize - file.left(carBlockSize).size(), '\0'));
    }
    CarBlock block = filledBlock();
    QString error;
    EXPECT_FALSE(readBlockFile(folder.path("missing.bin"), block, &error));
    EXPECT_EQ(error, "Cannot open " + folder.path("missing.bin") + ": No such file or directory");
    EXPECT_EQ(bytesOf(block), QByteArray(carBlockSize, '\0'));
}

TEST(BlockFile, WritesExactlyOneBlockOverALongerFile) {
    TestFolder folder;
    const QString path = folder.path("car.bin");
    writeFileBytes(path, patternBytes(carBlockSize * 2, 1));
    const QByteArray bytes = patternBytes(carBlockSize, 2);
    QString error;
    ASSERT_TRUE(writeBlockFile(path, blockOf(bytes), &error)) << error.toStdString();
    EXPECT_EQ(readFileBytes(path), bytes);
    EXPECT_EQ(entriesOf(folder.path(".")), QStringList{"car.bin"});

    EXPECT_FALSE(writeBlockFile(folder.path("no-such-folder/car.bin"), blockOf(bytes), &error));
    EXPECT_TRUE(error.contains("No such file or directory") ||
                error.contains("no-such-folder does not exist"))
        << error.toStdString();
}

// A program that ignores the writers' lock renames a new ROM over ours between the change's read and its
// replacement (a patcher, or cp x && mv x rom). The change is made again on the new file rather than
// replacing it with one made of the old content; one that keeps being replaced gives up with a message and
// leaves the other program's file in place. The change itself stands for the moment of the rename.
TEST(RomChangeWhileReplaced, IsMadeAgainOnTheNewFileAndNeverReplacesAFileItDidNotRead) {
    struct Case {
        const char* name;
        int renames; // how many of the change's runs see another rename over the ROM
        bool written;
    };
    for (const Case& c : {Case{"replaced once", 1, true}, Case{"replaced every time", 100, false}}) {
        SCOPED_TRACE(c.name);
        TestFolder folder;
        const QString rom = folder.path(QStringLiteral("game.bin"));
        const QString incoming = folder.path(QStringLiteral("patched.bin"));
        writeFileBytes(rom, patternBytes(romSize, 1));
        QByteArray lastPutInPlace;
        int runs = 0;
        QString error;
        const bool changed = changeRom(
            rom,
            [&](QByteArray& bytes, QString*) {
                if (runs++ < c.renames) {
                    lastPutInPlace = patternBytes(romSize, 100 + runs);
                    writeFileBytes(incoming, lastPutInPlace);
                    EXPECT_TRUE(renameOver(incoming, rom));
                }
                bytes[10] = 'X';
                return RomEdit::Changed;
            },
            &error);
        EXPECT_EQ(changed, c.written) << error.toStdString();
        QByteArray expected = lastPutInPlace;
        if (c.written) {
            EXPECT_EQ(runs, 2);
            expected[10] = 'X';
        } else {
            EXPECT_TRUE(error.contains(QStringLiteral("was replaced by another program")))
                << error.toStdString();
            EXPECT_TRUE(error.contains(rom));
        }
        EXPECT_EQ(readFileBytes(rom), expected);
        EXPECT_EQ(entriesOf(folder.path(QStringLiteral("."))), QStringList{QStringLiteral("game.bin")});
    }
}
