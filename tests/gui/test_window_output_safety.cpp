// What the window says when a file dialog names a file it must not write (the reason in the error box), when
// Change Offset would place a block beyond the largest ROM, and when an export reaches past the ROM's end.
#include "WindowFixture.h"

using namespace vortigan;

namespace {

using WindowOutputSafety = WindowFixture;

TEST_F(WindowOutputSafety, DialogAnsweredWithTheRomShowsWhyNothingWasWritten) {
    openRom();
    const QByteArray before = readFileBytes(rom);
    for (const char* name : {"exportButton", "saveSpriteButton", "saveSheetButton", "savePaletteButton"}) {
        SCOPED_TRACE(name);
        seam.shown.clear();
        seam.chooseFileNext(rom);
        click(name);
        EXPECT_EQ(seam.said(), QStringList{"error: " + rom + " is the same file as the ROM " + rom +
                                           "; nothing was written"});
        EXPECT_EQ(readFileBytes(rom), before);
    }
}

TEST_F(WindowOutputSafety, OffsetBeyondTheLargestRomIsRefusedAndKept) {
    openRom();
    seam.shown.clear();
    seam.enterTextNext("$7FFFFFFF");
    click("changeOffsetButton");
    ASSERT_EQ(seam.errors().size(), 1u);
    EXPECT_TRUE(
        seam.errors().front().startsWith("Offset 2147483647 would place the last car's block at position "
                                         "2147950207, beyond 67108864 bytes"))
        << seam.errors().front().toStdString();
    EXPECT_EQ(editor.firstCarOffset(), defaultFirstCarOffset);
}

// The ROM ends half-way into the last car's block: its export is done, and the message says what is zero.
TEST_F(WindowOutputSafety, ExportReachingPastTheRomsEndSaysSoUnderDone) {
    openRom();
    const QByteArray bytes = readFileBytes(rom);
    writeFileBytes(rom, bytes.left(bytes.size() - carBlockSize / 2));
    choose("carChoice", 9);
    seam.shown.clear();
    const QString exported = folder.path("last.bin");
    seam.chooseFileNext(exported);
    click("exportButton");
    EXPECT_EQ(
        seam.said(),
        QStringList{QStringLiteral("Done!\nThe block at position %1 runs past the end of %2 (%3 bytes): its "
                                   "last %4 bytes were written as zeros")
                        .arg(carBlockOffset(defaultFirstCarOffset, 9))
                        .arg(rom)
                        .arg(bytes.size() - carBlockSize / 2)
                        .arg(carBlockSize / 2)});
    EXPECT_TRUE(fileExists(exported));
}

} // namespace
