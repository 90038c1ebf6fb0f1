// The ROM's history on real files: every change recorded before the ROM is replaced; undo, redo and revert
// as recorded ROM changes of their own; a change that never reached the ROM set aside; a change made by
// another program noted; and histories that cannot be used, or written, refusing the change.
#include "EditorFixture.h"
#include "core/files/HistoryFile.h"
#include "editor/RomHistory.h"
#include <QDir>
#include <QFile>

using namespace vortigan;
using Status = Outcome::Status;

namespace {

// Drives the car editor on a ROM file in the test's folder and checks the ROM's bytes and the
// history file beside it. A change first becomes a record of the bytes before and after, and then
// goes into the ROM. records() reads that file as written, while state() weighs it against the ROM
// as it is now. Records are numbered from 1, and state 0 is the ROM before the first of them. The
// failure tests put a stopped write, a damaged file, a folder or a file-size limit in the way and
// compare the result with bytes known beforehand.
class RomHistoryTest : public EditorTest {
  protected:
    QString historyPath() const { return historyPathFor(rom); }
    // Reads the file afresh on each call, so a vector taken earlier does not follow later changes.
    // A file that cannot be read fails the test but still gives an empty list, so check the size
    // before indexing into the result.
    std::vector<HistoryRecord> records() const {
        QString error;
        const std::optional<HistoryContent> content = readHistoryFile(historyPath(), &error);
        EXPECT_TRUE(content) << error.toStdString();
        return content ? content->records : std::vector<HistoryRecord>{};
    }
    // The history is judged against the ROM's bytes on the disk at the moment of the call: applied
    // and romMatches change when the ROM does, even if the history file stays the same.
    RomHistoryState state() const {
        QString error;
        const std::optional<RomHistoryState> read = readRomHistory(rom, romBytes(), &error);
        EXPECT_TRUE(read) << error.toStdString();
        return read ? *read : RomHistoryState{};
    }
    // Imports a block of pattern bytes (seed) into car (0..9).
    void importBlock(int car, std::uint32_t seed) {
        // The seed is part of the file's name, and the name ends up in the record's description:
        // seed 11 gives "Import block block11.bin into car 1" for car 0.
        const QString path = folder.path(QStringLiteral("block%1.bin").arg(seed));
        writeFileBytes(path, patternBytes(carBlockSize, seed));
        // The import goes into the chosen car, so the choice has to come first; it stays chosen
        // after the helper returns. ASSERT_TRUE needs a function returning void, which is why this
        // helper gives back nothing.
        editor.chooseCar(car);
        ASSERT_TRUE(hasStatus(editor.importBlock(path), Status::Done));
    }
};

// Stands for a kill between the two steps of a change: the history's record is written and flushed, then
// the process stops before the ROM is replaced (here: the change is refused at that very point).
class StoppedBeforeReplacing : public RomChangeLog {
  public:
    explicit StoppedBeforeReplacing(RomHistoryRecorder& history) : history_(history) {}
    bool record(const QByteArray& before, const QByteArray& after, QString* error) override {
        // If the real recorder fails, its own error is passed on unchanged. "stopped" is set only
        // after the record has been written, so the two cases can be told apart.
        if (!history_.record(before, after, error))
            return false;
        *error = QStringLiteral("stopped");
        // Refusing after a successful record is what leaves the history one step ahead of the ROM.
        // The recorder's changeNotMade() is not called from here, so nothing in this class takes
        // the record back.
        return false;
    }

  private:
    // Held by reference: the recorder must outlive this wrapper, so the test declares it first.
    RomHistoryRecorder& history_;
};

} // namespace

