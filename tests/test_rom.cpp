// The car block store, checked as bytes on disk: choosing the ROM and the car, export, import, undo and
// the first car's offset, with the failures that must leave files as they were.
#include "support/FormFixture.h"
#include <QDir>
#include <QFile>
#include <csignal>
#include <functional>
#include <sys/resource.h>

namespace {

const QString done = QStringLiteral("Done!");
const QString error = QStringLiteral("Error!");

// Builds the file a correct write should leave. The ROM is taken by value, so the caller's bytes
// stay as they were.
QByteArray withBlock(QByteArray rom, qint64 position, const QByteArray& block) {
    // The file first grows to the end of the block, so any gap before the block reads as zeros.
    // With 10 bytes, position 12 and a 4-byte block it grows to 16, and bytes 10 and 11 stay zero.
    if (rom.size() < position + block.size())
        rom.append(QByteArray(position + block.size() - rom.size(), '\0'));
    rom.replace(position, block.size(), block);
    return rom;
}

qint64 blockAt(int car, qint64 firstCarOffset = defaultFirstCarOffset) {
    // Widening the car number first keeps the product in 64 bits.
    return firstCarOffset + qint64(car) * carBlockSize;
}

QByteArray bytesOf(const CarBlock& block) {
    // The explicit length keeps zero bytes inside the block from ending the copy early.
    return QByteArray(reinterpret_cast<const char*>(block.data()), carBlockSize);
}

} // namespace

// Tests compare the ROM file with the bytes read before the form first used it, so a stray write
// anywhere in the file shows up, not only one inside the current block.
class CarBlockStoreTest : public FormFixture {
  protected:
    void SetUp() override {
        rom = makeRom();
        original = readFileBytes(rom);
        browseRom(rom);
        // Choosing the ROM leaves its own entries in the record. Clearing them lets a test count
        // only the dialogs and messages it causes.
        ui.clearRecord();
    }
    void importFile(const QString& path) {
        // The answer is queued before the click, because the dialog opens and closes inside it.
        ui.chooseFileNext(path);
        form->Button3->Click();
    }
    void exportTo(const QString& path) {
        ui.chooseFileNext(path);
        form->Button2->Click();
    }
    void changeOffset(const QString& answer) {
        ui.enterTextNext(answer);
        form->Button6->Click();
    }
    // The sprite the preview holds, as the bytes it was decoded from.
    QByteArray shownSprite() {
        std::array<std::uint8_t, spriteBytes> bytes{};
        // Encoding the work image again gives bytes that can be compared directly with the ROM,
        // independent of the palette.
        state->workImage.encodeSprite(bytes.data());
        return QByteArray(reinterpret_cast<const char*>(bytes.data()), spriteBytes);
    }

    QString rom;
    QByteArray original;
};

TEST_F(CarBlockStoreTest, BrowseShowsTheFirstSpriteOfTheChosenCar) {
    EXPECT_TRUE(state->romLoaded);
    EXPECT_EQ(form->Edit1->Text(), rom);
    EXPECT_EQ(state->romFileName, rom);
    EXPECT_EQ(bytesOf(state->carBlock), original.mid(blockAt(0), carBlockSize));
    EXPECT_EQ(shownSprite(), original.mid(blockAt(0), spriteBytes));
    EXPECT_EQ(ui.fileDialogs().size(), 0u);
    EXPECT_NE(form->PaintBox1->surface().image().pixel(0, 0), qRgb(240, 240, 240)); // the sprite was drawn
}

TEST_F(CarBlockStoreTest, CancelledBrowseChangesNothing) {
    ui.cancelFileNext();
    form->Button1->Click();
    EXPECT_EQ(state->romFileName, rom);
    EXPECT_TRUE(ui.messages().isEmpty());
}

TEST_F(CarBlockStoreTest, ChoosingACarProposesItsNameAndShowsItsBlock) {
    form->RadioGroupGFX->button(5)->click();
    EXPECT_EQ(state->carIndex, 5);
    EXPECT_EQ(form->SaveDialogExport->FileName, "- Explosion.bin");
    EXPECT_EQ(form->OpenDialogImport->FileName, "- Explosion.bin");
    EXPECT_EQ(bytesOf(state->carBlock), original.mid(blockAt(5), carBlockSize));

    exportTo(folder.path("explosion.bin"));
    ASSERT_EQ(ui.fileDialogs().size(), 1u);
    // The dialog itself must have offered the proposed name, not just the component that holds it.
    EXPECT_EQ(ui.fileDialogs()[0].fileName, "- Explosion.bin");
}

