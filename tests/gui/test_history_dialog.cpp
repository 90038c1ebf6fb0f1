// The History dialog itself, over a real ROM's history: one row a change under the state before the first,
// the marks the command line gives, the sprites each change rewrote drawn through the palette, and which
// states Restore can choose.
#include "WindowFixture.h"
#include "editor/HistoryPictures.h"
#include "gui/HistoryDialog.h"
#include <QPushButton>
#include <QTableView>

using namespace vortigan;

namespace {

enum Column { Number, Time, What, Bytes, Before, After };

// A stroke that sets one pixel of a sprite of the current car to a colour it does not have.
Outcome setPixel(CarEditor& editor, int sprite, int x, int y, std::uint8_t& drawn) {
    return editor.drawOnSprite(sprite, [&, x, y](const SpriteIndices& s) {
        SpriteIndices result = s;
        std::uint8_t& pixel = result[std::size_t(y * spriteSide + x)];
        pixel = std::uint8_t((pixel + 1) & 15);
        drawn = pixel;
        return result;
    });
}

QVariant shown(QTableView* table, int row, int column, int role = Qt::DisplayRole) {
    return table->model()->index(row, column).data(role);
}

QImage pictureIn(QTableView* table, int row, int column) {
    return shown(table, row, column, Qt::DecorationRole).value<QImage>();
}

} // namespace

TEST_F(WindowFixture, HistoryDialogListsTheChangesWithTheirSpritesAndOffersTheStatesTheRomHad) {
    openRom();
    std::uint8_t drawn = 0;
    editor.chooseCar(3);
    ASSERT_TRUE(setPixel(editor, 5, 10, 20, drawn).isDone()); // 1
    ASSERT_TRUE(editor.writePaletteToRom(0x200).isDone());    // 2: no sprite
    ASSERT_TRUE(editor.undoChanges().isDone());               // 3: undo of 2
    QByteArray never = readFileBytes(rom);                    // 4: set aside, never applied
    never[0] = char(never[0] ^ 1);
    RomHistoryRecorder recorder(rom, QStringLiteral("Stopped before the ROM was replaced"));
    QString error;
    ASSERT_TRUE(recorder.record(readFileBytes(rom), never, &error)) << error.toStdString();

    HistoryListing listing;
    ASSERT_TRUE(readHistoryListing(rom, editor.firstCarOffset(), listing).isDone());
    const Palette palette = editor.palette();
    HistoryDialog dialog(QStringLiteral("game.bin"), listing, palette);
    auto* table = dialog.findChild<QTableView*>(QStringLiteral("historyTable"));
    auto* restore = dialog.findChild<QPushButton*>(QStringLiteral("restoreButton"));
    ASSERT_NE(table, nullptr);
    ASSERT_NE(restore, nullptr);

    ASSERT_EQ(table->model()->rowCount(), 5);
    EXPECT_EQ(shown(table, 0, What).toString(), QStringLiteral("The ROM before its first recorded change"));
    EXPECT_TRUE(shown(table, 1, What).toString().startsWith(QStringLiteral("Draw on sprite 6 of car 4")));
    EXPECT_EQ(shown(table, 1, Bytes).toString(), QStringLiteral("1"));
    EXPECT_TRUE(shown(table, 2, What).toString().endsWith(QStringLiteral("  (undone)")));
    EXPECT_TRUE(shown(table, 4, What).toString().contains(QStringLiteral("(set aside")));

    // The stroke's sprite, before and after, at its size in the game, through the palette.
    const QImage before = pictureIn(table, 1, Before);
    const QImage after = pictureIn(table, 1, After);
    ASSERT_EQ(before.size(), QSize(spriteSide, spriteSide));
    ASSERT_EQ(after.size(), QSize(spriteSide, spriteSide));
    EXPECT_EQ(after.pixel(10, 20), palette.colour(drawn) | 0xFF000000u);
    EXPECT_EQ(before.pixel(10, 20), palette.colour((drawn + 15) & 15) | 0xFF000000u);
    EXPECT_EQ(before.pixel(11, 20), after.pixel(11, 20));
    EXPECT_TRUE(
        shown(table, 1, After, Qt::ToolTipRole).toString().contains(QStringLiteral("sprite 6 of car 4")));
    // A palette written outside the car blocks shows no picture.
    EXPECT_TRUE(pictureIn(table, 2, Before).isNull());

    // The state the ROM is in is selected to begin with; every state it had can be chosen, the one set
    // aside not.
    EXPECT_EQ(dialog.chosenState(), std::optional<std::uint32_t>(3));
    for (const int row : {0, 1, 2}) {
        table->selectRow(row);
        EXPECT_EQ(dialog.chosenState(), std::optional<std::uint32_t>(std::uint32_t(row)));
        EXPECT_TRUE(restore->isEnabled());
    }
    table->selectRow(4);
    EXPECT_EQ(dialog.chosenState(), std::nullopt);
    EXPECT_FALSE(restore->isEnabled());
    table->selectRow(0);
    restore->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.chosenState(), std::optional<std::uint32_t>(0));
}
