// Car blocks in and out of the ROM, checked as bytes on disk: choosing the ROM, the car and the first car's
// offset, export, import and the one-level undo, and the failures that must leave every file as it was.
#include "EditorFixture.h"
#include "core/files/RomFile.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>
#ifndef _WIN32
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace vortigan;
using Status = Outcome::Status;

namespace {

// A block file's content as import puts it into the ROM: its first block, zero-padded.
QByteArray asBlock(const QByteArray& file) {
    QByteArray block = file.left(carBlockSize);
    block.append(QByteArray(carBlockSize - block.size(), '\0'));
    return block;
}

} // namespace

class BlockOperationsTest : public EditorTest {
  protected:
    // A block file of pattern bytes, different for each seed.
    QString blockFile(const QString& name, std::uint32_t seed, qint64 size = carBlockSize) {
        const QString path = folder.path(name);
        writeFileBytes(path, patternBytes(size, seed));
        return path;
    }
    // The ROM as the fixture made it, chosen afresh, at the default offset and car 0.
    void startOver() {
        writeFileBytes(rom, original);
        ASSERT_TRUE(hasStatus(editor.openRom(rom), Status::Done));
        editor.setFirstCarOffset(defaultFirstCarOffset);
        editor.chooseCar(0);
    }
};

// ---------------------------------------------------------------------------------------------------------
// Choosing the ROM

// Folders, FIFOs and devices are refused before anything is opened (a FIFO would block the read, /dev/zero
// never ends): the ROM chosen before stays, with its undo copy.
TEST_F(BlockOperationsTest, OpenRomRefusesWhatIsNotARegularFileAndKeepsThePreviousRom) {
    const QString subfolder = folder.path(QStringLiteral("folder.bin"));
    ASSERT_TRUE(QDir().mkdir(subfolder));
    QStringList refused{subfolder, linkToDevice(folder.path(QStringLiteral("zero.bin")))};
    if (const QString fifo = folder.path(QStringLiteral("fifo.bin")); makeFifo(fifo))
        refused.append(fifo);
    ASSERT_TRUE(hasStatus(editor.importBlock(blockFile(QStringLiteral("import.bin"), 3)), Status::Done));
    const QByteArray imported = romBytes();

    for (const QString& path : std::as_const(refused)) {
        SCOPED_TRACE(path.toStdString());
        const Outcome outcome = editor.openRom(path);
        EXPECT_TRUE(hasStatus(outcome, Status::Refused));
        EXPECT_TRUE(outcome.reason.contains(path)) << outcome.reason.toStdString();
        EXPECT_EQ(editor.romPath(), rom);
        EXPECT_TRUE(editor.undoCopy().has_value());
        const QString exported = folder.path(QStringLiteral("export.bin"));
        EXPECT_TRUE(hasStatus(editor.exportBlock(exported), Status::Done));
        EXPECT_EQ(firstDifference(readFileBytes(exported), imported.mid(blockAt(0), carBlockSize)), -1);
    }
    EXPECT_TRUE(hasStatus(editor.undoImport(), Status::Done));
    EXPECT_EQ(firstDifference(romBytes(), original), -1);
}

// A ROM that is not there yet is taken, as a file dialog would let it through, but nothing reads or
// creates it.
TEST_F(BlockOperationsTest, MissingRomIsTakenButNeitherReadNorCreated) {
    const QString missing = folder.path(QStringLiteral("missing.bin"));
    ASSERT_TRUE(hasStatus(editor.openRom(missing), Status::Done));
    EXPECT_TRUE(editor.hasRom());
    EXPECT_EQ(editor.romPath(), missing);

    const QString exported = folder.path(QStringLiteral("export.bin"));
    EXPECT_TRUE(hasStatus(editor.exportBlock(exported), Status::Failed));
    EXPECT_FALSE(fileExists(exported));
    EXPECT_TRUE(hasStatus(editor.importBlock(blockFile(QStringLiteral("import.bin"), 3)), Status::Failed));
    EXPECT_FALSE(fileExists(missing));
    EXPECT_FALSE(editor.undoCopy().has_value());
}