TEST_F(CarBlockStoreTest, ExportWritesExactlyTheBlockAndLeavesTheRomAlone) {
    form->RadioGroupGFX->button(9)->click();
    const QString target = folder.path("car.bin");
    exportTo(target);
    EXPECT_EQ(ui.messages(), QStringList{done});
    EXPECT_EQ(readFileBytes(target), original.mid(blockAt(9), carBlockSize));
    EXPECT_EQ(readFileBytes(rom), original);
}

TEST_F(CarBlockStoreTest, ExportFromARomEndingInsideTheBlockPadsWithZeros) {
    const QString shortRom = folder.path("short.bin");
    // Only the first 1000 bytes of car 0 exist in this ROM; the exported file must still have the
    // full block size, with zeros after them.
    const qint64 size = blockAt(0) + 1000;
    writeFileBytes(shortRom, original.left(size));
    browseRom(shortRom);
    const QString target = folder.path("car.bin");
    exportTo(target);
    EXPECT_EQ(ui.messages(), QStringList{done});
    EXPECT_EQ(readFileBytes(target), original.mid(blockAt(0), 1000) + QByteArray(carBlockSize - 1000, '\0'));
}

TEST_F(CarBlockStoreTest, ExportThatCannotReadTheRomLeavesAnExistingTargetUntouched) {
    const QString target = folder.path("precious.bin");
    writeFileBytes(target, "work the user wants to keep");
    // The ROM disappears after it was chosen, so the form still has its path and only the read
    // during export fails. The target must not have been emptied by then.
    QFile::remove(rom);
    exportTo(target);
    EXPECT_EQ(ui.messages(), QStringList{error});
    EXPECT_EQ(readFileBytes(target), QByteArray("work the user wants to keep"));
}

TEST_F(CarBlockStoreTest, ExportThatCannotBeWrittenInFullLeavesTheTargetAsItWas) {
    const QString target = folder.path("precious.bin");
    writeFileBytes(target, "work the user wants to keep");
    // By default this signal ends the process when a write passes the file-size limit. Ignored, it
    // lets the write fail with an error the export can report.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit limit = saved;
    // Only the soft limit is lowered, so it can be raised again without special rights.
    limit.rlim_cur = carBlockSize / 2; // the disk fills up halfway through the block
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    exportTo(target);
    // The limit covers the whole process, so it is lifted before anything else needs to write.
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(ui.messages(), QStringList{error});
    EXPECT_EQ(readFileBytes(target), QByteArray("work the user wants to keep"));
    const QStringList expectedFiles{"game.bin", "precious.bin"}; // no half-written leftovers
    // The names are listed in sorted order, and the expected list follows it.
    EXPECT_EQ(QDir(folder.path(".")).entryList(QDir::Files), expectedFiles);
}

TEST_F(CarBlockStoreTest, ExportIntoAMissingFolderSaysError) {
    exportTo(folder.path("no-such-folder/car.bin"));
    EXPECT_EQ(ui.messages(), QStringList{error});
}

TEST_F(CarBlockStoreTest, CancelledExportDoesNothing) {
    ui.cancelFileNext();
    form->Button2->Click();
    EXPECT_TRUE(ui.messages().isEmpty());
}

TEST_F(CarBlockStoreTest, ImportReplacesOnlyTheCurrentBlock) {
    struct Case {
        const char* name;
        qint64 fileSize;
    };
    // The sizes cover the three cases: an exact fit, a 1000-byte file filled up with zeros, and a
    // file whose last 777 bytes are dropped.
    for (const Case& c : {Case{"whole block", carBlockSize}, Case{"short file", 1000},
                          Case{"long file", carBlockSize + 777}}) {
        SCOPED_TRACE(c.name);
        // The previous round changed the ROM, so each round starts again from the original bytes
        // and a fresh load.
        writeFileBytes(rom, original);
        browseRom(rom);
        // Car 3 has blocks before and after it, so a write at the wrong place or of the wrong
        // length would damage a neighbour and fail the comparison.
        form->RadioGroupGFX->button(3)->click();
        ui.clearRecord();
        const QByteArray file = patternBytes(c.fileSize, 99);
        const QString path = folder.path("import.bin");
        writeFileBytes(path, file);
        importFile(path);
        EXPECT_EQ(ui.messages(), QStringList{done});
        // At most one block is kept, then zeros fill the rest: carBlockSize - 1000 of them for the
        // short file, none for the other two.
        QByteArray block = file.left(carBlockSize);
        block.append(QByteArray(carBlockSize - block.size(), '\0'));
        EXPECT_EQ(readFileBytes(rom), withBlock(original, blockAt(3), block));
        EXPECT_TRUE(state->undoAvailable);
        EXPECT_EQ(shownSprite(), block.left(spriteBytes)); // the preview shows what is now in the ROM
        // Going back to car 0 makes the next round's click on car 3 a real change again.
        form->RadioGroupGFX->button(0)->click();
    }
}