// Walks through nine records: two imports and a palette write (1 to 3), undo of 3 (4), undo of 2
// and 1 together (5), redo of both (6), revert to 0 (7), revert to 3 (8) and the undo of that
// revert (9). The ROM is compared after each step, and the records are counted at the end.
TEST_F(RomHistoryTest, EveryChangeIsRecordedAndUndoRedoAndRevertBringBackEachState) {
    importBlock(0, 11);
    const QByteArray afterFirst = romBytes();
    importBlock(3, 12);
    const QByteArray afterSecond = romBytes();
    ASSERT_TRUE(hasStatus(editor.writePaletteToRom(0x1000), Status::Done));
    const QByteArray afterThird = romBytes();

    std::vector<HistoryRecord> written = records();
    ASSERT_EQ(written.size(), 3u);
    EXPECT_EQ(written[0].description, QStringLiteral("Import block block11.bin into car 1 (Kestrane)"));
    EXPECT_EQ(written[2].description, QStringLiteral("Write palette to 0x1000"));
    // The digests form a chain: what record 2 starts from is what record 1 ended with. This is how
    // a ROM's bytes can be matched to a place in the history.
    EXPECT_EQ(written[1].digestBefore, historyDigest(afterFirst));
    EXPECT_EQ(written[1].digestAfter, historyDigest(afterSecond));

    ASSERT_TRUE(hasStatus(editor.undoChanges(), Status::Done));
    EXPECT_EQ(firstDifference(romBytes(), afterSecond), -1);
    ASSERT_TRUE(hasStatus(editor.undoChanges(2), Status::Done));
    EXPECT_EQ(firstDifference(romBytes(), original), -1);
    // A refused undo leaves no record; the count of nine further down would be ten otherwise.
    EXPECT_TRUE(hasStatus(editor.undoChanges(), Status::Refused)) << "nothing is left to undo";
    ASSERT_TRUE(hasStatus(editor.redoChanges(2), Status::Done));
    EXPECT_EQ(firstDifference(romBytes(), afterSecond), -1);
    // Three changes were undone and two redone, oldest first, so change 3 is the one still
    // waiting.
    EXPECT_EQ(state().redoable, std::vector<std::uint32_t>{3});

    ASSERT_TRUE(hasStatus(editor.revertTo(0), Status::Done));
    EXPECT_EQ(firstDifference(romBytes(), original), -1);
    // A revert can also go forward: the ROM is at state 0 here and state 3 lies ahead of it. The
    // revert to 0 did not cut off the later records.
    ASSERT_TRUE(hasStatus(editor.revertTo(3), Status::Done));
    EXPECT_EQ(firstDifference(romBytes(), afterThird), -1);
    ASSERT_TRUE(hasStatus(editor.undoChanges(), Status::Done)) << "a revert is undone like any change";
    EXPECT_EQ(firstDifference(romBytes(), original), -1);

    written = records();
    ASSERT_EQ(written.size(), 9u);
    EXPECT_EQ(written[3].kind, HistoryKind::Undo);
    EXPECT_EQ(written[3].description, QStringLiteral("Undo of change 3: Write palette to 0x1000"));
    // Undoing two changes at once is one record, which names its targets in the order they were
    // taken back, newest first.
    EXPECT_EQ(written[4].targets, (std::vector<std::uint32_t>{2, 1}));
    EXPECT_EQ(written[6].kind, HistoryKind::Revert);
    EXPECT_EQ(written[6].targets, std::vector<std::uint32_t>{0});
    EXPECT_EQ(written.back().digestAfter, historyDigest(original));
}

// The new import goes into another car than the undone one, so the two touch different bytes. Redo
// is refused all the same: what counts is that a new change was recorded after the undo, not
// whether the bytes overlap.
TEST_F(RomHistoryTest, RedoEndsAtANewChange) {
    importBlock(0, 11);
    ASSERT_TRUE(hasStatus(editor.undoChanges(), Status::Done));
    importBlock(1, 12);
    const Outcome redo = editor.redoChanges();
    EXPECT_TRUE(hasStatus(redo, Status::Refused));
    EXPECT_TRUE(redo.reason.contains(QLatin1String("a new change"))) << redo.reason.toStdString();
}

