// What the window says when a file dialog names a file it must not write: the reason in the error box.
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

} // namespace
