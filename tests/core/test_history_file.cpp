// The history file's bytes: records read back as written, a record cut short by a kill set aside, and files
// that are damaged, foreign or of a later version refused; the stretches of a change and how they apply; and
// the file layer's append, which leaves a file complete or as it was.
#include "core/files/HistoryFile.h"
#include "core/files/RegularFile.h"
#include "support/TestFiles.h"
#include <QFile>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace vortigan;

namespace {

// Makes a record with a single stretch. The size after follows from that stretch alone: 4096 plus
// the bytes written less the bytes replaced. The position is not held against these sizes, so a
// stretch at 70000 can go with a ROM of 4096 bytes; tests of the record format only need the
// figures to come back. targets stays empty unless the caller fills it.
HistoryRecord sampleRecord(HistoryKind kind, const QString& description, std::int64_t position,
                           const QByteArray& before, const QByteArray& after) {
    HistoryRecord record;
    record.kind = kind;
    // Needs more than 32 bits, so a time narrowed while writing or reading would not compare
    // equal.
    record.time = 1765940000123;
    record.description = description;
    record.sizeBefore = 4096;
    record.sizeAfter = 4096 + after.size() - before.size();
    record.digestBefore = historyDigest("before");
    record.digestAfter = historyDigest("after");
    record.changes = {{position, before, after}};
    return record;
}

// Uses EXPECT for the plain fields, so one run names each field that differs. The ASSERT further
// down leaves only this helper; the calling test goes on.
void expectSameRecord(const HistoryRecord& read, const HistoryRecord& written) {
    EXPECT_EQ(read.kind, written.kind);
    EXPECT_EQ(read.targets, written.targets);
    EXPECT_EQ(read.time, written.time);
    EXPECT_EQ(read.description, written.description);
    EXPECT_EQ(read.sizeBefore, written.sizeBefore);
    EXPECT_EQ(read.sizeAfter, written.sizeAfter);
    EXPECT_EQ(read.digestBefore, written.digestBefore);
    EXPECT_EQ(read.digestAfter, written.digestAfter);
    // The loop below indexes written by the length of read, so a different count has to stop here.
    ASSERT_EQ(read.changes.size(), written.changes.size());
    for (std::size_t i = 0; i < read.changes.size(); ++i) {
        EXPECT_EQ(read.changes[i].position, written.changes[i].position);
        EXPECT_EQ(read.changes[i].before, written.changes[i].before);
        EXPECT_EQ(read.changes[i].after, written.changes[i].after);
    }
}

// The two records differ where an encoding could go wrong: a Change with one long stretch and no
// targets, then an Undo with a target, text outside ASCII and two stretches. Tests rely on this
// order, with the Change as records[0].
std::vector<HistoryRecord> sampleRecords() {
    HistoryRecord undo = sampleRecord(HistoryKind::Undo, QStringLiteral("Undo of change 1: ümlaut, 漢字"),
                                      70000, patternBytes(300, 3), patternBytes(300, 4));
    undo.targets = {1};
    // An empty after still has to come back as a stretch. This one lies before the stretch at
    // 70000, so a reader or writer that sorted them would fail the comparison.
    undo.changes.push_back({4000, QByteArray(96, 'x'), QByteArray()}); // the ROM shortened
    return {sampleRecord(HistoryKind::Change, QStringLiteral("Import block a.bin into car 1 (Kestrane)"), 12,
                         patternBytes(51840, 1), patternBytes(51840, 2)),
            undo};
}

} // namespace