// Before a ROM is chosen the operations on it do nothing at all.
TEST(BlockOperationsWithoutRom, DoNothing) {
    TestFolder folder;
    CarEditor editor;
    const QString picture = folder.path(QStringLiteral("sprite.bmp"));
    writeFileBytes(picture, encoded(solidPicture(48, 48, qRgb(255, 0, 255)), "BMP"));
    const QString sheet = folder.path(QStringLiteral("sheet.bmp"));
    writeFileBytes(sheet, encoded(solidPicture(432, 240, qRgb(255, 0, 255)), "BMP"));
    const QString block = folder.path(QStringLiteral("block.bin"));
    writeFileBytes(block, patternBytes(carBlockSize, 3));
    const QString target = folder.path(QStringLiteral("target.bin"));

    const std::vector<std::pair<const char*, std::function<Outcome()>>> operations = {
        {"export", [&] { return editor.exportBlock(target); }},
        {"import", [&] { return editor.importBlock(block); }},
        {"undo", [&] { return editor.undoImport(); }},
        {"save sprite", [&] { return editor.saveSprite(target); }},
        {"save sheet", [&] { return editor.saveSpriteSheet(target); }},
        {"open sprite", [&] { return editor.openSprite(picture); }},
        {"open sheet", [&] { return editor.openSpriteSheet(sheet); }},
    };
    for (const auto& [name, operation] : operations) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(hasStatus(operation(), Status::NothingDone));
        EXPECT_FALSE(fileExists(target));
        EXPECT_FALSE(editor.undoCopy().has_value());
    }
}

// ---------------------------------------------------------------------------------------------------------
// Export

TEST_F(BlockOperationsTest, ExportWritesExactlyTheChosenCarsBlockAndLeavesTheRomAlone) {
    for (int car : {0, 5, 9}) {
        SCOPED_TRACE(car);
        editor.chooseCar(car);
        const QString target = folder.path(QStringLiteral("car%1.bin").arg(car));
        EXPECT_TRUE(hasStatus(editor.exportBlock(target), Status::Done));
        EXPECT_EQ(firstDifference(readFileBytes(target), original.mid(blockAt(car), carBlockSize)), -1);
    }
    EXPECT_EQ(firstDifference(romBytes(), original), -1);
}

TEST_F(BlockOperationsTest, ExportFromARomEndingInsideTheBlockPadsWithZeros) {
    const QString shortRom = folder.path(QStringLiteral("short.bin"));
    writeFileBytes(shortRom, original.left(blockAt(0) + 1000));
    ASSERT_TRUE(hasStatus(editor.openRom(shortRom), Status::Done));
    const QString target = folder.path(QStringLiteral("car.bin"));
    EXPECT_TRUE(hasStatus(editor.exportBlock(target), Status::Done));
    EXPECT_EQ(firstDifference(readFileBytes(target),
                              original.mid(blockAt(0), 1000) + QByteArray(carBlockSize - 1000, '\0')),
              -1);
}

// An export that fails never leaves a file half written or emptied, nor anything beside it.
TEST_F(BlockOperationsTest, FailedExportLeavesTheTargetAsItWas) {
    const QByteArray precious("work the user wants to keep");
    struct Case {
        const char* name;
        std::function<void()> arrange;
        QString target;
        qint64 fileSizeLimit; // 0: none
    };
    const std::vector<Case> cases = {
        {"ROM removed", [&] { QFile::remove(rom); }, folder.path(QStringLiteral("precious.bin")), 0},
        {"block beyond the largest position", [&] { editor.setFirstCarOffset(2147483647); },
         folder.path(QStringLiteral("precious.bin")), 0},
        {"disk full halfway through the block", [] {}, folder.path(QStringLiteral("precious.bin")),
         carBlockSize / 2},
        {"target folder missing", [] {}, folder.path(QStringLiteral("no-such-folder/car.bin")), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.fileSizeLimit > 0 && !fileSizeLimitsExist())
            continue;
        startOver();
        editor.chooseCar(1);
        QFile::remove(folder.path(QStringLiteral("precious.bin")));
        const bool targetExisted = QFileInfo(c.target).dir().exists();
        if (targetExisted)
            writeFileBytes(c.target, precious);
        const QStringList files = filesInFolder();
        c.arrange();
        Outcome outcome;
        {
            std::optional<FileSizeLimit> limit;
            if (c.fileSizeLimit > 0)
                limit.emplace(c.fileSizeLimit);
            outcome = editor.exportBlock(c.target);
        }
        EXPECT_TRUE(hasStatus(outcome, Status::Failed));
        EXPECT_FALSE(outcome.reason.isEmpty());
        if (targetExisted)
            EXPECT_EQ(readFileBytes(c.target), precious);
        else
            EXPECT_FALSE(fileExists(c.target));
        QStringList expectedFiles = files;
        if (!fileExists(rom))
            expectedFiles.removeAll(QStringLiteral("game.bin"));
        EXPECT_EQ(filesInFolder(), expectedFiles);
    }
}

// ---------------------------------------------------------------------------------------------------------
// Import and undo