TEST_F(RomHistoryTest, RecordOfAChangeThatNeverReachedTheRomIsSetAside) {
    importBlock(0, 11);
    const QByteArray afterFirst = romBytes();
    // The size with one record, compared below with the size once a second import is recorded.
    const qint64 historySize = QFile(historyPath()).size();
    RomHistoryRecorder history(rom, QStringLiteral("Import that was stopped"));
    StoppedBeforeReplacing stopped(history);
    QString error;
    // The log refuses, so writeRomBytes must fail before it touches the ROM. By then the record of
    // "stopped here" at position 500 is already in the file.
    EXPECT_FALSE(writeRomBytes(rom, 500, "stopped here", &error, nullptr, &stopped));
    EXPECT_EQ(firstDifference(romBytes(), afterFirst), -1);
    ASSERT_EQ(records().size(), 2u) << "the record is on the disk before the ROM is replaced";

    const RomHistoryState read = state();
    // Two records are in the file, but the ROM's bytes are those after record 1, so one counts as
    // applied. The ROM still matches the history: a record that is ahead of it is not taken for a
    // change by another program.
    EXPECT_EQ(read.applied, 1u);
    EXPECT_TRUE(read.romMatches);
    std::vector<HistoryEntry> entries;
    RomHistoryState listed;
    ASSERT_TRUE(hasStatus(listRomHistory(rom, listed, entries), Status::Done));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].state, HistoryEntry::State::SetAside);

    // The next change replaces the record set aside; undo never touches it.
    importBlock(2, 12);
    const std::vector<HistoryRecord> after = records();
    // Still two: the import took the place of the record set aside instead of following it as a
    // third.
    ASSERT_EQ(after.size(), 2u);
    EXPECT_TRUE(after[1].description.startsWith(QLatin1String("Import block block12.bin")))
        << after[1].description.toStdString();
    EXPECT_GT(QFile(historyPath()).size(), historySize);
    // Undoing two changes reaches the original ROM, so both steps were imports and the stopped
    // record was not counted as one.
    ASSERT_TRUE(hasStatus(editor.undoChanges(2), Status::Done));
    EXPECT_EQ(firstDifference(romBytes(), original), -1);
}

TEST_F(RomHistoryTest, ReplacementThatFailsTakesItsRecordBack) {
    importBlock(0, 11);
    const QByteArray historyBefore = readFileBytes(historyPath());
    // The change is refused where the ROM would be replaced; the record written just before goes again.
    RomHistoryRecorder history(rom, QStringLiteral("Write that failed"));
    QString error;
    // Plays by hand the order of calls a change makes on its recorder: read the history against
    // the current ROM, record the change, then report that it was not made. The recorder keeps
    // what it needs between these calls, so all three go to the same object.
    history.read(romBytes(), &error);
    EXPECT_TRUE(history.record(romBytes(), withBytes(romBytes(), 10, "xyz"), &error)) << error.toStdString();
    EXPECT_NE(readFileBytes(historyPath()), historyBefore);
    history.changeNotMade();
    // Compared byte for byte: the file must be exactly as before the record, not merely hold the
    // same list of changes.
    EXPECT_EQ(readFileBytes(historyPath()), historyBefore);
}

