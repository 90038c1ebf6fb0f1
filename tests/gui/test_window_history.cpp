// The window's history setting: in the Undo button's context menu, on at the start, and what it says is what
// the editor does.
#include "WindowFixture.h"
#include <QAction>

TEST_F(WindowFixture, KeepHistorySettingDecidesWhetherImportsAreRecorded) {
    openRom();
    auto* keepHistory = window->findChild<QAction*>(QStringLiteral("keepHistoryAction"));
    ASSERT_NE(keepHistory, nullptr);
    EXPECT_TRUE(button("undoButton")->actions().contains(keepHistory));
    EXPECT_TRUE(keepHistory->isCheckable());
    EXPECT_TRUE(keepHistory->isChecked());

    const QString block = folder.path(QStringLiteral("car.bin"));
    writeFileBytes(block, patternBytes(vortigan::carBlockSize, 4));
    const QString history = rom + QStringLiteral(".history");
    keepHistory->trigger();
    EXPECT_FALSE(editor.keepsHistory());
    seam.chooseFileNext(block);
    click("importButton");
    EXPECT_EQ(romBlock(0), patternBytes(vortigan::carBlockSize, 4));
    EXPECT_FALSE(fileExists(history));

    keepHistory->trigger();
    EXPECT_TRUE(editor.keepsHistory());
    writeFileBytes(block, patternBytes(vortigan::carBlockSize, 5));
    seam.chooseFileNext(block);
    click("importButton");
    EXPECT_TRUE(fileExists(history));
}

// "History..." in the same menu lists the history through the modal seam, and the state chosen there is
// brought back as one new change, said as other changes are, and shown in the preview.
TEST_F(WindowFixture, HistoryEntryBringsBackTheStateChosenAsOneNewChange) {
    auto* history = window->findChild<QAction*>(QStringLiteral("historyAction"));
    ASSERT_NE(history, nullptr);
    EXPECT_TRUE(button("undoButton")->actions().contains(history));
    EXPECT_FALSE(history->isEnabled()); // no ROM yet

    openRom();
    EXPECT_TRUE(history->isEnabled());
    const QByteArray before = readFileBytes(rom);
    const QString block = folder.path(QStringLiteral("car.bin"));
    writeFileBytes(block, patternBytes(vortigan::carBlockSize, 4));
    seam.chooseFileNext(block);
    click("importButton");
    ASSERT_EQ(romBlock(0), patternBytes(vortigan::carBlockSize, 4));
    seam.shown.clear();

    seam.chooseHistoryStateNext(0);
    history->trigger();
    ASSERT_EQ(seam.shown.size(), 2u);
    EXPECT_EQ(seam.shown[0].kind, ScriptedModalSeam::Shown::History);
    EXPECT_EQ(seam.shown[0].text, QStringLiteral("game.bin"));
    ASSERT_EQ(seam.shown[0].historyLines.size(), 1u);
    EXPECT_TRUE(seam.shown[0].historyLines[0].startsWith(QStringLiteral("1 Import block car.bin")))
        << seam.shown[0].historyLines[0].toStdString();
    EXPECT_EQ(seam.messages(), QStringList{QStringLiteral("Done!")});
    EXPECT_EQ(readFileBytes(rom), before);
    EXPECT_EQ(shownPreview(), expectedPreview(0, 0));

    // The restore is in the history too; restoring the state the ROM is in changes nothing, and says so.
    seam.shown.clear();
    seam.chooseHistoryStateNext(2);
    history->trigger();
    ASSERT_EQ(seam.shown.size(), 2u);
    ASSERT_EQ(seam.shown[0].historyLines.size(), 2u);
    EXPECT_TRUE(seam.shown[0].historyLines[1].startsWith(QStringLiteral("2 Revert to the ROM before")));
    EXPECT_TRUE(seam.messages()[0].contains(QStringLiteral("already in that state")));
    EXPECT_EQ(readFileBytes(rom), before);
}
