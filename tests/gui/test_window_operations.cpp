// Each control reaches its operation, the outcome of each kind is shown as it should be, and the dialogs ask
// what they should, in the order of events the window has always had.
#include "WindowFixture.h"
#include "core/model/PalettePresets.h"
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <functional>

using namespace vortigan;

namespace {

// A picture of one colour, written as a BMP in the test's folder; returns its path.
QString writePicture(WindowFixture& f, const QString& name, QSize size, QRgb colour) {
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(colour);
    const QString path = f.folder.path(name);
    // GoogleTest's ASSERT macros work only in functions that return void. A failed save is
    // therefore recorded here and the path is returned all the same, so the test runs on.
    EXPECT_TRUE(picture.save(path, "BMP"));
    return path;
}

// The 48 x 48 sprite inside a four times enlarged preview.
QImage unenlarged(const QImage& preview) {
    // FastTransformation takes one source pixel for each result pixel and blends none. A 192 x 192
    // preview, in which each sprite pixel covers 4 x 4, so gives back the 48 x 48 sprite with its
    // exact colours.
    return preview.scaled(preview.size() / 4, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

// Comparing two QImages also compares their formats, so a file is brought to RGB32 whatever depth
// it was stored in. A missing or unreadable file gives a null image, which fails the comparison or
// the size check.
QImage readImage(const QString& path) {
    return QImage(path).convertToFormat(QImage::Format_RGB32);
}

// One row of a table run by ClickTest: prepare, click one button, then compare the messages and
// the state left behind.
struct ClickCase {
    // Becomes the last part of the test's name through caseName, so it may hold only letters,
    // digits and underscores and must be unique within its table.
    const char* name;
    const char* button;
    std::function<void(WindowFixture&)> arrange; // files and scripted answers, after a ROM was chosen
    std::function<void(WindowFixture&)> check;   // what the operation did to the files and the window
    // Compared as a whole and in order, so an empty list means that the window must say nothing.
    QStringList said;                            // messages, and errors marked "error: "
};

// GoogleTest finds this by its name and argument type when it prints a parameter. Without it a
// failure would show the raw bytes of the struct.
void PrintTo(const ClickCase& c, std::ostream* out) {
    *out << c.name;
}

// WindowFixture supplies the window and WithParamInterface adds the row. The class has no code of
// its own, and both tables below run through its single test.
class ClickTest : public WindowFixture, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(ClickTest, ReachesItsOperationAndSaysWhatHappened) {
    const ClickCase& c = GetParam();
    openRom();
    // Taken before arrange runs, so that a row whose arrange already changes the ROM, as Undo's
    // does, can still be compared with the untouched bytes.
    saved = readFileBytes(rom);
    // An ASSERT that fails inside arrange or check leaves only that lambda, so the lines after the
    // call still run.
    c.arrange(*this);
    // Forgets what openRom and arrange caused to be shown, such as the "Done!" of the import in
    // the Undo row. The answers that arrange scripted stay in place for the click.
    seam.shown.clear();
    click(c.button);
    EXPECT_EQ(seam.said(), c.said);
    EXPECT_EQ(seam.unscripted, 0);
    c.check(*this);
}

// Gives readable names in place of numbers, for example
// EachButton/ClickTest.ReachesItsOperationAndSaysWhatHappened/Export.
std::string caseName(const ::testing::TestParamInfo<ClickCase>& info) {
    return info.param.name;
}

// A pixel is stored as its palette index in four bits, two pixels to a byte. A picture filled with
// colour 1 must therefore turn into bytes of 0x11, and one filled with colour 2 into bytes of
// 0x22.
const QRgb redColour1 = builtInPalette(PalettePreset::Red).colour(1);
const QRgb redColour2 = builtInPalette(PalettePreset::Red).colour(2);

// Compares the whole file, not just one block, with the copy the test took after opening the ROM.
// Its signature fits ClickCase::check, so a row can name it directly.
void romUnchanged(WindowFixture& f) {
    EXPECT_EQ(readFileBytes(f.rom), f.saved);
}

// The successful course of each button. Here the rows that export a block or write to the ROM
// expect "Done!", while a changed offset, a saved picture and the palette files expect silence.
const ClickCase operations[] = {
    {"Export",
     "exportButton",
     [](WindowFixture& f) { f.seam.chooseFileNext(f.folder.path("out.bin")); },
     [](WindowFixture& f) {
         EXPECT_EQ(readFileBytes(f.folder.path("out.bin")), f.romBlock(0));
         romUnchanged(f);
     },
     {"Done!"}},
    {"Import",
     "importButton",
     [](WindowFixture& f) {
         // The same size and number give the same bytes each time, so check can build the expected
         // block again instead of keeping a copy.
         writeFileBytes(f.folder.path("in.bin"), patternBytes(carBlockSize, 9));
         f.seam.chooseFileNext(f.folder.path("in.bin"));
     },
     [](WindowFixture& f) {
         EXPECT_EQ(f.romBlock(0), patternBytes(carBlockSize, 9));
         // expectedPreview works from the ROM file as it is now, so this holds only if the window
         // drew the sprite again after the import.
         EXPECT_EQ(f.shownPreview(), f.expectedPreview(0, 0));
     },
     {"Done!"}},
    {"Undo",
     "undoButton",
     [](WindowFixture& f) {
         writeFileBytes(f.folder.path("in.bin"), patternBytes(carBlockSize, 9));
         f.seam.chooseFileNext(f.folder.path("in.bin"));
         // Undo needs a change to take back, so an import is done first, and it uses up the
         // scripted file name.
         f.click("importButton");
     },
     [](WindowFixture& f) {
         // The saved bytes date from before the import, so they match only if Undo restored the
         // whole block.
         romUnchanged(f);
         EXPECT_EQ(f.shownPreview(), f.expectedPreview(0, 0));
     },
     {"Done!"}},
    {"ChangeOffset",
     "changeOffsetButton",
     [](WindowFixture& f) { f.seam.enterTextNext(QString::number(defaultFirstCarOffset + carBlockSize)); },
     [](WindowFixture& f) {
         // A block is 45 sprites of 1152 bytes, 51840 in all, so the offset moves from 783616 to
         // 835456.
         EXPECT_EQ(f.editor.firstCarOffset(), defaultFirstCarOffset + carBlockSize);
         EXPECT_EQ(f.shownPreview(), f.expectedPreview(1, 0)); // the first car is now where the second was
     },
     {}},
    {"SaveSprite",
     "saveSpriteButton",
     [](WindowFixture& f) { f.seam.chooseFileNext(f.folder.path("s.bmp")); },
     [](WindowFixture& f) {
         // The window shows the sprite four times enlarged but must save it at its own size of 48
         // x 48.
         EXPECT_EQ(readImage(f.folder.path("s.bmp")), unenlarged(f.expectedPreview(0, 0)));
     },
     {}},
    {"SaveSheet",
     "saveSheetButton",
     [](WindowFixture& f) { f.seam.chooseFileNext(f.folder.path("all.bmp")); },
     [](WindowFixture& f) {
         const QImage sheet = readImage(f.folder.path("all.bmp"));
         // The sheet holds 9 columns and 5 rows of 48 x 48 sprites, which makes 432 x 240. This
         // must hold before the copy below, since QImage::copy fills whatever lies outside the
         // picture instead of failing.
         ASSERT_EQ(sheet.size(), QSize(432, 240));
         // The last cell shows whether the order and the row length are right: column 384 / 48 = 8
         // and row 192 / 48 = 4 give sprite 4 * 9 + 8 = 44.
         EXPECT_EQ(sheet.copy(384, 192, 48, 48), unenlarged(f.expectedPreview(0, 44)));
     },
     {}},
    {"OpenSprite",
     "openSpriteButton",
     [](WindowFixture& f) {
         f.seam.chooseFileNext(writePicture(f, "one.bmp", {48, 48}, redColour1));
     },
     [](WindowFixture& f) {
         const QByteArray block = f.romBlock(0);
         // Sprite 0 lies at the start of the block and takes 48 * 48 / 2 = 1152 bytes, each
         // holding index 1 twice.
         EXPECT_EQ(block.left(spriteBytes), QByteArray(spriteBytes, '\x11'));
         // Opening one sprite must leave the other 44 sprites of the car as they were.
         EXPECT_EQ(block.mid(spriteBytes),
                   f.saved.mid(defaultFirstCarOffset + spriteBytes, carBlockSize - spriteBytes));
         EXPECT_EQ(f.shownPreview(), f.expectedPreview(0, 0));
     },
     {"Done!"}},
    {"OpenSheet",
     "openSheetButton",
     [](WindowFixture& f) {
         // One colour over the full sheet reaches all 45 sprites, so the check can expect a whole
         // block of 0x22.
         f.seam.chooseFileNext(writePicture(f, "all.bmp", {432, 240}, redColour2));
     },
     [](WindowFixture& f) { EXPECT_EQ(f.romBlock(0), QByteArray(carBlockSize, '\x22')); },
     {"Done!"}},
    {"SavePalette",
     "savePaletteButton",
     [](WindowFixture& f) { f.seam.chooseFileNext(f.folder.path("p.bmp")); },
     [](WindowFixture& f) {
         const QImage strip = readImage(f.folder.path("p.bmp"));
         // Stops here on a wrong size, because pixel() in the loop below may only be asked for
         // points inside the picture.
         ASSERT_EQ(strip.size(), QSize(16, 1));
         for (int i = 0; i < paletteSize; ++i)
             EXPECT_EQ(strip.pixel(i, 0), WindowFixture::redPalette().colour(i)) << i;
     },
     {}},
    {"OpenPalette",
     "openPaletteButton",
     [](WindowFixture& f) {
         // One pixel for each colour, with Blue's colours in reverse: pixel 0 gets colour 15 and
         // pixel 15 gets colour 0. The preview must follow the order in the file, not that of the
         // preset.
         QImage strip(16, 1, QImage::Format_RGB32);
         for (int i = 0; i < paletteSize; ++i)
             strip.setPixel(i, 0, builtInPalette(PalettePreset::Blue).colour(15 - i));
         ASSERT_TRUE(strip.save(f.folder.path("p.bmp"), "BMP"));
         f.seam.chooseFileNext(f.folder.path("p.bmp"));
     },
     [](WindowFixture& f) {
         // Built by the same rule as the strip, so the preview is compared with what the file says
         // and not with what the editor holds.
         Palette loaded;
         for (int i = 0; i < paletteSize; ++i)
             loaded.setColour(i, builtInPalette(PalettePreset::Blue).colour(15 - i));
         // Loading a file has to move the choice to Custom in both places, the button in the
         // window and the state in the editor.
         EXPECT_TRUE(f.item("paletteChoice", int(PalettePreset::Custom))->isChecked());
         EXPECT_EQ(f.editor.paletteChoice(), PalettePreset::Custom);
         EXPECT_EQ(f.shownPreview(), f.expectedPreview(0, 0, false, loaded));
     },
     {}},
};
// The prefix keeps these rows apart from those of the second table, which run through the same
// test.
INSTANTIATE_TEST_SUITE_P(EachButton, ClickTest, ::testing::ValuesIn(operations), caseName);

// One outcome of each kind, and how the window shows it.
const ClickCase outcomes[] = {
    {"NothingToUndoSaysNothing", "undoButton", [](WindowFixture&) {}, romUnchanged, {}},
    {"FailureSaysError",
     "importButton",
     [](WindowFixture& f) { f.seam.chooseFileNext(f.folder.path("missing.bin")); },
     romUnchanged,
     {"Error!"}},
    {"RefusalShowsTheReasonInTheErrorBox",
     "changeOffsetButton",
     [](WindowFixture& f) { f.seam.enterTextNext("abc"); },
     [](WindowFixture& f) { EXPECT_EQ(f.editor.firstCarOffset(), defaultFirstCarOffset); },
     {"error: 'abc' is not a valid integer value"}},
    {"WrongSpriteSizeSaysTheSize",
     "openSpriteButton",
     [](WindowFixture& f) {
         // One row short of 48, so the height alone has to be enough for a refusal.
         f.seam.chooseFileNext(writePicture(f, "tall.bmp", {48, 47}, redColour1));
     },
     romUnchanged,
     {"Wrong image size!\n(should be 48x48 pixels)"}},
    {"UnmatchedColoursAreCountedAndListedUnderDone",
     "openSheetButton",
     [](WindowFixture& f) {
         // Everything matches colour 2 except 10 blue and 3 green pixels, which gives the 13
         // pixels and the two colours in the message.
         QImage picture(432, 240, QImage::Format_RGB32);
         picture.fill(redColour2);
         for (int x = 0; x < 10; ++x)
             picture.setPixel(x, 0, qRgb(0, 0, 0xFF)); // the red palette has no blue and no green
         // The message names colours as the console's eight levels per channel can hold them: 0xF0
         // becomes 0xFF and 0x10 becomes 0x00, so this one is listed as #00FF00.
         for (int x = 0; x < 3; ++x)
             picture.setPixel(x, 100, qRgb(0, 0xF0, 0x10));
         ASSERT_TRUE(picture.save(f.folder.path("stray.png"), "PNG"));
         f.seam.chooseFileNext(f.folder.path("stray.png"));
     },
     [](WindowFixture& f) { EXPECT_NE(f.romBlock(0), f.saved.mid(defaultFirstCarOffset, carBlockSize)); },
     {"Done!\n13 pixels match no palette colour (#0000FF, #00FF00); they became colour 0."}},
    {"OneUnmatchedPixel",
     "openSpriteButton",
     [](WindowFixture& f) {
         QImage picture(48, 48, QImage::Format_RGB32);
         picture.fill(redColour1);
         // A single stray pixel, in the last corner, calls for the singular wording. On the
         // console's levels, which lie 255 / 7 apart, 0x20 is nearest to 0x24, so the message says
         // #2424FF.
         picture.setPixel(47, 47, qRgb(0x20, 0x20, 0xFF));
         ASSERT_TRUE(picture.save(f.folder.path("stray.bmp"), "BMP"));
         f.seam.chooseFileNext(f.folder.path("stray.bmp"));
     },
     [](WindowFixture& f) { EXPECT_EQ(f.shownPreview(), f.expectedPreview(0, 0)); },
     {"Done!\n1 pixel matches no palette colour (#2424FF); it became colour 0."}},
    {"WrongSheetSizeSaysTheSize",
     "openSheetButton",
     [](WindowFixture& f) {
         // A picture of the right size for one sprite is still the wrong size for the sheet.
         f.seam.chooseFileNext(writePicture(f, "one.bmp", {48, 48}, redColour1));
     },
     romUnchanged,
     {"Wrong image size!\n(should be 432x240 pixels)"}},
};
INSTANTIATE_TEST_SUITE_P(Outcomes, ClickTest, ::testing::ValuesIn(outcomes), caseName);

} // namespace

// For tests that take several steps or look into the dialogs, which a row of ClickCase cannot
// express.
class WindowOperations : public WindowFixture {
  protected:
    // Returns a copy, since the list it reads from is local. If no dialog was shown it returns a
    // default request, so the caller's comparison decides instead of back() being called on an
    // empty list.
    FileDialogRequest lastDialog() const {
        const auto dialogs = seam.fileDialogs();
        return dialogs.empty() ? FileDialogRequest() : dialogs.back();
    }
};

TEST_F(WindowOperations, BrowseShowsThePathAndTheFirstSprite) {
    openRom();
    // The edit shows the platform's separators, backslashes on Windows, while the editor keeps the
    // path in the form it was given.
    EXPECT_EQ(control<QLineEdit>("romPathEdit")->text(), QDir::toNativeSeparators(rom));
    EXPECT_EQ(editor.romPath(), rom);
    EXPECT_EQ(shownPreview(), expectedPreview(0, 0));
    EXPECT_TRUE(seam.said().isEmpty());
}

// With the live link the window and watch run on one ROM: Undo after another program wrote over the imported
// block says so and leaves that program's change in place.
TEST_F(WindowOperations, UndoRefusesAfterAnOutsideChangeAndKeepsIt) {
    openRom();
    writeFileBytes(folder.path("in.bin"), patternBytes(carBlockSize, 9));
    seam.chooseFileNext(folder.path("in.bin"));
    click("importButton");
    QByteArray changedOutside = readFileBytes(rom);
    // Replaces 50 bytes by 50 others, so the ROM keeps its length and only the inside of the
    // imported block changes.
    changedOutside.replace(defaultFirstCarOffset + 100, 50, patternBytes(50, 10));
    writeFileBytes(rom, changedOutside);
    seam.shown.clear();
    click("undoButton");
    // Has to stop the test if there is no error, because front() below needs one.
    ASSERT_EQ(seam.errors().size(), 1);
    EXPECT_TRUE(seam.errors().front().contains(QStringLiteral("changed by another program")));
    EXPECT_TRUE(seam.messages().isEmpty()); // no "Done!"
    EXPECT_EQ(readFileBytes(rom), changedOutside);
    // Bytes 100 to 149 belong to the first sprite, so the preview matches only if it was drawn
    // from the ROM again after the refusal.
    EXPECT_EQ(shownPreview(), expectedPreview(0, 0));
}

// A file whose name is no UTF-8 shows in the dialog with U+FFFD for its odd bytes: chosen, it is refused with
// a message, and nothing is written under the name shown.
TEST_F(WindowOperations, NameThatIsNoUtf8IsRefused) {
    openRom();
    // U+FFFD stands where the undecodable bytes of the real name were, so the shown name no longer
    // leads back to that file.
    const QString shown = folder.path(QStringLiteral("car") + QChar(QChar::ReplacementCharacter) + ".bin");
    seam.shown.clear();
    seam.chooseFileNext(shown);
    click("exportButton");
    ASSERT_EQ(seam.errors().size(), 1);
    EXPECT_TRUE(
        seam.errors().front().contains(QStringLiteral("is not valid in this system's character encoding")));
    EXPECT_TRUE(seam.messages().isEmpty());
    EXPECT_FALSE(fileExists(shown));
}

TEST_F(WindowOperations, CancellingADialogDoesNothingElse) {
    // Cancelling before a ROM was ever chosen must leave the window without one and the path
    // empty.
    seam.cancelFileNext();
    click("openRomButton");
    EXPECT_FALSE(editor.hasRom());
    EXPECT_EQ(control<QLineEdit>("romPathEdit")->text(), "");

    openRom();
    const QByteArray before = readFileBytes(rom);
    // Import is not in this list: its cancel reads the ROM again for the preview, which the next
    // test covers.
    for (const char* name : {"exportButton", "saveSpriteButton", "saveSheetButton", "openSpriteButton",
                             "openSheetButton", "savePaletteButton", "openPaletteButton"}) {
        seam.cancelFileNext();
        click(name);
    }
    // The cancelled browse, the one in openRom and the seven of the loop make nine, so each click
    // asked exactly once.
    EXPECT_EQ(seam.fileDialogs().size(), 9u);
    EXPECT_TRUE(seam.said().isEmpty());
    EXPECT_EQ(readFileBytes(rom), before);
    // The ROM is still the only file in the folder, so no cancelled save left an empty or partial
    // file behind.
    EXPECT_EQ(QDir(folder.path(".")).entryList(QDir::Files), QStringList{"game.bin"});
    EXPECT_EQ(editor.paletteChoice(), PalettePreset::Red);
}

// Import reads the ROM again for the preview even when it was cancelled; a repaint never does.
TEST_F(WindowOperations, ImportRefreshesThePreviewEvenWhenCancelledButARepaintDoesNot) {
    openRom();
    QByteArray bytes = readFileBytes(rom);
    // Changes the first sprite behind the window's back, in the file only. The preview still shows
    // the old bytes.
    bytes.replace(defaultFirstCarOffset, spriteBytes, patternBytes(spriteBytes, 3));
    writeFileBytes(rom, bytes);
    const QImage before = shownPreview();
    // QWidget::repaint draws at once, without waiting for the event loop, so the preview can be
    // checked on the next line.
    window->repaint();
    EXPECT_EQ(shownPreview(), before);
    // Makes sure that file and preview really differ by now. Otherwise the check after the
    // cancelled import would prove nothing.
    EXPECT_NE(before, expectedPreview(0, 0));

    seam.cancelFileNext();
    click("importButton");
    EXPECT_EQ(shownPreview(), expectedPreview(0, 0));
}

// Without a ROM the buttons that need one ask nothing; the palette files need none.
TEST_F(WindowOperations, ButtonsThatNeedARomAskNothingWithoutOne) {
    for (const char* name : {"exportButton", "importButton", "undoButton", "saveSpriteButton",
                             "saveSheetButton", "openSpriteButton", "openSheetButton"})
        click(name);
    // Looks at the whole record, so neither a dialog nor a message may have appeared.
    EXPECT_TRUE(seam.shown.empty());

    seam.chooseFileNext(folder.path("p.bmp"));
    click("savePaletteButton");
    EXPECT_TRUE(fileExists(folder.path("p.bmp")));
    seam.chooseFileNext(folder.path("p.bmp"));
    click("openPaletteButton");
    // The file holds what the window itself has just saved, yet opening it still selects Custom.
    EXPECT_TRUE(item("paletteChoice", int(PalettePreset::Custom))->isChecked());
    EXPECT_TRUE(seam.said().isEmpty());
}

// A .pal is a JASC palette unless the dialog's RIFF filter is chosen: the filter, not the name, says which.
TEST_F(WindowOperations, SavePaletteWritesARiffPaletteUnderItsFilter) {
    // Both rounds save a name ending in .pal and differ in the filter, so only the filter can
    // account for the two formats.
    seam.nameFilter = "RIFF palettes (*.pal)";
    seam.chooseFileNext(folder.path("riff.pal"));
    click("savePaletteButton");
    EXPECT_TRUE(readFileBytes(folder.path("riff.pal")).startsWith("RIFF"));
    seam.nameFilter = "JASC palettes (*.pal)";
    seam.chooseFileNext(folder.path("jasc.pal"));
    click("savePaletteButton");
    EXPECT_TRUE(readFileBytes(folder.path("jasc.pal")).startsWith("JASC-PAL"));
    EXPECT_TRUE(seam.said().isEmpty());
}

TEST_F(WindowOperations, DialogsAskWithTheirFiltersSuffixesAndNames) {
    const QStringList blockFilters{"*.bin (*.bin)", "All files (*)"};
    // Saving, BMP comes first: a name typed without an extension gets .bmp unless another filter is chosen.
    const QStringList savePictureFilters{"Bitmaps (*.bmp)", "PNG pictures (*.png)"};
    // Opening lists the combined filter first, so that both kinds of picture are visible without a
    // change of filter. Saving has no combined entry, as a filter there stands for one format.
    const QStringList openPictureFilters{"Pictures (*.bmp *.png)", "Bitmaps (*.bmp)", "PNG pictures (*.png)"};
    const QStringList paletteFiles{"GIMP palettes (*.gpl)", "JASC palettes (*.pal)", "RIFF palettes (*.pal)",
                                   "Adobe colour tables (*.act)", "Console colour words (*.bin)"};
    const QStringList savePaletteFilters = savePictureFilters + paletteFiles;
    const QStringList openPaletteFilters =
        QStringList{"Palettes and pictures (*.gpl *.pal *.act *.bin *.bmp *.png)"} + paletteFiles +
        savePictureFilters;
    using Mode = FileDialogRequest::Mode;
    struct Row {
        const char* button;
        Mode mode;
        QStringList filters;
        QString suffix;
        // False in each row, even for opening: a missing file is then reported by the operation,
        // as in FailureSaysError. Only the ROM dialog, checked before the loop, insists on an
        // existing file.
        bool mustExist;
        bool picturePreview;
        QString proposed;
    };
    const Row rows[] = {
        {"exportButton", Mode::Save, blockFilters, "bin", false, false, "Kestrane.bin"},
        {"importButton", Mode::Open, {}, "", false, false, "Kestrane.bin"},
        {"saveSpriteButton", Mode::Save, savePictureFilters, "bmp", false, true, ""},
        {"saveSheetButton", Mode::Save, savePictureFilters, "bmp", false, true, ""},
        {"openSpriteButton", Mode::Open, openPictureFilters, "bmp", false, true, ""},
        {"openSheetButton", Mode::Open, openPictureFilters, "bmp", false, true, ""},
        {"savePaletteButton", Mode::Save, savePaletteFilters, "bmp", false, true, ""},
        {"openPaletteButton", Mode::Open, openPaletteFilters, "bmp", false, true, ""},
    };
    openRom();
    // Kept from openRom, before the loop below adds further dialogs.
    const FileDialogRequest browse = lastDialog();
    EXPECT_EQ(browse.mode, Mode::Open);
    // Dumps of the console's cartridges come as .bin, .md and .gen; a typed name without one gets .bin.
    EXPECT_EQ(browse.nameFilters, QStringList({"ROM images (*.bin *.md *.gen)", "All files (*)"}));
    EXPECT_EQ(browse.defaultSuffix, "bin");
    EXPECT_TRUE(browse.mustExist);
    EXPECT_FALSE(browse.picturePreview);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.button);
        // A cancelled dialog remembers no name, so the rows that share a dialog still find the
        // proposal empty, and no row depends on those before it.
        seam.cancelFileNext();
        click(row.button);
        const FileDialogRequest asked = lastDialog();
        EXPECT_EQ(asked.mode, row.mode);
        EXPECT_EQ(asked.nameFilters, row.filters);
        EXPECT_EQ(asked.defaultSuffix, row.suffix);
        EXPECT_EQ(asked.mustExist, row.mustExist);
        EXPECT_EQ(asked.picturePreview, row.picturePreview);
        EXPECT_EQ(asked.proposedName, row.proposed);
    }
    // One dialog for each row and one for the ROM: no button asked twice or not at all.
    EXPECT_EQ(seam.fileDialogs().size(), std::size(rows) + 1);
}