TEST_F(BlockOperationsTest, ImportReplacesOnlyTheCurrentBlock) {
    struct Case {
        const char* name;
        qint64 fileSize;
    };
    for (const Case& c : {Case{"whole block", carBlockSize}, Case{"short file, zero-padded", 1000},
                          Case{"long file, first block only", carBlockSize + 777}}) {
        SCOPED_TRACE(c.name);
        startOver();
        editor.chooseCar(3);
        const QString path = blockFile(QStringLiteral("import.bin"), 99, c.fileSize);
        EXPECT_TRUE(hasStatus(editor.importBlock(path), Status::Done));
        EXPECT_EQ(firstDifference(romBytes(), withBytes(original, blockAt(3), asBlock(readFileBytes(path)))),
                  -1);
        ASSERT_TRUE(editor.undoCopy().has_value());
        EXPECT_EQ(editor.undoCopy()->position, blockAt(3));
        EXPECT_EQ(firstDifference(editor.undoCopy()->bytes, original.mid(blockAt(3), carBlockSize)), -1);
    }
}

TEST_F(BlockOperationsTest, ExportThenImportOfTheSameFileLeavesTheRomUnchanged) {
    const QString path = folder.path(QStringLiteral("car.bin"));
    ASSERT_TRUE(hasStatus(editor.exportBlock(path), Status::Done));
    EXPECT_TRUE(hasStatus(editor.importBlock(path), Status::Done));
    EXPECT_EQ(firstDifference(romBytes(), original), -1);
    EXPECT_TRUE(editor.undoCopy().has_value());
}

TEST_F(BlockOperationsTest, UndoRestoresTheBlockAndCanBeRepeated) {
    ASSERT_TRUE(hasStatus(editor.importBlock(blockFile(QStringLiteral("import.bin"), 3)), Status::Done));
    ASSERT_NE(firstDifference(romBytes(), original), -1);
    for (int time = 1; time <= 2; ++time) {
        SCOPED_TRACE(time);
        EXPECT_TRUE(hasStatus(editor.undoImport(), Status::Done));
        EXPECT_EQ(firstDifference(romBytes(), original), -1);
        EXPECT_TRUE(editor.undoCopy().has_value());
    }
}

// Each import that is written replaces the undo copy: Undo goes back one step, not to the start.
TEST_F(BlockOperationsTest, EachImportTakesANewUndoCopy) {
    ASSERT_TRUE(hasStatus(editor.importBlock(blockFile(QStringLiteral("first.bin"), 3)), Status::Done));
    const QByteArray afterFirst = romBytes();
    ASSERT_TRUE(hasStatus(editor.importBlock(blockFile(QStringLiteral("second.bin"), 4)), Status::Done));
    EXPECT_TRUE(hasStatus(editor.undoImport(), Status::Done));
    EXPECT_EQ(firstDifference(romBytes(), afterFirst), -1);
}

TEST_F(BlockOperationsTest, UndoBeforeAnyImportDoesNothing) {
    EXPECT_TRUE(hasStatus(editor.undoImport(), Status::NothingDone));
    EXPECT_EQ(firstDifference(romBytes(), original), -1);
}

// Even the same file chosen again starts without an undo copy.
TEST_F(BlockOperationsTest, ChoosingTheRomAgainDropsTheUndoCopy) {
    ASSERT_TRUE(hasStatus(editor.importBlock(blockFile(QStringLiteral("import.bin"), 3)), Status::Done));
    const QByteArray imported = romBytes();
    ASSERT_TRUE(hasStatus(editor.openRom(rom), Status::Done));
    EXPECT_FALSE(editor.undoCopy().has_value());
    EXPECT_TRUE(hasStatus(editor.undoImport(), Status::NothingDone));
    EXPECT_EQ(firstDifference(romBytes(), imported), -1);
}

// The undo copy remembers where it came from: another car or offset does not send it elsewhere.
TEST_F(BlockOperationsTest, UndoWritesBackWhereTheCopyWasTaken) {
    ASSERT_TRUE(hasStatus(editor.importBlock(blockFile(QStringLiteral("import.bin"), 3)), Status::Done));
    editor.chooseCar(2);
    ASSERT_TRUE(hasStatus(editor.changeOffset(QStringLiteral("700000")), Status::Done));
    EXPECT_TRUE(hasStatus(editor.undoImport(), Status::Done));
    EXPECT_EQ(firstDifference(romBytes(), original), -1);
}