TEST_F(CarBlockStoreTest, ExportThenImportOfTheSameFileLeavesTheRomUnchanged) {
    const QString path = folder.path("car.bin");
    exportTo(path);
    importFile(path);
    EXPECT_EQ(ui.messages(), (QStringList{done, done}));
    EXPECT_EQ(readFileBytes(rom), original);
    // An import counts as undoable even when it writes the same bytes that were there.
    EXPECT_TRUE(state->undoAvailable);
}

TEST_F(CarBlockStoreTest, CancelledImportStillRefreshesFromTheRom) {
    const QByteArray changed = patternBytes(carBlockSize, 5);
    // The file changes without the form knowing, so the preview can match the new bytes only if
    // the cancelled import reads the ROM again.
    writeFileBytes(rom, withBlock(original, blockAt(0), changed));
    ui.cancelFileNext();
    form->Button3->Click();
    EXPECT_TRUE(ui.messages().isEmpty());
    EXPECT_EQ(shownSprite(), changed.left(spriteBytes));
    EXPECT_FALSE(state->undoAvailable);
}

TEST_F(CarBlockStoreTest, UndoRestoresTheBlockAndCanBeRepeated) {
    const QString path = folder.path("import.bin");
    writeFileBytes(path, patternBytes(carBlockSize, 3));
    importFile(path);
    form->Button4->Click();
    EXPECT_EQ(readFileBytes(rom), original);
    // The second undo writes the same saved block again; it does not swap back to the imported
    // one. The three messages belong to the import and the two undos.
    form->Button4->Click();
    EXPECT_EQ(readFileBytes(rom), original);
    EXPECT_EQ(ui.messages(), (QStringList{done, done, done}));
    EXPECT_TRUE(state->undoAvailable);
}

TEST_F(CarBlockStoreTest, UndoBeforeAnyImportOnlyRefreshes) {
    form->Button4->Click();
    EXPECT_TRUE(ui.messages().isEmpty());
    EXPECT_EQ(readFileBytes(rom), original);
}

TEST_F(CarBlockStoreTest, ChoosingTheRomAgainDropsTheUndoCopy) {
    const QString path = folder.path("import.bin");
    writeFileBytes(path, patternBytes(carBlockSize, 3));
    importFile(path);
    // Choosing the very same path is enough to drop the copy, so the undo below has nothing to
    // write and the imported block stays.
    browseRom(rom);
    EXPECT_FALSE(state->undoAvailable);
    ui.clearRecord();
    form->Button4->Click();
    EXPECT_TRUE(ui.messages().isEmpty());
    EXPECT_EQ(readFileBytes(rom), withBlock(original, blockAt(0), patternBytes(carBlockSize, 3)));
}

// The undo copy remembers where it came from: changing car or offset does not send it elsewhere.
TEST_F(CarBlockStoreTest, UndoWritesBackWhereTheCopyWasTaken) {
    const QString path = folder.path("import.bin");
    writeFileBytes(path, patternBytes(carBlockSize, 3));
    importFile(path);
    form->RadioGroupGFX->button(2)->click();
    // Both the car and the offset now point away from the block that was imported, so an undo
    // using the current position would leave the import in place and damage other bytes.
    changeOffset("700000");
    ui.clearRecord();
    form->Button4->Click();
    EXPECT_EQ(ui.messages(), QStringList{done});
    EXPECT_EQ(readFileBytes(rom), original);
}