// One edit lies in bytes the history recorded, 100 bytes into car 1's block, and one at position
// 64, which no record covers. The test shows the difference: the first can be noted and reverted,
// the second can only be left as it is.
TEST_F(RomHistoryTest, ChangeByAnotherProgramIsNotedAndNeverSilentlyWrittenOver) {
    importBlock(0, 11);
    const QByteArray ours = romBytes();
    // Another program writes over part of the block just imported, and over bytes the history never saw.
    QByteArray theirs = withBytes(ours, blockAt(0) + 100, "patched");
    theirs = withBytes(theirs, 64, "header");
    writeFileBytes(rom, theirs);

    // Undoing would put back the whole imported block's earlier bytes and lose "patched" with it,
    // so it is refused while the other program's edit is not yet in the history.
    const Outcome refused = editor.undoChanges();
    EXPECT_TRUE(hasStatus(refused, Status::Refused));
    EXPECT_TRUE(refused.reason.contains(QLatin1String("changed by another program")))
        << refused.reason.toStdString();
    EXPECT_EQ(romBytes(), theirs);
    EXPECT_FALSE(state().romMatches);

    // A new import is allowed. It first notes the outside change and then adds its own record,
    // which makes three records from two imports.
    importBlock(5, 12);
    const std::vector<HistoryRecord> written = records();
    ASSERT_EQ(written.size(), 3u);
    EXPECT_EQ(written[1].kind, HistoryKind::OutsideChange);
    // The digest covers the whole ROM, "header" at 64 included, although the list of changes below
    // leaves those bytes out.
    EXPECT_EQ(written[1].digestAfter, historyDigest(theirs));
    ASSERT_EQ(written[1].changes.size(), 1u) << "only bytes the history knew are in it";
    EXPECT_EQ(written[1].changes[0].position, blockAt(0) + 100);
    EXPECT_EQ(written[1].changes[0].after, QByteArray("patched"));

    ASSERT_TRUE(hasStatus(editor.undoChanges(), Status::Done));
    EXPECT_EQ(romBytes(), theirs) << "our change taken back, theirs kept";
    ASSERT_TRUE(hasStatus(editor.revertTo(0), Status::Done));
    // Every byte the history recorded is back; the bytes it never saw stay as the other program left them.
    EXPECT_EQ(romBytes(), withBytes(original, 64, "header"));
}

// A history beside a ROM it was not kept for (another game, another dump copied over the file) is refused
// rather than taken for another program's edit; the ROM the history started from, put back, is not.
TEST_F(RomHistoryTest, HistoryOfAnotherRomIsRefusedAndItsFirstStatePutBackIsNot) {
    importBlock(0, 11);
    importBlock(3, 12);
    const QByteArray history = readFileBytes(historyPath());
    // As long as the real ROM but with other content throughout, so the size alone cannot give it
    // away.
    const QByteArray other = patternBytes(original.size(), 777);
    writeFileBytes(rom, other);
    const QString block = folder.path(QStringLiteral("other.bin"));
    writeFileBytes(block, patternBytes(carBlockSize, 99));
    // All three calls have run before the loop's first check, since the list is built first. None
    // of them may touch either file, which is compared once after the loop.
    for (const Outcome& outcome : {editor.importBlock(block), editor.undoChanges(), editor.revertTo(0)}) {
        EXPECT_FALSE(outcome.isDone());
        EXPECT_TRUE(outcome.reason.contains(QLatin1String("another ROM"))) << outcome.reason.toStdString();
    }
    EXPECT_EQ(romBytes(), other);
    EXPECT_EQ(readFileBytes(historyPath()), history);

    writeFileBytes(rom, original);
    importBlock(5, 13);
    // Putting the original back undid two imports outside the editor. That step is noted as the
    // third record, ahead of the new import's own.
    EXPECT_EQ(records()[2].kind, HistoryKind::OutsideChange);
    ASSERT_TRUE(hasStatus(editor.revertTo(0), Status::Done));
    EXPECT_EQ(romBytes(), original);
}

// A history written in the first format goes on in it: its records keep the digests it was made with.
TEST_F(RomHistoryTest, FormatOneHistoryGoesOnInItsOwnFormat) {
    // Builds by hand the history an import into car 3 (block 2, counted from 0) would have left in
    // format 1, then sets the ROM to match its last digest. The record is complete: sizes, both
    // digests and the changed bytes, all needed to go on from it.
    const QByteArray after = withBytes(original, blockAt(2), "an older version's change");
    HistoryRecord older;
    older.description = QStringLiteral("Import block old.bin into car 3");
    older.sizeBefore = older.sizeAfter = original.size();
    older.digestBefore = historyDigest(original, 1);
    older.digestAfter = historyDigest(after, 1);
    older.changes = changedBytes(original, after);
    QString error;
    ASSERT_TRUE(appendHistoryRecords(historyPath(), 0, {older}, 1, &error)) << error.toStdString();
    writeFileBytes(rom, after);

    importBlock(0, 11);
    const std::optional<HistoryContent> content = readHistoryFile(historyPath(), &error);
    ASSERT_TRUE(content) << error.toStdString();
    EXPECT_EQ(content->version, 1u);
    ASSERT_EQ(content->records.size(), 2u);
    // A plain Change right after the old record means the ROM was recognised by its format 1
    // digest. Had the digest been worked out another way, the ROM would not have matched and an
    // OutsideChange would stand here.
    EXPECT_EQ(content->records[1].kind, HistoryKind::Change);
    EXPECT_EQ(content->records[1].digestAfter, historyDigest(romBytes(), 1));
    // Goes back through both records, the one built by hand and the one the editor added.
    ASSERT_TRUE(hasStatus(editor.revertTo(0), Status::Done));
    EXPECT_EQ(romBytes(), original);
}