// Undo takes back only its own change: when another program has written over the block since (a patcher, the
// command line, a second window), or a part of it, or cut the ROM short, Undo writes nothing and says so, and
// the outside change stays. Every undo the editor offers keeps to this: a block import, a picture, a palette
// written into the ROM.
TEST_F(BlockOperationsTest, UndoRefusesWhenTheRomChangedSinceItsChange) {
    struct Case {
        const char* name;
        std::function<Outcome()> change;
        std::function<QByteArray(const QByteArray&)> outside; // what another program makes of the ROM
    };
    const QString block = blockFile(QStringLiteral("import.bin"), 3);
    const QString sprite = folder.path(QStringLiteral("one.bmp"));
    ASSERT_TRUE(solidPicture(48, 48, qRgb(0, 0, 0)).save(sprite, "BMP"));
    const Case cases[] = {
        {"import, the whole block written over", [&] { return editor.importBlock(block); },
         [](const QByteArray& rom) { return withBytes(rom, blockAt(0), patternBytes(carBlockSize, 41)); }},
        {"import, one byte written over", [&] { return editor.importBlock(block); },
         [](const QByteArray& rom) {
             return withBytes(rom, blockAt(0) + carBlockSize - 1, QByteArray(1, '\x5A'));
         }},
        {"import, the ROM cut short", [&] { return editor.importBlock(block); },
         [](const QByteArray& rom) { return rom.left(blockAt(0) + 100); }},
        {"sprite", [&] { return editor.openSprite(sprite); },
         [](const QByteArray& rom) { return withBytes(rom, blockAt(0) + 10, patternBytes(20, 42)); }},
        {"palette", [&] { return editor.writePaletteToRom(0x8000); },
         [](const QByteArray& rom) { return withBytes(rom, 0x8000 + 30, QByteArray(1, '\x0E')); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startOver();
        ASSERT_TRUE(hasStatus(c.change(), Status::Done));
        const QByteArray changedOutside = c.outside(romBytes());
        ASSERT_NE(changedOutside, romBytes());
        writeFileBytes(rom, changedOutside);
        const Outcome undo = editor.undoImport();
        EXPECT_TRUE(hasStatus(undo, Status::Refused));
        EXPECT_TRUE(undo.reason.contains(QStringLiteral("changed by another program")))
            << undo.reason.toStdString();
        EXPECT_TRUE(undo.reason.contains(rom));
        EXPECT_EQ(firstDifference(romBytes(), changedOutside), -1);
    }
}

// What another program wrote elsewhere in the ROM is no reason to refuse, and stays after the Undo.
TEST_F(BlockOperationsTest, UndoKeepsChangesOutsideItsBlock) {
    ASSERT_TRUE(hasStatus(editor.importBlock(blockFile(QStringLiteral("import.bin"), 3)), Status::Done));
    const QByteArray outside = patternBytes(64, 43);
    writeFileBytes(rom, withBytes(romBytes(), blockAt(1), outside));
    EXPECT_TRUE(hasStatus(editor.undoImport(), Status::Done));
    EXPECT_EQ(firstDifference(romBytes(), withBytes(original, blockAt(1), outside)), -1);
}

// The block is read from the ROM just before it is replaced, so a change made by another program since
// the ROM was chosen is what Undo brings back, never an older copy.
TEST_F(BlockOperationsTest, ImportTakesItsUndoCopyFromTheRomAsItIsNow) {
    const QByteArray changedElsewhere = withBytes(original, blockAt(0) + 500, patternBytes(3000, 40));
    writeFileBytes(rom, changedElsewhere);
    ASSERT_TRUE(hasStatus(editor.importBlock(blockFile(QStringLiteral("import.bin"), 3)), Status::Done));
    EXPECT_TRUE(hasStatus(editor.undoImport(), Status::Done));
    EXPECT_EQ(firstDifference(romBytes(), changedElsewhere), -1);
}

// A failed import writes nothing and leaves the undo copy of the last import that was written.
TEST_F(BlockOperationsTest, FailedImportKeepsTheRomAndTheEarlierUndoCopy) {
    const QString first = blockFile(QStringLiteral("first.bin"), 3);
    const QString second = blockFile(QStringLiteral("second.bin"), 4);
    const QString subfolder = folder.path(QStringLiteral("folder.bin"));
    ASSERT_TRUE(QDir().mkdir(subfolder));
    TestFolder elsewhere; // odd files, away from the folder whose files are compared
    const QString fifo = elsewhere.path(QStringLiteral("fifo.bin"));
    const bool hasFifos = makeFifo(fifo);
    const QString device = linkToDevice(elsewhere.path(QStringLiteral("zero.bin")));
    struct Case {
        const char* name;
        std::function<bool()> arrange; // false when this machine cannot show the failure
        QString importPath;
        qint64 fileSizeLimit; // 0: none
    };
    const std::vector<Case> cases = {
        {"import file missing", [] { return true; }, folder.path(QStringLiteral("missing.bin")), 0},
        {"import file is a folder", [] { return true; }, subfolder, 0},
        {"import file is a FIFO without a writer", [&] { return hasFifos; }, fifo, 0},
        {"import file is /dev/zero through a link", [] { return true; }, device, 0},
        {"read-only ROM",
         [&] {
             QFile::setPermissions(rom, QFile::ReadOwner);
             return !QFile(rom).open(QIODevice::ReadWrite); // not so for a user who may write anything
         },
         second, 0},
        // Writes at or past the file-size limit fail for every user, the superuser too.
        {"ROM cannot be written", [] { return fileSizeLimitsExist(); }, second, qint64(blockAt(0))},
        {"block beyond the largest position",
         [&] {
             editor.chooseCar(1);
             editor.setFirstCarOffset(2147483647);
             return true;
         },
         second, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startOver();
        ASSERT_TRUE(hasStatus(editor.importBlock(first), Status::Done));
        const QByteArray afterFirst = romBytes();
        const bool shown = c.arrange();
        Outcome outcome;
        {
            std::optional<FileSizeLimit> limit;
            if (c.fileSizeLimit > 0 && shown)
                limit.emplace(c.fileSizeLimit);
            outcome = editor.importBlock(c.importPath);
        }
        QFile::setPermissions(rom, QFile::ReadOwner | QFile::WriteOwner);
        if (!shown)
            continue;
        EXPECT_TRUE(hasStatus(outcome, Status::Failed));
        EXPECT_FALSE(outcome.reason.isEmpty());
        EXPECT_EQ(firstDifference(romBytes(), afterFirst), -1);
        EXPECT_EQ(filesInFolder(), (QStringList{"first.bin", "game.bin", "game.bin.history", "second.bin"}));

        EXPECT_TRUE(hasStatus(editor.undoImport(), Status::Done)); // the block from before the first import
        EXPECT_EQ(firstDifference(romBytes(), original), -1);
    }
}

TEST_F(BlockOperationsTest, ImportWithTheRomRemovedFailsAndCreatesNothing) {
    const QString path = blockFile(QStringLiteral("import.bin"), 3);
    QFile::remove(rom);
    EXPECT_TRUE(hasStatus(editor.importBlock(path), Status::Failed));
    EXPECT_FALSE(fileExists(rom));
    EXPECT_FALSE(editor.undoCopy().has_value());
}

// A ROM that another program replaced by a FIFO or a device after it was chosen: every operation on it
// fails at once (nothing waits for a writer or reads without end), writes nothing anywhere, and leaves the
// FIFO or link what it was.
TEST_F(BlockOperationsTest, RomReplacedByAFifoOrADeviceFailsAtOnce) {
#ifdef _WIN32
    SKIP_ON_WINDOWS("no FIFOs, and no links to devices");
#else
    const QString block = blockFile(QStringLiteral("import.bin"), 3);
    const QString sprite = folder.path(QStringLiteral("sprite.bmp"));
    writeFileBytes(sprite, encoded(solidPicture(48, 48, qRgb(255, 0, 255)), "BMP"));
    const QString target = folder.path(QStringLiteral("target.bin"));
    struct Replacement {
        const char* name;
        std::function<void()> make;
        mode_t type; // what lstat must still find
    };
    const std::vector<Replacement> replacements = {
        {"FIFO without a writer", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(rom).constData(), 0600), 0); },
         S_IFIFO},
        {"link to /dev/zero", [&] { ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), rom)); }, S_IFLNK},
    };
    const std::vector<std::pair<const char*, std::function<Outcome()>>> operations = {
        {"export", [&] { return editor.exportBlock(target); }},
        {"import", [&] { return editor.importBlock(block); }},
        {"undo", [&] { return editor.undoImport(); }},
        {"save sprite", [&] { return editor.saveSprite(target); }},
        {"save sheet", [&] { return editor.saveSpriteSheet(target); }},
        {"open sprite", [&] { return editor.openSprite(sprite); }},
    };
    for (const Replacement& r : replacements) {
        SCOPED_TRACE(r.name);
        startOver();
        ASSERT_TRUE(hasStatus(editor.importBlock(block), Status::Done)); // so that undo has a copy to write
        ASSERT_TRUE(QFile::remove(rom));
        r.make();
        for (const auto& [name, operation] : operations) {
            SCOPED_TRACE(name);
            const Outcome outcome = operation();
            EXPECT_TRUE(hasStatus(outcome, Status::Failed));
            EXPECT_TRUE(outcome.reason.contains(QStringLiteral("not a regular file")))
                << outcome.reason.toStdString();
            EXPECT_FALSE(fileExists(target));
            struct stat status {};
            ASSERT_EQ(::lstat(QFile::encodeName(rom).constData(), &status), 0);
            EXPECT_EQ(status.st_mode & S_IFMT, r.type);
        }
        ASSERT_TRUE(QFile::remove(rom));
    }