// Each dialog proposes the name last chosen in it; the block dialogs propose the chosen car's name.
TEST_F(WindowOperations, DialogsProposeTheLastNameOrTheCarsName) {
    openRom();
    EXPECT_EQ(lastDialog().proposedName, "");
    seam.cancelFileNext();
    click("openRomButton");
    EXPECT_EQ(lastDialog().proposedName, rom);

    // Another car than the first, so the proposed name has to follow the choice.
    choose("carChoice", 5);
    for (const char* name : {"exportButton", "importButton"}) {
        seam.cancelFileNext();
        click(name);
        EXPECT_EQ(lastDialog().proposedName, "- Explosion.bin") << name;
    }
    const QString exported = folder.path("mine.bin");
    seam.chooseFileNext(exported);
    click("exportButton");
    // Once a file was chosen, its full path takes the place of the car's name.
    seam.cancelFileNext();
    click("exportButton");
    EXPECT_EQ(lastDialog().proposedName, exported);
    seam.cancelFileNext();
    click("importButton");
    EXPECT_EQ(lastDialog().proposedName, "- Explosion.bin"); // each dialog has its own

    // Save Image and Save All Images share one dialog, Open Image and Open All Images another; each palette
    // dialog, listing the palette files too, is its own.
    const QString picture = folder.path("picture.png");
    seam.chooseFileNext(picture);
    click("saveSpriteButton");
    seam.cancelFileNext();
    click("saveSheetButton");
    EXPECT_EQ(lastDialog().proposedName, picture);
    // The file exists by now and is a 48 x 48 picture, as Save Image wrote it above.
    seam.chooseFileNext(picture);
    click("openSpriteButton");
    seam.cancelFileNext();
    click("openSheetButton");
    EXPECT_EQ(lastDialog().proposedName, picture);
    // Neither palette dialog may take over the picture's name, although both list picture files
    // too.
    for (const char* name : {"savePaletteButton", "openPaletteButton"}) {
        seam.cancelFileNext();
        click(name);
        EXPECT_EQ(lastDialog().proposedName, "") << name;
    }
}