TEST(HistoryFile, RecordsReadBackAsWrittenAcrossAppends) {
    TestFolder folder;
    const QString path = folder.path(QStringLiteral("game.bin.history"));
    const std::vector<HistoryRecord> records = sampleRecords();
    QString error;
    // Offset 0 starts a new file: nothing is kept, and the header goes ahead of the record, as the
    // last check of this test shows.
    ASSERT_TRUE(appendHistoryRecords(path, 0, {records[0]}, historyFormatVersion, &error))
        << error.toStdString();
    // The read between the appends supplies the offset for the second one: endOfRecords(1) is
    // where the first record ends, so the append keeps it and goes on from there.
    std::optional<HistoryContent> first = readHistoryFile(path, &error);
    ASSERT_TRUE(first) << error.toStdString();
    ASSERT_TRUE(
        appendHistoryRecords(path, first->endOfRecords(1), {records[1]}, historyFormatVersion, &error))
        << error.toStdString();

    const std::optional<HistoryContent> read = readHistoryFile(path, &error);
    ASSERT_TRUE(read) << error.toStdString();
    ASSERT_EQ(read->records.size(), 2u);
    expectSameRecord(read->records[0], records[0]);
    expectSameRecord(read->records[1], records[1]);
    EXPECT_EQ(read->tornBytes, 0);
    // The second record ends at the file's last byte, so nothing is left over behind it.
    EXPECT_EQ(read->endOfRecords(2), QFile(path).size());
    EXPECT_TRUE(readFileBytes(path).startsWith(historyHeader()));
}

TEST(HistoryFile, AbsentFileIsAnEmptyHistory) {
    TestFolder folder;
    QString error;
    const std::optional<HistoryContent> read =
        readHistoryFile(folder.path(QStringLiteral("none.history")), &error);
    // An absent file is a result and not a failure. A caller can therefore tell a history not yet
    // begun from one that is refused, which gives no value.
    ASSERT_TRUE(read) << error.toStdString();
    EXPECT_TRUE(read->records.empty());
    EXPECT_EQ(read->endOfRecords(0), 0); // a new file gets its header
}

// A kill in the middle of an append leaves the start of a record: every length at which it can stop is read
// as the records before it, the rest counted as torn, and the next append replaces it.
TEST(HistoryFile, RecordCutShortAtAnyByteIsSetAsideAndWrittenOver) {
    const std::vector<HistoryRecord> records = sampleRecords();
    const QByteArray whole = historyHeader() + encodeHistoryRecord(records[0]);
    const QByteArray second = encodeHistoryRecord(records[1]);
    // A record opens with a four-byte length, so 1 and 3 stop inside the length, 4 right after it
    // and 5 one byte further. The later cuts stop within the body, down to a single missing byte.
    for (qsizetype cut : {qsizetype(1), qsizetype(3), qsizetype(4), qsizetype(5), qsizetype(60),
                          second.size() / 2, second.size() - 4, second.size() - 1}) {
        SCOPED_TRACE(cut);
        QString error;
        const std::optional<HistoryContent> read =
            parseHistory(whole + second.left(cut), QStringLiteral("h"), &error);
        ASSERT_TRUE(read) << error.toStdString();
        ASSERT_EQ(read->records.size(), 1u);
        expectSameRecord(read->records[0], records[0]);
        // Kept and torn bytes together make up the input: whole.size() plus cut.
        EXPECT_EQ(read->tornBytes, cut);
    }
    // Runs from an empty file to a header short of its last byte. An end of 0 sends the next
    // append to the start of the file, and starting there is what makes it write a header.
    for (qsizetype cut = 0; cut < historyHeader().size(); ++cut) {
        const std::optional<HistoryContent> read =
            parseHistory(historyHeader().left(cut), QStringLiteral("h"), nullptr);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->endOfRecords(0), 0) << "a header cut short is written anew";
    }

    TestFolder folder;
    const QString path = folder.path(QStringLiteral("game.bin.history"));
    // Leaves 77 torn bytes on disk behind the first record. The append starts at whole.size(), and
    // the comparison of the complete file fails if any torn byte survives behind the new record.
    writeFileBytes(path, whole + second.left(77));
    QString error;
    ASSERT_TRUE(appendHistoryRecords(path, whole.size(), {records[1]}, historyFormatVersion, &error))
        << error.toStdString();
    EXPECT_EQ(readFileBytes(path), whole + second);
}