#endif
}

namespace {

// Imports first into car 0, then second into car 1. With the room for the second's new ROM missing (outOfRoom
// runs the import with it missing), that import fails, the ROM stays byte for byte as it was, nothing is
// left beside it, and Undo still brings back the block from before the first import.
void expectImportOutOfRoomToFail(const QString& rom, const QString& first, const QString& second,
                                 const std::function<Outcome(const std::function<Outcome()>&)>& outOfRoom) {
    const QByteArray original = readFileBytes(rom);
    CarEditor editor;
    // The room is measured for the ROM alone (RomHistoryTest fills it with history).
    editor.keepHistory(false);
    ASSERT_TRUE(hasStatus(editor.openRom(rom), Status::Done));
    ASSERT_TRUE(hasStatus(editor.importBlock(first), Status::Done));
    const QByteArray afterFirst = readFileBytes(rom);
    const QStringList files =
        QDir(QFileInfo(rom).path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);

    editor.chooseCar(1);
    const Outcome outcome = outOfRoom([&] { return editor.importBlock(second); });
    EXPECT_TRUE(hasStatus(outcome, Status::Failed));
    EXPECT_FALSE(outcome.reason.isEmpty());
    EXPECT_EQ(firstDifference(readFileBytes(rom), afterFirst), -1);
    EXPECT_EQ(QDir(QFileInfo(rom).path())
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              files);
    ASSERT_TRUE(editor.undoCopy().has_value());
    EXPECT_EQ(editor.undoCopy()->position, blockAt(0));

    EXPECT_TRUE(hasStatus(editor.undoImport(), Status::Done));
    EXPECT_EQ(firstDifference(readFileBytes(rom), original), -1);
}

} // namespace