// A failed import leaves the undo copy of the last import that was written.
TEST_F(CarBlockStoreTest, FailedImportKeepsTheEarlierUndoCopy) {
    const QString first = folder.path("first.bin");
    writeFileBytes(first, patternBytes(carBlockSize, 3));
    const QString second = folder.path("second.bin");
    writeFileBytes(second, patternBytes(carBlockSize, 4));

    rlimit savedLimit{};
    // Read here because every round restores this limit, also those that never change it. Left at
    // zero it would block all later file writes.
    getrlimit(RLIMIT_FSIZE, &savedLimit);
    struct Failure {
        const char* name;
        std::function<bool()> arrange; // false when this machine cannot show the failure
        QString importPath;
    };
    // The lambdas run later, inside the loop, and refer to the test's own ROM path and saved
    // limit.
    const std::vector<Failure> failures = {
        {"import file missing", [] { return true; }, folder.path("missing.bin")},
        {"read-only ROM",
         [&] {
             QFile::setPermissions(rom, QFile::ReadOwner);
             // Opening for read and write shows whether the permission really holds, and does not
             // shorten the file.
             return !QFile(rom).open(QIODevice::ReadWrite); // not so for a user who may write anything
         },
         second},
        {"ROM refuses the write",
         [&] {
             // Writes at or past the file-size limit fail for every user, the superuser too.
             std::signal(SIGXFSZ, SIG_IGN);
             rlimit limit{};
             getrlimit(RLIMIT_FSIZE, &limit);
             savedLimit = limit;
             // The block of car 0 starts exactly at the limit, so not even its first byte can be
             // written and the ROM keeps its contents.
             limit.rlim_cur = blockAt(0);
             return setrlimit(RLIMIT_FSIZE, &limit) == 0;
         },
         second},
    };
    for (const Failure& failure : failures) {
        SCOPED_TRACE(failure.name);
        writeFileBytes(rom, original);
        browseRom(rom);
        // This import must succeed before the failure is arranged, as it creates the undo copy
        // that has to survive.
        importFile(first);
        const QByteArray afterFirst = readFileBytes(rom);
        // Makes sure the first import changed the ROM; otherwise the later comparisons would prove
        // nothing.
        ASSERT_NE(afterFirst, original);

        const bool shown = failure.arrange();
        ui.clearRecord();
        importFile(failure.importPath);
        // Permissions and limit are put back before the checks and before a skipped round moves
        // on, because the undo and the next round must be able to write.
        QFile::setPermissions(rom, QFile::ReadOwner | QFile::WriteOwner);
        setrlimit(RLIMIT_FSIZE, &savedLimit);
        if (!shown)
            continue;
        EXPECT_EQ(ui.messages(), QStringList{error});
        EXPECT_EQ(readFileBytes(rom), afterFirst);

        form->Button4->Click(); // still the block from before the first import
        EXPECT_EQ(readFileBytes(rom), original);
    }
}

TEST_F(CarBlockStoreTest, ImportFromAMissingFileSaysErrorAndWritesNothing) {
    importFile(folder.path("missing.bin"));
    EXPECT_EQ(ui.messages(), QStringList{error});
    EXPECT_EQ(readFileBytes(rom), original);
    EXPECT_FALSE(state->undoAvailable);
}

// A block that could not be read is never written back: no zeros over a car.
TEST_F(CarBlockStoreTest, ImportOverABlockThatCouldNotBeReadWritesNothing) {
    const QString path = folder.path("import.bin");
    writeFileBytes(path, patternBytes(carBlockSize, 3));

    // The order matters: the refresh must fail while the file is gone, and the file must be whole
    // again before the import. The error then comes from the remembered failed read, not from a
    // missing ROM.
    QFile::remove(rom);
    form->RadioGroupGFX->button(1)->click(); // the refresh cannot read the ROM
    writeFileBytes(rom, original);           // the file is back before the import
    ui.clearRecord();
    importFile(path);
    EXPECT_EQ(ui.messages(), QStringList{error});
    EXPECT_EQ(readFileBytes(rom), original);
    EXPECT_FALSE(state->undoAvailable);
}

TEST_F(CarBlockStoreTest, ImportWithAMissingRomSaysError) {
    const QString path = folder.path("import.bin");
    writeFileBytes(path, patternBytes(carBlockSize, 3));
    QFile::remove(rom);
    importFile(path);
    EXPECT_EQ(ui.messages(), QStringList{error});
    // The import must not create a new ROM holding nothing but one block.
    EXPECT_FALSE(fileExists(rom));
}