// Whatever cannot be read is refused with a reason naming the file, never guessed at.
TEST(HistoryFile, DamagedForeignAndLaterFilesAreRefused) {
    const std::vector<HistoryRecord> records = sampleRecords();
    const QByteArray good =
        historyHeader() + encodeHistoryRecord(records[0]) + encodeHistoryRecord(records[1]);
    QByteArray laterVersion = good;
    // The version is a little-endian 32-bit number at byte 12 of the header. The 3 has to stay
    // above historyFormatVersion for this case to mean a later format; when the present format
    // reaches 3, raise it here and in the expected message.
    qToLittleEndian<std::uint32_t>(3, laterVersion.data() + 12);
    QByteArray flippedInFirst = good;
    // XOR turns over one bit, so the byte differs whatever it held. It lies well past the record's
    // length, which stays right, so the damage has to be found in the body.
    flippedInFirst[historyHeader().size() + 200] = char(flippedInFirst[historyHeader().size() + 200] ^ 0x10);
    QByteArray flippedInLast = good;
    // The last record still has its full length, so this has to be reported as damage and not set
    // aside as a torn tail.
    flippedInLast[good.size() - 10] = char(flippedInLast[good.size() - 10] ^ 1);
    QByteArray hugeLength = good;
    // Replaces the first record's length with one that runs far past the end of the file. Taken at
    // its word, it would look like a record cut short and both records would be dropped as torn;
    // the reader has to refuse it instead.
    qToLittleEndian<std::uint32_t>(0xFFFFFFF0u, hugeLength.data() + historyHeader().size());
    const struct {
        const char* name;
        QByteArray bytes;
        const char* says;
    } cases[] = {
        {"a ROM, not a history", patternBytes(4096), "is not a history file"},
        {"a text file", QByteArray("undo: 1 2 3\n"), "is not a history file"},
        {"a later format version", laterVersion, "format 3"},
        {"a byte changed in the first record", flippedInFirst, "record 1"},
        {"a byte changed in the last record", flippedInLast, "record 2"},
        {"a length no record has", hugeLength, "is damaged"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        EXPECT_FALSE(parseHistory(c.bytes, QStringLiteral("game.bin.history"), &error));
        EXPECT_TRUE(error.contains(QLatin1String(c.says))) << error.toStdString();
        EXPECT_TRUE(error.contains(QLatin1String("game.bin.history"))) << error.toStdString();
    }
}

// A change reads only what it needs of a long history: every record's fields, and the last record whole and
// checked; what it gets agrees with reading the whole file.
TEST(HistoryFile, SkimmedReadAgreesWithTheWholeReadAndChecksTheLastRecord) {
    const std::vector<HistoryRecord> records = sampleRecords();
    // A second copy of the long record comes last, so the record that is read whole lies behind
    // two that are skimmed.
    const QByteArray last = encodeHistoryRecord(records[0]);
    const QByteArray complete =
        historyHeader() + encodeHistoryRecord(records[0]) + encodeHistoryRecord(records[1]) + last;
    TestFolder folder;
    const QString path = folder.path(QStringLiteral("game.bin.history"));
    // Fifty bytes of a fourth record follow, so the skim has to find the torn tail and still treat
    // the third record as the last.
    writeFileBytes(path, complete + encodeHistoryRecord(records[1]).left(50));
    QString error;
    const std::optional<HistoryContent> whole = readHistoryFile(path, &error, HistoryChanges::Read);
    ASSERT_TRUE(whole) << error.toStdString();
    const std::optional<HistoryContent> skimmed = readHistoryFile(path, &error, HistoryChanges::Skim);
    ASSERT_TRUE(skimmed) << error.toStdString();
    EXPECT_EQ(skimmed->version, historyFormatVersion);
    // The ends have to agree because an append after a skim takes its offset from them; a wrong
    // one would cut into a record or leave torn bytes in the middle of the file.
    EXPECT_EQ(skimmed->recordEnds, whole->recordEnds);
    EXPECT_EQ(skimmed->tornBytes, 50);
    ASSERT_EQ(skimmed->records.size(), 3u);
    // Stretches are left out of the comparison, since a skim need not hold those of the earlier
    // records.
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(skimmed->records[i].kind, whole->records[i].kind);
        EXPECT_EQ(skimmed->records[i].targets, whole->records[i].targets);
        EXPECT_EQ(skimmed->records[i].sizeAfter, whole->records[i].sizeAfter);
        EXPECT_EQ(skimmed->records[i].digestBefore, whole->records[i].digestBefore);
        EXPECT_EQ(skimmed->records[i].digestAfter, whole->records[i].digestAfter);
    }
    EXPECT_EQ(skimmed->records[2].description, records[0].description);

    QByteArray flippedInLast = complete;
    // Thirty bytes before the end lies inside the last record, the one a skim checks in full.
    flippedInLast[complete.size() - 30] = char(flippedInLast[complete.size() - 30] ^ 4);
    QByteArray hugeLength = complete;
    // The last record starts at complete.size() less last.size(), and its first four bytes are the
    // length.
    qToLittleEndian<std::uint32_t>(0xFFFFFF00u, hugeLength.data() + complete.size() - last.size());
    QByteArray wrongKind = complete;
    // The kind follows the four bytes of the length. This is the first record's, so a skim has to
    // check the fields of records it does not read whole.
    wrongKind[historyHeader().size() + 4] = 42;
    for (const QByteArray& bytes : {flippedInLast, hugeLength, wrongKind}) {
        writeFileBytes(path, bytes);
        // Otherwise a message left by the bytes tried before could satisfy the check below.
        error.clear();
        EXPECT_FALSE(readHistoryFile(path, &error, HistoryChanges::Skim));
        EXPECT_TRUE(error.contains(QLatin1String("is damaged"))) << error.toStdString();
    }
}