// The disk fills up before an import: the ROM lies on a tmpfs with room for two copies of it (the old and the
// new one beside it), and another file takes half of that room for the second import. Mounting one needs the
// superuser and a private mount namespace, which this test makes in a child process; where that is not
// allowed, it is skipped, and the next test stands in.
TEST_F(BlockOperationsTest, ImportOnAFullDiskChangesNothing) {
#ifdef _WIN32
    SKIP_ON_WINDOWS("no tmpfs to mount as a small disk");
#else
    const QString first = blockFile(QStringLiteral("first.bin"), 3);
    const QString second = blockFile(QStringLiteral("second.bin"), 4);
    const QString disk = folder.path(QStringLiteral("disk"));
    ASSERT_TRUE(QDir().mkdir(disk));
    constexpr int cannotMount = 77;
    std::fflush(nullptr); // or the child would write out this process's buffered output again
    const pid_t child = ::fork();
    if (child == 0) {
        // Single-threaded here, as unshare needs; the tmpfs goes with the child.
        const QByteArray room = "size=" + QByteArray::number(2 * romSize + 40000);
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", QFile::encodeName(disk).constData(), "tmpfs", 0, room.constData()) != 0)
            ::_exit(cannotMount);
        const QString diskRom = disk + QStringLiteral("/game.bin");
        writeFileBytes(diskRom, original);
        const QString filler = disk + QStringLiteral("/filler");
        expectImportOutOfRoomToFail(diskRom, first, second, [&](const std::function<Outcome()>& import) {
            writeFileBytes(filler, QByteArray(romSize / 2, 'f'));
            const Outcome outcome = import();
            QFile::remove(filler);
            return outcome;
        });
        std::fflush(nullptr);
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == cannotMount)
        GTEST_SKIP()
            << "no tmpfs can be mounted here (it needs the superuser); the file-size limit test stands in";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the import on a full tmpfs went wrong (see above)";
#endif
}

// The file-size limit fails the write the way a full disk does, for any user.
TEST_F(BlockOperationsTest, ImportUnderTheFileSizeLimitChangesNothing) {
    if (!fileSizeLimitsExist())
        SKIP_ON_WINDOWS("no file-size limit");
    expectImportOutOfRoomToFail(
        rom, blockFile(QStringLiteral("first.bin"), 3), blockFile(QStringLiteral("second.bin"), 4),
        [](const std::function<Outcome()>& import) {
            FileSizeLimit limit(romSize - 5000); // the new ROM cannot be written whole
            return import();
        });
}

