// The History dialog's listing on real files: which car sprites each recorded change rewrote, found from the
// car block layout, and those sprites before and after each change, from one walk backward over the ROM.
#include "EditorFixture.h"
#include "core/model/SpriteDrawing.h"
#include "editor/HistoryPictures.h"
#include <QFile>
#include <cstring>

using namespace vortigan;
using Status = Outcome::Status;

namespace {

std::array<std::uint8_t, spriteBytes> spriteBytesIn(const QByteArray& romBytes, int car, int sprite) {
    std::array<std::uint8_t, spriteBytes> bytes{};
    std::memcpy(bytes.data(), romBytes.constData() + spriteAt(car, sprite), spriteBytes);
    return bytes;
}

class HistoryPicturesTest : public EditorTest {
  protected:
    // Each step is one recorded change; the ROM after it is kept to compare with.
    void step(const Outcome& outcome) {
        ASSERT_TRUE(hasStatus(outcome, Status::Done));
        states.push_back(romBytes());
    }
    // A stroke that always changes the sprite: the pixel at `at` takes the next colour.
    Outcome bumpPixel(int car, int sprite, SpritePoint at) {
        editor.chooseCar(car);
        return editor.drawOnSprite(sprite, [=](const SpriteIndices& s) {
            SpriteIndices drawn = s;
            std::uint8_t& pixel = drawn[std::size_t(at.y * spriteSide + at.x)];
            pixel = std::uint8_t((pixel + 1) & 15);
            return drawn;
        });
    }
    // Every pictured sprite of record number (from 1) is as the ROM held it before and after that record.
    void expectPicturesMatchStates(const RecordSprites& sprites, std::size_t number) const {
        for (const ChangedSprite& changed : sprites.sprites) {
            SCOPED_TRACE(testing::Message() << "record " << number << ", car " << changed.place.car
                                            << " sprite " << changed.place.sprite);
            EXPECT_EQ(changed.before,
                      spriteBytesIn(states[number - 1], changed.place.car, changed.place.sprite));
            EXPECT_EQ(changed.after, spriteBytesIn(states[number], changed.place.car, changed.place.sprite));
        }
    }

    void SetUp() override {
        EditorTest::SetUp();
        states.push_back(original);
    }

    std::vector<QByteArray> states; // states[k]: the ROM after record k
};

} // namespace

TEST(SpritesTouched, FollowTheCarBlockLayout) {
    constexpr std::int32_t first = 0x1000;
    const std::int64_t blocksEnd = first + std::int64_t(carSlotCount) * carBlockSize;
    struct Case {
        const char* name;
        std::int64_t position;
        int length;
        std::vector<SpritePlace> expected;
    };
    const std::vector<Case> cases = {
        {"before the blocks", 0, first, {}},
        {"reaching one byte into the first sprite", first - 4, 5, {{0, 0}}},
        {"the last byte of a sprite and the first of the next", first + spriteBytes - 1, 2, {{0, 0}, {0, 1}}},
        {"across two cars", first + carBlockSize - 1, 2, {{0, 44}, {1, 0}}},
        {"the last sprite of the last car", blocksEnd - 1, 1, {{9, 44}}},
        {"after the blocks", blocksEnd, 32, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes(c.length, 'x');
        EXPECT_EQ(spritesTouched({{c.position, bytes, bytes}}, first), c.expected);
    }
    // Two stretches in one sprite name it once; a stretch that shortens the ROM counts its longer side.
    EXPECT_EQ(spritesTouched({{first + 2, "a", "b"}, {first + 9, "c", "d"}}, first),
              (std::vector<SpritePlace>{{0, 0}}));
    EXPECT_EQ(spritesTouched({{first + spriteBytes - 1, QByteArray(3, 'x'), QByteArray(1, 'y')}}, first),
              (std::vector<SpritePlace>{{0, 0}, {0, 1}}));
}

TEST_F(HistoryPicturesTest, EachRecordShowsTheSpritesItRewroteBeforeAndAfter) {
    const QString block = folder.path(QStringLiteral("block.bin"));
    writeFileBytes(block, patternBytes(carBlockSize, 21));
    editor.chooseCar(0);
    step(editor.importBlock(block));       // 1: all 45 sprites of car 1
    step(bumpPixel(2, 7, {3, 4}));         // 2: one sprite
    step(editor.writePaletteToRom(0x200)); // 3: a palette, outside the blocks
    step(bumpPixel(2, 7, {40, 40}));       // 4: the same sprite again, from what 2 left
    step(editor.undoChanges());            // 5: an undo of 4
    step(bumpPixel(9, 44, {47, 47}));      // 6: the last sprite of the last car

    HistoryListing listing;
    ASSERT_TRUE(hasStatus(readHistoryListing(rom, editor.firstCarOffset(), listing), Status::Done));
    ASSERT_EQ(listing.entries.size(), 6u);
    ASSERT_EQ(listing.sprites.size(), 6u);
    const std::vector<std::vector<SpritePlace>> pictured = {
        {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}}, {{2, 7}}, {}, {{2, 7}}, {{2, 7}}, {{9, 44}}};
    for (std::size_t i = 0; i < pictured.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "record " << i + 1);
        std::vector<SpritePlace> places;
        for (const ChangedSprite& changed : listing.sprites[i].sprites)
            places.push_back(changed.place);
        EXPECT_EQ(places, pictured[i]);
        EXPECT_EQ(listing.sprites[i].moreSprites, i == 0 ? spritesPerCar - maxPicturedSprites : 0);
        expectPicturesMatchStates(listing.sprites[i], i + 1);
    }
}

