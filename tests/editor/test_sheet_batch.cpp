// A batch of sheets goes into the ROM in one change: every sheet or none.
#include "EditorFixture.h"
#include "core/model/SpriteSheet.h"
#include <memory>

using namespace vortigan;
using Status = Outcome::Status;

namespace {

class SheetBatch : public EditorTest {
  protected:
    // A block file of the ROM's first bytes, for an import that leaves an undo copy.
    QString romStart() {
        const QString path = folder.path(QStringLiteral("start.bin"));
        writeFileBytes(path, romBytes().left(carBlockSize));
        return path;
    }
    // Saves car's block, as the ROM holds it, as a PNG sheet (indexed: it comes back as the same indices).
    QString sheetOfCar(int car, const QString& name) {
        editor.chooseCar(car);
        const QString path = folder.path(name);
        EXPECT_TRUE(hasStatus(editor.saveSpriteSheet(path), Status::Done));
        return path;
    }
};

TEST_F(SheetBatch, WritesEverySheetIntoItsCarInOneChange) {
    const QString fromCar1 = sheetOfCar(1, QStringLiteral("one.png"));
    const QString fromCar2 = sheetOfCar(2, QStringLiteral("two.png"));
    const QByteArray before = romBytes();
    editor.chooseCar(0);
    ASSERT_TRUE(
        hasStatus(editor.importBlock(romStart()), Status::Done)); // an undo copy the batch must forget
    const QByteArray imported = romBytes();
    std::vector<Outcome> perSheet;
    ASSERT_TRUE(hasStatus(
        editor.openSpriteSheets({{5, fromCar1}, {8, fromCar2}}, UnmatchedColours::Refuse, &perSheet),
        Status::Done));
    ASSERT_EQ(perSheet.size(), 2u);
    QByteArray expected = withBytes(imported, blockAt(5), before.mid(blockAt(1), carBlockSize));
    expected = withBytes(expected, blockAt(8), before.mid(blockAt(2), carBlockSize));
    EXPECT_EQ(firstDifference(romBytes(), expected), -1);
    EXPECT_FALSE(editor.undoCopy());
}

// Whichever sheet is refused, first or last, nothing is written and the undo copy stays.
TEST_F(SheetBatch, OneRefusedSheetWritesNothing) {
    const QString good = sheetOfCar(1, QStringLiteral("good.png"));
    const QString sprite = folder.path(QStringLiteral("sprite.png"));
    ASSERT_TRUE(hasStatus(editor.saveSprite(sprite), Status::Done));
    const QString damaged = folder.path(QStringLiteral("damaged.png"));
    writeFileBytes(damaged, QByteArray("not a picture"));
    ASSERT_TRUE(hasStatus(editor.importBlock(romStart()), Status::Done));
    const std::optional<UndoCopy> undo = editor.undoCopy();
    const QByteArray before = romBytes();
    const struct {
        const char* name;
        std::vector<CarEditor::CarSheet> sheets;
        Status status;
        std::size_t outcomes;
    } cases[] = {
        {"wrong size last", {{3, good}, {4, good}, {5, sprite}}, Status::WrongSize, 3},
        {"damaged first", {{3, damaged}, {4, good}}, Status::Refused, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Outcome> perSheet;
        EXPECT_TRUE(hasStatus(
            editor.openSpriteSheets(c.sheets, UnmatchedColours::BecomeColourZero, &perSheet), c.status));
        ASSERT_EQ(perSheet.size(), c.outcomes);
        EXPECT_TRUE(hasStatus(perSheet.back(), c.status));
        EXPECT_EQ(firstDifference(romBytes(), before), -1);
        ASSERT_TRUE(editor.undoCopy());
        EXPECT_EQ(editor.undoCopy()->position, undo->position);
    }
}

} // namespace