// A dump's size is fixed: an import whose block would reach past the end of the ROM (a wrong offset, most
// likely) is refused with the position and the ROM's size, whether it lies partly or wholly past the end, as
// a single block or in a batch of sheets.
TEST_F(BlockOperationsTest, ImportPastTheEndOfTheRomIsRefused) {
    const QString sheet = folder.path(QStringLiteral("sheet.bmp"));
    ASSERT_TRUE(solidPicture(432, 240, qRgb(0, 0, 0)).save(sheet, "BMP"));
    for (const qint64 offset : {qint64(original.size()) - 1000, qint64(original.size()) + 5000}) {
        SCOPED_TRACE(offset);
        ASSERT_TRUE(hasStatus(editor.changeOffset(QString::number(offset)), Status::Done));
        const QString expected =
            QStringLiteral("The block at position %1 (51840 bytes) would reach past the end "
                           "of %2, which has %3 bytes: a change never makes the ROM longer, "
                           "so nothing was written. Check the offset")
                .arg(offset)
                .arg(rom)
                .arg(original.size());
        for (const Outcome& outcome :
             {editor.importBlock(blockFile(QStringLiteral("import.bin"), 3)), editor.openSpriteSheet(sheet),
              editor.openSpriteSheets({{0, sheet}})}) {
            EXPECT_TRUE(hasStatus(outcome, Status::Refused));
            EXPECT_EQ(outcome.reason, expected);
        }
        EXPECT_EQ(firstDifference(romBytes(), original), -1);
        EXPECT_FALSE(editor.undoCopy().has_value());
    }
}

// ---------------------------------------------------------------------------------------------------------
// The first car's offset

// Each answer is checked where it matters: the block that export then reads.
TEST_F(BlockOperationsTest, ChangeOffsetAcceptsNumbersInEveryForm) {
    const std::vector<std::pair<QString, std::int32_t>> cases = {
        {"$BF500", 783616}, {"0xbf500", 783616}, {"xBF500", 783616}, {"0XBF500", 783616}, {"1000", 1000},
        {"+1000", 1000},    {"  12", 12},        {"-5", 0},          {"-$10", 0},         {"0", 0}};
    for (const auto& [answer, expected] : cases) {
        SCOPED_TRACE(answer.toStdString());
        editor.setFirstCarOffset(4242);
        EXPECT_TRUE(hasStatus(editor.changeOffset(answer), Status::Done));
        EXPECT_EQ(editor.firstCarOffset(), expected);
        const QString target = folder.path(QStringLiteral("car.bin"));
        ASSERT_TRUE(hasStatus(editor.exportBlock(target), Status::Done));
        EXPECT_EQ(firstDifference(readFileBytes(target), original.mid(expected, carBlockSize)), -1);
    }
}

TEST_F(BlockOperationsTest, NonNumericOffsetIsRefusedAndChangesNothing) {
    for (const QString& answer :
         {QStringLiteral("abc"), QString(), QStringLiteral("12abc"), QStringLiteral("$"),
          QStringLiteral("0x"), QStringLiteral("1 000"), QStringLiteral("2147483648")}) {
        SCOPED_TRACE(answer.toStdString());
        editor.setFirstCarOffset(1000);
        const Outcome outcome = editor.changeOffset(answer);
        EXPECT_TRUE(hasStatus(outcome, Status::Refused));
        EXPECT_EQ(outcome.reason, QStringLiteral("'%1' is not a valid integer value").arg(answer));
        EXPECT_EQ(editor.firstCarOffset(), 1000);
    }
}

// A block beyond what a 32-bit position reaches cannot be read or written: nothing happens to any file.
TEST_F(BlockOperationsTest, BlockBeyondTheLargestPositionIsNeitherReadNorWritten) {
    editor.setFirstCarOffset(2147483647); // as the command line's --offset may; Change Offset refuses it
    editor.chooseCar(1);
    QImage preview;
    ASSERT_TRUE(editor.renderPreview(preview));
    QImage colourZero(preview.size(), QImage::Format_RGB32);
    colourZero.fill(editor.palette().colour(0));
    EXPECT_EQ(preview, colourZero);

    EXPECT_TRUE(hasStatus(editor.importBlock(blockFile(QStringLiteral("import.bin"), 3)), Status::Failed));
    const QString exported = folder.path(QStringLiteral("export.bin"));
    EXPECT_TRUE(hasStatus(editor.exportBlock(exported), Status::Failed));
    const QString sprite = folder.path(QStringLiteral("sprite.bmp"));
    writeFileBytes(sprite, encoded(solidPicture(48, 48, qRgb(255, 0, 255)), "BMP"));
    EXPECT_TRUE(hasStatus(editor.openSprite(sprite), Status::Failed));
    EXPECT_EQ(firstDifference(romBytes(), original), -1);
    EXPECT_FALSE(fileExists(exported));
    EXPECT_FALSE(editor.undoCopy().has_value());
}