TEST_F(RomHistoryTest, HistoryThatCannotBeUsedRefusesTheChangeAndLeavesTheRomAlone) {
    importBlock(0, 11);
    const QByteArray romBefore = romBytes();
    const QByteArray good = readFileBytes(historyPath());
    QByteArray damagedBytes = good;
    // Flips a single bit, which is enough for the file to be reported as damaged.
    damagedBytes[40] = char(damagedBytes[40] ^ 0x40);
    QByteArray later = good;
    // Changes the format's number to 9, as the expected message shows. A later format is named as
    // such and not reported as damage.
    later[12] = 9;
    const struct {
        const char* name;
        QByteArray bytes;
        const char* says;
    } cases[] = {
        {"damaged", damagedBytes, "is damaged"},
        {"of a later version", later, "format 9"},
        {"foreign", QByteArray("notes about my hack\n"), "not a history file"},
    };
    const QString block = folder.path(QStringLiteral("other.bin"));
    writeFileBytes(block, patternBytes(carBlockSize, 99));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case overwrites the whole history, so nothing of the case before it carries over.
        writeFileBytes(historyPath(), c.bytes);
        for (const Outcome& outcome : {editor.importBlock(block), editor.undoChanges(), editor.revertTo(0)}) {
            EXPECT_FALSE(outcome.isDone());
            EXPECT_TRUE(outcome.reason.contains(QLatin1String(c.says))) << outcome.reason.toStdString();
        }
        EXPECT_EQ(romBytes(), romBefore);
        // The unusable history is left as it was found, neither repaired nor replaced by a fresh
        // one.
        EXPECT_EQ(readFileBytes(historyPath()), c.bytes);
    }
}

TEST_F(RomHistoryTest, HistoryThatCannotBeReadOrWrittenRefusesTheChangeUnlessTurnedOff) {
    const QString block = folder.path(QStringLiteral("other.bin"));
    writeFileBytes(block, patternBytes(carBlockSize, 99));
    ASSERT_TRUE(QDir().mkdir(historyPath())); // a folder where the file would be
    Outcome refused = editor.importBlock(block);
    // Failed, not Refused: the history could not be read at all, whereas a history that is read
    // and found unsuitable gives a refusal.
    EXPECT_TRUE(hasStatus(refused, Status::Failed));
    EXPECT_TRUE(refused.reason.contains(historyPath())) << refused.reason.toStdString();
    EXPECT_EQ(firstDifference(romBytes(), original), -1);
    // rmdir removes only an empty folder, so this also shows that nothing was written inside it.
    ASSERT_TRUE(QDir().rmdir(historyPath()));

    if (!fileSizeLimitsExist())
        SKIP_ON_WINDOWS("no file-size limit to make the history's write fail");
    // A ROM of one block, smaller than the record of a change to it (the bytes before and after), so that a
    // file-size limit stops the history's write and not the ROM's.
    const QString small = folder.path(QStringLiteral("small.bin"));
    writeFileBytes(small, patternBytes(carBlockSize, 3));
    CarEditor smallEditor;
    ASSERT_TRUE(hasStatus(smallEditor.openRom(small), Status::Done));
    // The small ROM is exactly one block long, so the first car has to start at 0 for the import
    // to fit.
    smallEditor.setFirstCarOffset(0);
    {
        // One block and 1000 bytes: the ROM of one block fits, while a record holding the block
        // before and after needs two blocks and does not. The inner scope ends the limit before
        // the files are checked.
        FileSizeLimit limit(carBlockSize + 1000);
        refused = smallEditor.importBlock(block);
    }
    EXPECT_TRUE(hasStatus(refused, Status::Failed));
    EXPECT_TRUE(refused.reason.contains(QLatin1String("Cannot write the history")))
        << refused.reason.toStdString();
    EXPECT_EQ(readFileBytes(small), patternBytes(carBlockSize, 3));
    EXPECT_FALSE(fileExists(historyPathFor(small)));
    // No partly written history or temporary file is left. game.bin has no history either, as the
    // only import tried on it failed.
    EXPECT_EQ(filesInFolder(), (QStringList{QStringLiteral("game.bin"), QStringLiteral("other.bin"),
                                            QStringLiteral("small.bin")}));

    // The same import under the same limit now succeeds, which shows that the history's write was
    // what stopped it above.
    smallEditor.keepHistory(false);
    {
        FileSizeLimit limit(carBlockSize + 1000);
        EXPECT_TRUE(hasStatus(smallEditor.importBlock(block), Status::Done));
    }
    EXPECT_EQ(readFileBytes(small), patternBytes(carBlockSize, 99));
}