TEST_F(CarBlockStoreTest, ChangeOffsetAcceptsNumbersInEveryForm) {
    const std::vector<std::pair<QString, std::int32_t>> cases = {
        {"$BF500", 783616}, {"0xbf500", 783616}, {"xBF500", 783616}, {"1000", 1000}, {"-5", 0}, {"  12", 12}};
    for (const auto& [answer, expected] : cases) {
        SCOPED_TRACE(answer.toStdString());
        changeOffset(answer);
        EXPECT_EQ(state->firstCarOffset, expected);
    }
    EXPECT_TRUE(ui.errors().isEmpty());
}

TEST_F(CarBlockStoreTest, ChangeOffsetAsksWithTheCurrentOffsetAndMovesThePreview) {
    changeOffset("1000");
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].caption, "First car Offset");
    EXPECT_EQ(ui.shown[0].text,
              "Enter offset of the first car:\n(Don't change this if you don't know what this is)");
    // The current offset is offered in decimal, whichever form it was typed in.
    EXPECT_EQ(ui.shown[0].value, "783616");
    EXPECT_EQ(bytesOf(state->carBlock), original.mid(1000, carBlockSize));

    ui.cancelTextNext(); // cancelling keeps the offset, and still refreshes
    const QByteArray changed = patternBytes(carBlockSize, 8);
    // New bytes at the kept offset make the refresh visible.
    writeFileBytes(rom, withBlock(original, 1000, changed));
    form->Button6->Click();
    EXPECT_EQ(state->firstCarOffset, 1000);
    EXPECT_EQ(shownSprite(), changed.left(spriteBytes));
}

TEST_F(CarBlockStoreTest, NonNumericOffsetKeepsTheOffsetAndDoesNotRefresh) {
    const QByteArray changed = patternBytes(carBlockSize, 8);
    // The ROM on disk now differs from what is shown, so a refresh after the refused answer would
    // give the preview away; it must keep the old sprite.
    writeFileBytes(rom, withBlock(original, blockAt(0), changed));
    changeOffset("abc");
    EXPECT_EQ(ui.errors(), QStringList{"'abc' is not a valid integer value"});
    EXPECT_EQ(state->firstCarOffset, defaultFirstCarOffset);
    EXPECT_EQ(shownSprite(), original.mid(blockAt(0), spriteBytes));
}

// A block beyond what a 32-bit position reaches cannot be read or written: nothing happens to the file.
TEST_F(CarBlockStoreTest, BlockBeyondTheLargestPositionIsNeitherReadNorWritten) {
    // This is the largest signed 32-bit value. Car 0 would start exactly there, so car 1 starts a
    // whole block beyond it.
    changeOffset("2147483647");
    form->RadioGroupGFX->button(1)->click();
    // The preview turns to zeros instead of keeping the sprite of the car shown before.
    EXPECT_EQ(shownSprite(), QByteArray(spriteBytes, '\0'));
    const QString path = folder.path("import.bin");
    writeFileBytes(path, patternBytes(carBlockSize, 3));
    ui.clearRecord();
    importFile(path);
    EXPECT_EQ(ui.messages(), QStringList{error});
    exportTo(folder.path("export.bin"));
    // The record is not cleared between the two actions, so the import's error is still first in
    // the list.
    EXPECT_EQ(ui.messages(), (QStringList{error, error}));
    EXPECT_EQ(readFileBytes(rom), original);
    // The export fails on reading, before a target file exists.
    EXPECT_FALSE(fileExists(folder.path("export.bin")));
}

TEST_F(CarBlockStoreTest, ImportPastTheEndOfTheRomLengthensItWithZeros) {
    // The block starts 5000 bytes past the end, so the file must grow by those 5000 zeros and then
    // the block, with the old bytes unchanged.
    const qint64 offset = original.size() + 5000;
    changeOffset(QString::number(offset));
    const QString path = folder.path("import.bin");
    const QByteArray block = patternBytes(carBlockSize, 3);
    writeFileBytes(path, block);
    ui.clearRecord();
    importFile(path);
    EXPECT_EQ(ui.messages(), QStringList{done});
    EXPECT_EQ(readFileBytes(rom), withBlock(original, offset, block));
}