TEST_F(HistoryPicturesTest, SetAsideAndOutsideChangesArePicturedFromWhatTheHistoryKnows) {
    step(bumpPixel(4, 10, {0, 0}));
    step(bumpPixel(4, 11, {1, 1}));

    // Another program rewrites a sprite no record touched: the records' pictures stay exact.
    const QByteArray afterSecond = states[2];
    QByteArray outside = afterSecond;
    outside[spriteAt(4, 20)] = char(outside[spriteAt(4, 20)] ^ 0x11);
    writeFileBytes(rom, outside);
    states.back() = outside; // what each record's pictures are compared with, that sprite aside
    HistoryListing listing;
    ASSERT_TRUE(hasStatus(readHistoryListing(rom, editor.firstCarOffset(), listing), Status::Done));
    EXPECT_FALSE(listing.state.romMatches);
    ASSERT_EQ(listing.sprites.size(), 2u);
    expectPicturesMatchStates(listing.sprites[0], 1);
    expectPicturesMatchStates(listing.sprites[1], 2);

    // Rewriting the very byte the last record wrote: that record no longer matches the ROM, and its bytes are
    // put back all the same, so the states before it are still pictured exactly.
    const std::vector<SpritePlace> lastPlaces =
        spritesTouched(listing.state.content.records[1].changes, 0xBF500);
    ASSERT_EQ(lastPlaces, (std::vector<SpritePlace>{{4, 11}}));
    const std::int64_t written = listing.state.content.records[1].changes[0].position;
    outside[qsizetype(written)] = char(outside[qsizetype(written)] ^ 0x77);
    writeFileBytes(rom, outside);
    HistoryListing overWritten;
    ASSERT_TRUE(hasStatus(readHistoryListing(rom, editor.firstCarOffset(), overWritten), Status::Done));
    ASSERT_EQ(overWritten.sprites.size(), 2u);
    ASSERT_EQ(overWritten.sprites[1].sprites.size(), 1u);
    EXPECT_EQ(overWritten.sprites[1].sprites[0].before, spriteBytesIn(states[1], 4, 11));
    expectPicturesMatchStates(overWritten.sprites[0], 1);

    // A record written but never applied (the process stopped before replacing the ROM): from the ROM as it
    // is to what the record would have made of it.
    writeFileBytes(rom, afterSecond);
    states.back() = afterSecond;
    QByteArray wouldBe = afterSecond;
    wouldBe[spriteAt(6, 0) + 5] = char(wouldBe[spriteAt(6, 0) + 5] ^ 0x22);
    RomHistoryRecorder recorder(rom, QStringLiteral("never applied"));
    QString error;
    ASSERT_TRUE(recorder.record(afterSecond, wouldBe, &error)) << error.toStdString();
    HistoryListing withSetAside;
    ASSERT_TRUE(hasStatus(readHistoryListing(rom, editor.firstCarOffset(), withSetAside), Status::Done));
    ASSERT_EQ(withSetAside.entries.size(), 3u);
    EXPECT_EQ(withSetAside.entries[2].state, HistoryEntry::State::SetAside);
    ASSERT_EQ(withSetAside.sprites[2].sprites.size(), 1u);
    const ChangedSprite& setAside = withSetAside.sprites[2].sprites[0];
    EXPECT_EQ(setAside.place, (SpritePlace{6, 0}));
    EXPECT_EQ(setAside.before, spriteBytesIn(afterSecond, 6, 0));
    EXPECT_EQ(setAside.after, spriteBytesIn(wouldBe, 6, 0));
    expectPicturesMatchStates(withSetAside.sprites[1], 2);
}

TEST_F(HistoryPicturesTest, ADamagedHistoryIsRefusedAndNoHistoryListsNothing) {
    HistoryListing empty;
    ASSERT_TRUE(hasStatus(readHistoryListing(rom, editor.firstCarOffset(), empty), Status::Done));
    EXPECT_TRUE(empty.entries.empty());
    EXPECT_TRUE(empty.sprites.empty());

    step(bumpPixel(0, 0, {0, 0}));
    QByteArray history = readFileBytes(rom + QStringLiteral(".history"));
    history[history.size() - 10] = char(history[history.size() - 10] ^ 0x40);
    writeFileBytes(rom + QStringLiteral(".history"), history);
    HistoryListing damaged;
    const Outcome outcome = readHistoryListing(rom, editor.firstCarOffset(), damaged);
    EXPECT_TRUE(hasStatus(outcome, Status::Refused));
    EXPECT_TRUE(outcome.reason.contains(QStringLiteral("damaged"))) << outcome.reason.toStdString();
    EXPECT_EQ(romBytes(), states.back());
}