TEST_F(RomHistoryTest, NoHistoryFileWhenTurnedOff) {
    editor.keepHistory(false);
    importBlock(0, 11);
    ASSERT_TRUE(hasStatus(editor.writePaletteToRom(0x1000), Status::Done));
    EXPECT_FALSE(fileExists(historyPath()));
}

TEST_F(RomHistoryTest, OlderChangesAreMergedWithinTheLimitAndTheOriginalStays) {
    constexpr qint64 limit = 1024 * 1024; // each import records about 104 KB
    editor.setHistoryLimit(limit);
    // Sixteen imports at about 104 KB come to some 1.6 MB, well over the limit of 1 MB. Seeds 20
    // to 35 go round cars 0 to 3, so each car is written four times and seed 35 ends up in car 3.
    for (std::uint32_t seed = 20; seed < 36; ++seed)
        importBlock(int(seed % 4), seed);
    ASSERT_TRUE(hasStatus(editor.undoChanges(), Status::Done));
    ASSERT_TRUE(hasStatus(editor.redoChanges(), Status::Done));
    const std::vector<HistoryRecord> written = records();
    // Sixteen imports, an undo and a redo would be 18 records if none had been merged.
    EXPECT_LT(written.size(), 18u);
    EXPECT_EQ(written.front().kind, HistoryKind::Merged);
    // The file may pass the limit by the before and after bytes of two imports.
    EXPECT_LE(QFile(historyPath()).size(), limit + 2 * carBlockSize * 2);
    EXPECT_TRUE(state().romMatches);

    ASSERT_TRUE(hasStatus(editor.undoChanges(2), Status::Done)) << "the newest changes are kept as they were";
    // Takes back seeds 35 and 34. Each car was last written four imports earlier, so car 3 is back
    // at seed 31 and car 2 at seed 30.
    EXPECT_EQ(romBytes().mid(blockAt(3), carBlockSize), patternBytes(carBlockSize, 31));
    EXPECT_EQ(romBytes().mid(blockAt(2), carBlockSize), patternBytes(carBlockSize, 30));
    const QByteArray afterUndo = romBytes();
    // State 0 can still be reached although the oldest records are now one: merging gives up the
    // states in between, not the first.
    ASSERT_TRUE(hasStatus(editor.revertTo(0), Status::Done));
    EXPECT_EQ(firstDifference(romBytes(), original), -1);
    ASSERT_TRUE(hasStatus(editor.undoChanges(), Status::Done)) << "the revert is undone like any change";
    EXPECT_EQ(firstDifference(romBytes(), afterUndo), -1);
}