// Files written before the present format are read, and appended to in their own format, digests and all.
TEST(HistoryFile, FormatOneIsReadAndAppendedInItsOwnVersion) {
    std::vector<HistoryRecord> records = sampleRecords();
    // A format 1 file holds format 1 digests, and sampleRecord makes another kind, as the checks
    // below show.
    for (HistoryRecord& record : records) {
        record.digestBefore = historyDigest("before", 1);
        record.digestAfter = historyDigest("after", 1);
    }
    ASSERT_EQ(records[0].digestAfter.size(), 32);
    // The same input gives a different digest without the version, so comparing digests across
    // formats would report a change where there is none.
    ASSERT_NE(historyDigest("after"), records[0].digestAfter);
    TestFolder folder;
    const QString path = folder.path(QStringLiteral("game.bin.history"));
    writeFileBytes(path, historyHeader(1) + encodeHistoryRecord(records[0], 1));
    QString error;
    const std::optional<HistoryContent> skimmed = readHistoryFile(path, &error, HistoryChanges::Skim);
    ASSERT_TRUE(skimmed) << error.toStdString();
    // The header states one version for the whole file. The next record therefore has to be
    // encoded in the version appendVersion() gives and not in historyFormatVersion.
    EXPECT_EQ(skimmed->appendVersion(), 1u);
    ASSERT_TRUE(appendHistoryRecords(path, skimmed->endOfRecords(1), {records[1]}, 1, &error))
        << error.toStdString();
    const std::optional<HistoryContent> read = readHistoryFile(path, &error);
    ASSERT_TRUE(read) << error.toStdString();
    EXPECT_EQ(read->version, 1u);
    ASSERT_EQ(read->records.size(), 2u);
    expectSameRecord(read->records[0], records[0]);
    expectSameRecord(read->records[1], records[1]);
}