// The ROM never grows: a change of a block near the top of the positions is refused with the block's
// position and the ROM's size, and Change Offset refuses to place a block beyond the largest ROM.
TEST_F(BlockOperationsTest, ChangeThatWouldGrowTheRomBeyondItsLargestSizeIsRefused) {
    const QString file = blockFile(QStringLiteral("import.bin"), 3);
    editor.setFirstCarOffset(2147000000);
    editor.chooseCar(9);
    const Outcome outcome = editor.importBlock(file);
    EXPECT_TRUE(hasStatus(outcome, Status::Refused));
    EXPECT_EQ(outcome.reason,
              QStringLiteral("The block at position 2147466560 (51840 bytes) would reach past the "
                             "end of %1, which has 2097152 bytes: a change never makes the ROM "
                             "longer, so nothing was written. Check the offset")
                  .arg(rom));
    EXPECT_EQ(firstDifference(romBytes(), original), -1);
    EXPECT_FALSE(editor.undoCopy());

    const std::int32_t lastThatFits = std::int32_t(maxRomFileSize - carSlotCount * carBlockSize);
    for (const std::int32_t offset : {lastThatFits + 1, std::int32_t(2147000000)}) {
        const Outcome refused = editor.changeOffset(QString::number(offset));
        EXPECT_TRUE(hasStatus(refused, Status::Refused));
        EXPECT_TRUE(refused.reason.startsWith(QStringLiteral("Offset %1 would place the last car's block at "
                                                             "position %2, beyond 67108864 bytes")
                                                  .arg(offset)
                                                  .arg(offset + 9 * carBlockSize)))
            << refused.reason.toStdString();
        EXPECT_EQ(editor.firstCarOffset(), 2147000000);
    }
    EXPECT_TRUE(hasStatus(editor.changeOffset(QString::number(lastThatFits)), Status::Done));
}

// An export of a block the ROM does not hold says so instead of writing zeros: refused when none of it is in
// the ROM, done with a warning when part of it is.
TEST_F(BlockOperationsTest, ExportOfABlockOutsideTheRomSaysSo) {
    const QString exported = folder.path(QStringLiteral("export.bin"));
    const QString sheet = folder.path(QStringLiteral("sheet.png"));
    const QString sprite = folder.path(QStringLiteral("sprite.png"));
    editor.setFirstCarOffset(std::int32_t(romSize));
    for (const std::function<Outcome()>& save : std::vector<std::function<Outcome()>>{
             [&] { return editor.exportBlock(exported); }, [&] { return editor.saveSpriteSheet(sheet); },
             [&] { return editor.saveSprite(sprite); }}) {
        const Outcome outcome = save();
        EXPECT_TRUE(hasStatus(outcome, Status::Refused));
        EXPECT_EQ(
            outcome.reason,
            QStringLiteral("The block at position %1 lies past the end of %2 (%3 bytes); nothing was written")
                .arg(romSize)
                .arg(rom)
                .arg(romSize));
    }
    EXPECT_FALSE(fileExists(exported) || fileExists(sheet) || fileExists(sprite));

    editor.setFirstCarOffset(std::int32_t(romSize - 2000));
    const Outcome partly = editor.exportBlock(exported);
    EXPECT_TRUE(hasStatus(partly, Status::Done));
    EXPECT_EQ(partly.warning,
              QStringLiteral("The block at position %1 runs past the end of %2 (%3 bytes): its "
                             "last %4 bytes were written as zeros")
                  .arg(romSize - 2000)
                  .arg(rom)
                  .arg(romSize)
                  .arg(carBlockSize - 2000));
    EXPECT_EQ(readFileBytes(exported), original.right(2000) + QByteArray(carBlockSize - 2000, '\0'));
    const Outcome spriteInside = editor.saveSprite(sprite); // sprite 1 lies wholly inside: nothing to say
    EXPECT_TRUE(hasStatus(spriteInside, Status::Done));
    EXPECT_EQ(spriteInside.warning, QString());
}
