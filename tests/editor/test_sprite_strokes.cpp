// The sprite editor's strokes on real ROM files: each drawing operation lands in the ROM as one change of
// exactly that sprite, on the bytes the ROM holds at that moment, with the one-level undo; a write that
// fails changes nothing.
#include "EditorFixture.h"
#include "core/model/SpriteDrawing.h"
#include <functional>
#include <optional>
#include <vector>

using namespace vortigan;
using Status = Outcome::Status;

namespace {

SpriteIndices spriteIn(const QByteArray& romBytes, int car, int sprite) {
    return decodeSprite(reinterpret_cast<const std::uint8_t*>(romBytes.constData() + spriteAt(car, sprite)));
}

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
             return floodFill(drawLine(s, {0, 10}, {47, 10}, 1), {0, 0}, 1);
         }},
        {"mirror", [](const SpriteIndices& s) { return mirrorHorizontally(s); }},
        {"shift left", [](const SpriteIndices& s) { return shiftWrapped(s, ShiftDirection::Left); }},
        {"shift down", [](const SpriteIndices& s) { return shiftWrapped(s, ShiftDirection::Down); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFileBytes(rom, original);
        const SpriteIndices expected = c.draw(spriteIn(original, car, sprite));
        ASSERT_TRUE(hasStatus(editor.drawOnSprite(sprite, c.draw), Status::Done));
        EXPECT_EQ(
            firstDifference(romBytes(), withBytes(original, spriteAt(car, sprite), encodedSprite(expected))),
            -1);
        SpriteIndices shown{};
        ASSERT_TRUE(editor.readSprite(sprite, shown));
        EXPECT_EQ(shown, expected);
        EXPECT_TRUE(hasStatus(editor.undoImport(), Status::Done));
        EXPECT_EQ(firstDifference(romBytes(), original), -1);
    }
}

TEST_F(SpriteStrokeTest, PickerReadsTheIndexTheRomHolds) {
    SpriteIndices shown{};
    ASSERT_TRUE(editor.readSprite(sprite, shown));
    const SpriteIndices inRom = spriteIn(original, car, sprite);
    EXPECT_EQ(pickIndex(shown, {13, 29}), inRom[29 * spriteSide + 13]);
}

// Another program rewrote the sprite after the editor read it: the stroke goes onto the new pixels.
TEST_F(SpriteStrokeTest, StrokeLandsOnTheRomAsItIsNowNotOnAStaleCopy) {
    SpriteIndices stale{};
    ASSERT_TRUE(editor.readSprite(sprite, stale));
    SpriteIndices rewritten{};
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
    ASSERT_TRUE(hasStatus(editor.drawOnSprite(sprite, dot), Status::Done));
    const QByteArray afterFirst = romBytes();
    Outcome outcome;
    {
        FileSizeLimit limit(blockAt(0));
        outcome = editor.drawOnSprite(sprite, mirrorHorizontally);
    }
    EXPECT_TRUE(hasStatus(outcome, Status::Failed));
    EXPECT_FALSE(outcome.reason.isEmpty());
    EXPECT_EQ(firstDifference(romBytes(), afterFirst), -1);
    EXPECT_EQ(filesInFolder(), (QStringList{"game.bin", "game.bin.history"}));
    EXPECT_TRUE(hasStatus(editor.undoImport(), Status::Done));
    EXPECT_EQ(firstDifference(romBytes(), original), -1);
}

TEST(SpriteStrokeWithoutRom, DoesNothing) {
    CarEditor editor;
    SpriteIndices indices{};
    indices.fill(3);
    EXPECT_FALSE(editor.readSprite(0, indices));
    EXPECT_EQ(indices[0], 3);
    EXPECT_TRUE(hasStatus(editor.drawOnSprite(0, mirrorHorizontally), Status::NothingDone));
}

} // namespace