TEST(RomDifference, StretchesApplyForwardAndBackward) {
    const QByteArray before = patternBytes(100000, 5);
    QByteArray same = before;
    QByteArray scattered = before;
    // Inverting a byte makes sure it differs. The seven bytes give four stretches: 0, 7 and 20
    // join, 5000 and 5001 join, and 5040 and 99999 stand alone, so a distance of 13 is bridged and
    // one of 39 is not.
    for (int p : {0, 7, 20, 5000, 5001, 5040, 99999})
        scattered[p] = char(~scattered[p]);
    const QByteArray longer = before + patternBytes(3000, 6);
    // Gives two stretches: the byte at 100, and the 40000 bytes lost from the end.
    QByteArray shorter = before.left(60000);
    shorter[100] = 'z';
    const struct {
        const char* name;
        QByteArray after;
        std::size_t stretches;
    } cases[] = {
        {"nothing changed", same, 0},
        {"bytes here and there, near ones joined", scattered, 4},
        {"lengthened", longer, 1},
        {"shortened, and a byte changed", shorter, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<ChangedBytes> changes = changedBytes(before, c.after);
        EXPECT_EQ(changes.size(), c.stretches);
        QByteArray rom = before;
        // The same array goes forward and then back, so the backward run starts from what the
        // forward run left, its length included.
        ASSERT_TRUE(applyChangedBytes(rom, changes, ChangeDirection::Forward));
        EXPECT_EQ(rom, c.after);
        ASSERT_TRUE(applyChangedBytes(rom, changes, ChangeDirection::Backward));
        EXPECT_EQ(rom, before);
    }
}

TEST(RomDifference, ChangesDoNotApplyOverOtherBytes) {
    const QByteArray before = patternBytes(5000, 7);
    QByteArray after = before;
    // The two places are 3900 bytes apart and stay separate stretches, which the test needs: one
    // that still matches and one that does not.
    after.replace(100, 3, "abc");
    after.replace(4000, 3, "def");
    const std::vector<ChangedBytes> changes = changedBytes(before, after);
    QByteArray other = after;
    other[4001] = 'X'; // another program changed a byte the change wrote
    // No stretch starts at -1, so the 4000 below can come only from the call. It is the start of
    // the stretch that failed, not the differing byte at 4001.
    std::int64_t at = -1;
    EXPECT_FALSE(applyChangedBytes(other, changes, ChangeDirection::Backward, &at));
    EXPECT_EQ(at, 4000);
    EXPECT_EQ(other.mid(100, 3), QByteArray("abc")) << "nothing is applied when one stretch does not match";
    // Ends after the first byte of the stretch at 4000 to 4002, so the ROM's length has to be
    // checked before its bytes are compared.
    QByteArray shorterRom = after.left(4001);
    EXPECT_FALSE(applyChangedBytes(shorterRom, changes, ChangeDirection::Backward));
}

#ifndef _WIN32
// Left out on Windows, where QFile::link makes a shortcut file and not a symbolic link.
TEST(AppendToRegularFile, LinkAtTheNameIsNotFollowed) {
    TestFolder folder;
    const QString elsewhere = folder.path(QStringLiteral("elsewhere"));
    writeFileBytes(elsewhere, "keep me");
    const QString link = folder.path(QStringLiteral("game.bin.history"));
    ASSERT_TRUE(QFile::link(elsewhere, link));
    QString error;
    // Keeping 0 bytes would replace the target's whole content if the link were followed, so the
    // unchanged text at the end is what proves it was not.
    EXPECT_FALSE(appendToRegularFile(link, link, 0, "written", &error));
    EXPECT_TRUE(error.contains(QLatin1String("symbolic link"))) << error.toStdString();
    // The history layer has to refuse the link too, for appending and for reading.
    EXPECT_FALSE(appendHistoryRecords(link, 0, sampleRecords(), historyFormatVersion, &error));
    EXPECT_FALSE(readHistoryFile(link, &error));
    EXPECT_EQ(readFileBytes(elsewhere), QByteArray("keep me"));
}
#endif

TEST(AppendToRegularFile, FileShorterThanWhatIsKeptIsLeftAlone) {
    TestFolder folder;
    const QString path = folder.path(QStringLiteral("log"));
    writeFileBytes(path, "12345");
    QString error;
    // Nine bytes cannot be kept of a file that has five, so the append fails and the five stay as
    // they were.
    EXPECT_FALSE(appendToRegularFile(path, path, 9, "abc", &error));
    EXPECT_EQ(readFileBytes(path), QByteArray("12345"));
    // Keeps 123, drops 45 and writes abc behind it: the number is how many bytes to keep, and it
    // may be less than the file's size.
    ASSERT_TRUE(appendToRegularFile(path, path, 3, "abc", &error)) << error.toStdString();
    EXPECT_EQ(readFileBytes(path), QByteArray("123abc"));
}
