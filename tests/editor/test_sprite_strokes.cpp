// The sprite editor's strokes on real ROM files: each drawing operation lands in the ROM as one change of
// exactly that sprite, on the bytes the ROM holds at that moment, with the one-level undo; a write that
// fails changes nothing. The editor's undo and redo of a stroke step through the ROM's history while the
// stroke is the history's next.
#include "EditorFixture.h"
#include "core/model/SpriteDrawing.h"
#include "editor/RomHistory.h"
#include <QFile>
#include <functional>
#include <optional>
#include <vector>

using namespace vortigan;
using Status = Outcome::Status;

namespace {

// Checks drawing on one sprite by working out each result twice: once through the editor, which
// reads the sprite from the ROM, applies a drawing function and writes it back, and once here,
// from known ROM bytes with the same function. The two helpers decode a sprite out of a copy of
// the ROM and encode it again, so a whole expected ROM can be built and compared. The second
// fixture wraps a drawing into a stroke that remembers the indices before and after, and follows
// how undoing or redoing that stroke shows up in the history's records.
SpriteIndices spriteIn(const QByteArray& romBytes, int car, int sprite) {
    return decodeSprite(reinterpret_cast<const std::uint8_t*>(romBytes.constData() + spriteAt(car, sprite)));
}

// The buffer must be spriteBytes long before encoding, since encodeSprite is given a bare pointer
// and no length.
QByteArray encodedSprite(const SpriteIndices& indices) {
    QByteArray bytes(spriteBytes, '\0');
    encodeSprite(indices, reinterpret_cast<std::uint8_t*>(bytes.data()));
    return bytes;
}

using Drawing = std::function<SpriteIndices(const SpriteIndices&)>;

class SpriteStrokeTest : public EditorTest {
  protected:
    static constexpr int car = 2;
    static constexpr int sprite = 7;
    void SetUp() override {
        // The base class has to run first: the editor is used right below, and googletest calls
        // just this override, not the one it replaces.
        EditorTest::SetUp();
        editor.chooseCar(car);
        editor.chooseSprite(30); // the sprite drawn on is named, whatever the current one is
    }
};

TEST_F(SpriteStrokeTest, EachOperationWritesOnlyItsSpriteAndUndoBringsItBack) {
    struct Case {
        const char* name;
        Drawing draw;
    };
    const std::vector<Case> cases = {
        {"pencil",
         [](const SpriteIndices& s) {
             return drawPoint(s, {5, 40}, 9);
         }},
        {"line",
         [](const SpriteIndices& s) {
             return drawLine(s, {0, 0}, {47, 20}, 3);
         }},
        {"fill",
         [](const SpriteIndices& s) {
             // The line runs along row 10 from edge to edge, x 0 to 47, so the fill from the top
             // left corner has a border of its own colour to stop at. Both steps happen in one
             // callback and must reach the ROM as one change.
             return floodFill(drawLine(s, {0, 10}, {47, 10}, 1), {0, 0}, 1);
         }},
        {"mirror", [](const SpriteIndices& s) { return mirrorHorizontally(s); }},
        {"shift left", [](const SpriteIndices& s) { return shiftWrapped(s, ShiftDirection::Left); }},
        {"shift down", [](const SpriteIndices& s) { return shiftWrapped(s, ShiftDirection::Down); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the original ROM, so a case that failed midway does not spoil the
        // next.
        writeFileBytes(rom, original);
        // Worked out from the original bytes and not from what the editor reads, so a wrong read
        // by the editor would show.
        const SpriteIndices expected = c.draw(spriteIn(original, car, sprite));
        ASSERT_TRUE(hasStatus(editor.drawOnSprite(sprite, c.draw), Status::Done));
        EXPECT_EQ(
            firstDifference(romBytes(), withBytes(original, spriteAt(car, sprite), encodedSprite(expected))),
            -1);
        SpriteIndices shown{};
        // Reads back through the editor as well: the comparison above proves the bytes, this one
        // proves what the user is shown. The sprite is numbered within the car chosen in SetUp.
        ASSERT_TRUE(editor.readSprite(sprite, shown));
        EXPECT_EQ(shown, expected);
        EXPECT_TRUE(hasStatus(editor.undoImport(), Status::Done));
        EXPECT_EQ(firstDifference(romBytes(), original), -1);
    }
}

TEST_F(SpriteStrokeTest, PickerReadsTheIndexTheRomHolds) {
    SpriteIndices shown{};
    ASSERT_TRUE(editor.readSprite(sprite, shown));
    // Indices lie row by row, 48 to a row: the point x 13, y 29 is entry 29 * 48 + 13 = 1405.
    // Swapping x and y would give another entry.
    const SpriteIndices inRom = spriteIn(original, car, sprite);
    EXPECT_EQ(pickIndex(shown, {13, 29}), inRom[29 * spriteSide + 13]);
}

// Another program rewrote the sprite after the editor read it: the stroke goes onto the new pixels.
TEST_F(SpriteStrokeTest, StrokeLandsOnTheRomAsItIsNowNotOnAStaleCopy) {
    SpriteIndices stale{};
    // This read gives the editor the chance to keep a copy; the stroke below must not draw on such
    // a copy.
    ASSERT_TRUE(editor.readSprite(sprite, stale));
    SpriteIndices rewritten{};
    // One even colour makes the outcome plain: all pixels 4 except the one drawn with 1. Had the
    // old pixels been used, the rest of the sprite would differ.
    rewritten.fill(4);
    const QByteArray changedBehind = withBytes(original, spriteAt(car, sprite), encodedSprite(rewritten));
    writeFileBytes(rom, changedBehind);

    ASSERT_TRUE(hasStatus(editor.drawOnSprite(sprite,
                                              [](const SpriteIndices& s) {
                                                  return drawPoint(s, {0, 0}, 1);
                                              }),
                          Status::Done));
    EXPECT_EQ(firstDifference(romBytes(), withBytes(changedBehind, spriteAt(car, sprite),
                                                    encodedSprite(drawPoint(rewritten, {0, 0}, 1)))),
              -1);
    EXPECT_TRUE(hasStatus(editor.undoImport(), Status::Done)); // back to the other program's version
    EXPECT_EQ(firstDifference(romBytes(), changedBehind), -1);
}

TEST_F(SpriteStrokeTest, FailedWriteChangesNothingAndKeepsTheEarlierUndoCopy) {
    if (!fileSizeLimitsExist())
        GTEST_SKIP() << "this system has no file-size limit";
    const Drawing dot = [](const SpriteIndices& s) { return drawPoint(s, {1, 1}, 15); };
    // This stroke must succeed first: it leaves the undo copy that the failed stroke is not
    // allowed to replace.
    ASSERT_TRUE(hasStatus(editor.drawOnSprite(sprite, dot), Status::Done));
    const QByteArray afterFirst = romBytes();
    Outcome outcome;
    {
        // The limit is where the first block starts, so the ROM cannot be written whole and car
        // 2's sprite lies beyond it. It ends with the scope, before the undo, which has to write
        // the ROM again.
        FileSizeLimit limit(blockAt(0));
        outcome = editor.drawOnSprite(sprite, mirrorHorizontally);
    }
    EXPECT_TRUE(hasStatus(outcome, Status::Failed));
    EXPECT_FALSE(outcome.reason.isEmpty());
    EXPECT_EQ(firstDifference(romBytes(), afterFirst), -1);
    // The exact list of names shows that no temporary file is left. The history is there because
    // of the first stroke.
    EXPECT_EQ(filesInFolder(), (QStringList{"game.bin", "game.bin.history"}));
    // Takes back the dot, not the mirroring: the copy from the last successful stroke is still in
    // place.
    EXPECT_TRUE(hasStatus(editor.undoImport(), Status::Done));
    EXPECT_EQ(firstDifference(romBytes(), original), -1);
}

TEST(SpriteStrokeWithoutRom, DoesNothing) {
    CarEditor editor;
    SpriteIndices indices{};
    // A value other than zero, so that the check below can tell untouched indices from cleared
    // ones.
    indices.fill(3);
    EXPECT_FALSE(editor.readSprite(0, indices));
    EXPECT_EQ(indices[0], 3);
    EXPECT_TRUE(hasStatus(editor.drawOnSprite(0, mirrorHorizontally), Status::NothingDone));
}

} // namespace

namespace {

class StrokeHistoryTest : public SpriteStrokeTest {
  protected:
    // A stroke as the sprite editor writes it: the sprite's indices just before and after.
    SpriteStroke stroke(SpritePoint at, std::uint8_t index) {
        SpriteStroke written;
        written.sprite = sprite;
        EXPECT_TRUE(hasStatus(editor.drawOnSprite(sprite,
                                                  [&](const SpriteIndices& s) {
                                                      // Both states are caught inside the callback, so
                                                      // before is what the editor handed over for this
                                                      // very stroke, not an earlier read that might be out
                                                      // of date.
                                                      written.before = s;
                                                      written.after = drawPoint(s, at, index);
                                                      return written.after;
                                                  }),
                              Status::Done));
        return written;
    }
    // Each record's kind and targets, oldest first.
    std::vector<std::pair<HistoryKind, std::vector<std::uint32_t>>> kinds() const {
        // Goes through the listing rather than the raw file, so it also covers how the editor's
        // history is read back.
        RomHistoryState state;
        std::vector<HistoryEntry> entries;
        EXPECT_TRUE(hasStatus(listRomHistory(rom, state, entries), Status::Done));
        std::vector<std::pair<HistoryKind, std::vector<std::uint32_t>>> result;
        for (const HistoryEntry& entry : entries)
            result.emplace_back(entry.record->kind, entry.record->targets);
        return result;
    }
    QByteArray withSprite(const QByteArray& bytes, const SpriteIndices& indices) const {
        return withBytes(bytes, spriteAt(car, sprite), encodedSprite(indices));
    }
};

} // namespace

TEST_F(StrokeHistoryTest, UndoAndRedoOfAStrokeAreAnUndoAndARedoOfItsRecord) {
    // The drawn index is the one in the ROM with its lowest bit flipped, so the point at x 1, y 2
    // is sure to change. A fixed index might equal the pixel already there and leave the ROM as it
    // was.
    const SpriteStroke first = stroke({1, 2}, std::uint8_t(spriteIn(original, car, sprite)[2 * 48 + 1] ^ 1));
    const QByteArray afterFirst = romBytes();
    ASSERT_NE(afterFirst, original);

    ASSERT_TRUE(hasStatus(editor.undoStroke(first), Status::Done));
    EXPECT_EQ(firstDifference(romBytes(), original), -1);
    ASSERT_TRUE(hasStatus(editor.redoStroke(first), Status::Done));
    EXPECT_EQ(firstDifference(romBytes(), afterFirst), -1);
    ASSERT_TRUE(hasStatus(editor.undoStroke(first), Status::Done));
    EXPECT_EQ(firstDifference(romBytes(), original), -1);
    using K = HistoryKind;
    // The redo and both undos name change 1, the stroke itself, and not the undo or redo just
    // before them. The numbers stay the same however often the stroke goes back and forth.
    EXPECT_EQ(kinds(), (std::vector<std::pair<K, std::vector<std::uint32_t>>>{
                           {K::Change, {}}, {K::Undo, {1}}, {K::Redo, {1}}, {K::Undo, {1}}}));

    // The main window's one-level Undo takes back the last of them, as after any stroke.
    ASSERT_TRUE(hasStatus(editor.undoImport(), Status::Done));
    EXPECT_EQ(firstDifference(romBytes(), afterFirst), -1);
}

// Undo through the history takes back its newest change, so it suits a stroke only while that
// stroke comes next. Otherwise the stroke's own before and after indices are written as ordinary
// changes, which leaves whatever came in between in place.
TEST_F(StrokeHistoryTest, WhenTheStrokeIsNotTheHistorysNextItsUndoAndRedoAreNewChanges) {
    using K = HistoryKind;
    using Kinds = std::vector<std::pair<K, std::vector<std::uint32_t>>>;
    struct Case {
        const char* name;
        std::function<void()> between; // after the stroke, before its undo
        Kinds expected;                // the history after stroke, undo and redo
    };
    const std::vector<Case> cases = {
        {"history off", [] {}, {}},
        {"another change came in between",
         [this] { ASSERT_TRUE(editor.writePaletteToRom(0x200).isDone()); },
         {{K::Change, {}}, {K::Change, {}}, {K::Change, {}}, {K::Change, {}}}},
        {"another program changed the ROM",
         [this] {
             // Changes one byte at the ROM's start, far from the sprite. The history notes an
             // outside change before the undo's own record, even though no record covers that
             // byte.
             QByteArray bytes = romBytes();
             bytes[3] = char(bytes[3] ^ 0x5A);
             writeFileBytes(rom, bytes);
         },
         {{K::Change, {}}, {K::OutsideChange, {}}, {K::Change, {}}, {K::Change, {}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFileBytes(rom, original);
        // The history goes together with the ROM's reset: records left from the case before would
        // be counted in this one's list.
        QFile::remove(rom + QStringLiteral(".history"));
        // Comparing with a std::string compares the text; two bare char pointers would compare
        // addresses.
        editor.keepHistory(c.name != std::string("history off"));
        const SpriteStroke written =
            stroke({30, 40}, std::uint8_t(spriteIn(original, car, sprite)[40 * 48 + 30] ^ 3));
        c.between();
        const QByteArray between = romBytes();
        ASSERT_TRUE(hasStatus(editor.undoStroke(written), Status::Done));
        // The expected ROM is built on the bytes as they were after the interruption: the sprite
        // goes back, and the palette or the other program's byte stays.
        EXPECT_EQ(firstDifference(romBytes(), withSprite(between, written.before)), -1);
        ASSERT_TRUE(hasStatus(editor.redoStroke(written), Status::Done));
        EXPECT_EQ(firstDifference(romBytes(), withSprite(between, written.after)), -1);
        if (c.expected.empty())
            EXPECT_FALSE(QFile::exists(rom + QStringLiteral(".history")));
        else
            EXPECT_EQ(kinds(), c.expected);
    }
    editor.keepHistory(true);
}
