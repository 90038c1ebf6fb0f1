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