TEST_F(WindowOperations, ChangeOffsetAsksWithTheCurrentOffsetAndCancelKeepsIt) {
    openRom();
    seam.cancelTextNext();
    click("changeOffsetButton");
    // The file dialog of openRom and the input box.
    ASSERT_EQ(seam.shown.size(), 2u);
    // Refers into the record itself, so it must be read before the next click adds an entry and
    // may move the others.
    const ScriptedModalSeam::Shown& box = seam.shown.back();
    EXPECT_EQ(box.kind, ScriptedModalSeam::Shown::Input);
    EXPECT_EQ(box.caption, "First car Offset");
    EXPECT_EQ(box.text, "Enter offset of the first car:\n(Don't change this if you don't know what this is)");
    EXPECT_EQ(box.value, "783616");
    EXPECT_EQ(editor.firstCarOffset(), defaultFirstCarOffset);

    // A dollar sign marks a hexadecimal number: $100 is 256, and the next box proposes it in
    // decimal.
    seam.enterTextNext("$100");
    click("changeOffsetButton");
    seam.cancelTextNext();
    click("changeOffsetButton");
    EXPECT_EQ(seam.shown.back().value, "256");
    EXPECT_EQ(editor.firstCarOffset(), 256);
}

TEST_F(WindowOperations, ChoosingACarOrPaletteShowsItAtOnce) {
    openRom();
    choose("carChoice", 3);
    EXPECT_EQ(editor.car(), 3);
    EXPECT_EQ(shownPreview(), expectedPreview(3, 0));
    // Passed as the preset's number, which the button group uses to find its button.
    choose("paletteChoice", int(PalettePreset::Black));
    EXPECT_EQ(editor.paletteChoice(), PalettePreset::Black);
    EXPECT_EQ(shownPreview(), expectedPreview(3, 0, false, builtInPalette(PalettePreset::Black)));
}

// The number under the slider counts from 1 and shows whole, growing to the right.
TEST_F(WindowOperations, SpriteSliderChoosesTheSpriteAndNumbersItFromOne) {
    openRom();
    auto* number = control<QLabel>("spriteNumberLabel");
    // A Qt slider reports no change when set to the value it already has, so the first sprite
    // comes last. The numbers shown are 45, 10 and 1, with two digits and with one.
    for (int position : {44, 9, 0}) {
        SCOPED_TRACE(position);
        slider("spriteSlider")->setValue(position);
        EXPECT_EQ(editor.sprite(), position);
        EXPECT_EQ(number->text(), QString::number(position + 1));
        // The left edge stays in place however many digits there are, so the label can only grow
        // to the right.
        EXPECT_EQ(number->pos(), QPoint(187, 213));
        EXPECT_GE(number->width(), number->fontMetrics().horizontalAdvance(number->text()));
        EXPECT_EQ(shownPreview(), expectedPreview(0, position));
    }
}
