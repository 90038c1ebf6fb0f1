// The palette box's context menu (the palettes in the ROM) and Open Palette on a colour-memory dump: what
// the window asks, what it chooses and shows, and that Undo takes back a palette written into the ROM.
#include "WindowFixture.h"
#include "core/model/MdColour.h"
#include "core/model/PalettePresets.h"
#include "gui/PaletteChooser.h"
#include "support/PaletteWords.h"
#include <QAction>
#include <QGroupBox>
#include <QListWidget>
#include <QMenu>

using namespace vortigan;

namespace {

class WindowRomPalettes : public WindowFixture {
  protected:
    // A ROM with two palettes, fenced by words no colour uses, before the car blocks.
    void openRomWithPalettes() {
        // Opens the ROM first and then changes the file on disk, so the menu actions have to read
        // the file anew to find the palettes.
        openRom();
        QByteArray bytes = readFileBytes(rom);
        // Each patch is 2 + 32 + 2 = 36 bytes, a fence, 16 colour words and a fence, starting two
        // bytes early so that the palette itself lies at the offset. Equal lengths keep the car
        // blocks where they were.
        for (const auto& [offset, seed] : {std::pair{0x1000, 1}, std::pair{0x2000, 2}})
            bytes.replace(offset - 2, 36,
                          QByteArray("\xFF\xFF", 2) + paletteWords(seed) + QByteArray("\xFF\xFF", 2));
        writeFileBytes(rom, bytes);
        saved = bytes;
        // Drops the browse dialog from the record, so the tests count only what their own actions
        // show.
        seam.shown.clear();
    }
    // Runs the action directly, without opening the menu.
    void trigger(const char* action) const { control<QAction>(action)->trigger(); }
    bool customChosen() const { return item("paletteChoice", int(PalettePreset::Custom))->isChecked(); }
};

// A right click on the palette box opens the menu, in the window's font.
TEST_F(WindowRomPalettes, ThePaletteBoxOffersTheMenu) {
    auto* box = control<QGroupBox>("paletteBox");
    EXPECT_EQ(box->contextMenuPolicy(), Qt::CustomContextMenu);
    // The lines after this run while the menu is open, so the window must show it without
    // blocking, as QMenu::popup does and exec does not.
    emit box->customContextMenuRequested(QPoint(10, 10));
    auto* menu = window->findChild<QMenu*>(QStringLiteral("paletteMenu"));
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(menu->font(), window->font());
    QStringList texts;
    for (const QAction* action : menu->actions())
        texts << action->text();
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Find palettes in the ROM..."),
                                  QStringLiteral("Palette from ROM offset..."),
                                  QStringLiteral("Write palette into ROM...")}));
    menu->close();
    // Without a ROM they ask nothing.
    for (const char* action : {"findPalettesAction", "paletteFromRomAction", "writePaletteAction"})
        trigger(action);
    EXPECT_TRUE(seam.shown.empty());
}

TEST_F(WindowRomPalettes, FindPalettesListsThemAndTheOneChosenBecomesTheCustomColours) {
    openRomWithPalettes();
    // Rows count from 0, so this picks the second palette, the one at 0x2000.
    seam.choosePaletteNext(1);
    trigger("findPalettesAction");
    ASSERT_EQ(seam.shown.size(), 1u);
    // Refers into the record, so it is read before the next trigger adds to it.
    const auto& chooser = seam.shown.front();
    EXPECT_EQ(chooser.kind, ScriptedModalSeam::Shown::PaletteChooser);
    ASSERT_EQ(chooser.rows.size(), 2u);
    EXPECT_EQ(chooser.rows[0].label, QStringLiteral("0x1000"));
    EXPECT_EQ(chooser.rows[1].label, QStringLiteral("0x2000"));
    EXPECT_EQ(chooser.rows[0].palette, paletteOf(paletteWords(1)));
    EXPECT_EQ(chooser.text, QStringLiteral("2 palettes found outside the car blocks. Show the cars in:"));
    EXPECT_EQ(editor.palette(), paletteOf(paletteWords(2)));
    EXPECT_TRUE(customChosen());
    EXPECT_EQ(shownPreview(), expectedPreview(0, 0, false, paletteOf(paletteWords(2))));

    // Cancelled, nothing changes; in a ROM without palettes, the window says so.
    seam.cancelPaletteNext();
    trigger("findPalettesAction");
    EXPECT_EQ(editor.palette(), paletteOf(paletteWords(2)));
    // Overwrites the second palette with words that are no colours. One palette remains, which
    // calls for the singular text.
    QByteArray one = saved;
    one.replace(0x2000, 32, QByteArray(32, '\xFF'));
    writeFileBytes(rom, one);
    seam.cancelPaletteNext();
    trigger("findPalettesAction");
    EXPECT_EQ(seam.shown.back().text,
              QStringLiteral("1 palette found outside the car blocks. Show the cars in:"));
    // A ROM of 256 bytes with no colour word in it. No answer is scripted, since the window must
    // report this without opening a chooser.
    writeFileBytes(rom, QByteArray(0x100, '\xFF'));
    trigger("findPalettesAction");
    EXPECT_EQ(seam.said(), QStringList{QStringLiteral("No palettes found.")});
    EXPECT_EQ(seam.unscripted, 0);
}

TEST_F(WindowRomPalettes, PaletteFromRomOffsetAsksForTheOffsetAsChangeOffsetDoes) {
    openRomWithPalettes();
    seam.enterTextNext(QStringLiteral("$2000"));
    trigger("paletteFromRomAction");
    EXPECT_EQ(editor.palette(), paletteOf(paletteWords(2)));
    EXPECT_TRUE(customChosen());
    EXPECT_EQ(seam.said(), QStringList());

    // A wrong answer is refused and changes nothing; the box proposes what was typed last.
    item("paletteChoice", int(PalettePreset::Blue))->click();
    // Both answers are queued before either action runs and are used in this order: the first is
    // an odd address, the second no number.
    seam.enterTextNext(QStringLiteral("0x2001"));
    seam.enterTextNext(QStringLiteral("later"));
    trigger("paletteFromRomAction");
    trigger("paletteFromRomAction");
    ASSERT_EQ(seam.errors().size(), 2);
    EXPECT_TRUE(seam.errors()[0].contains(QStringLiteral("0x2001 is odd")));
    EXPECT_EQ(seam.errors()[1], QStringLiteral("'later' is not a valid integer value"));
    QStringList proposed;
    for (const auto& shown : seam.shown)
        if (shown.kind == ScriptedModalSeam::Shown::Input)
            proposed << shown.value;
    // The text is proposed as it was typed, not as a number, and even the refused 0x2001 is
    // remembered. The first box had nothing to propose.
    EXPECT_EQ(proposed, (QStringList{QString(), QStringLiteral("$2000"), QStringLiteral("0x2001")}));
    EXPECT_EQ(editor.paletteChoice(), PalettePreset::Blue);
    EXPECT_EQ(seam.unscripted, 0);
}

TEST_F(WindowRomPalettes, WritePaletteIntoRomIsOneChangeThatUndoTakesBack) {
    openRomWithPalettes();
    item("paletteChoice", int(PalettePreset::Blue))->click();
    seam.enterTextNext(QStringLiteral("0x3000"));
    trigger("writePaletteAction");
    EXPECT_EQ(seam.said(), QStringList{QStringLiteral("Done!")});
    QByteArray expected = saved;
    for (int i = 0; i < paletteSize; ++i) {
        // The preset's colours are first brought to the console's levels, as a colour word has
        // only three bits for each channel.
        const quint16 word = toColourWord(toMdColour(builtInPalette(PalettePreset::Blue).colour(i)));
        // The high byte comes first, as the console's processor reads words. The 16 words fill
        // 0x3000 to 0x301F.
        expected[0x3000 + i * 2] = char(word >> 8);
        expected[0x3000 + i * 2 + 1] = char(word & 0xFF);
    }
    // Compares the whole file, so a byte changed anywhere else would show.
    EXPECT_EQ(readFileBytes(rom), expected);

    seam.shown.clear();
    click("undoButton");
    EXPECT_EQ(seam.said(), QStringList{QStringLiteral("Done!")});
    EXPECT_EQ(readFileBytes(rom), saved);

    // Over a car block it is refused, and nothing is written.
    seam.shown.clear();
    // 64 bytes into the first block, and even, so the overlap alone is the reason for the refusal.
    // The message counts the slots from 1.
    seam.enterTextNext(QString::number(defaultFirstCarOffset + 0x40));
    trigger("writePaletteAction");
    ASSERT_EQ(seam.errors().size(), 1);
    EXPECT_TRUE(seam.errors()[0].contains(QStringLiteral("car slot 1"))) << seam.errors()[0].toStdString();
    EXPECT_EQ(readFileBytes(rom), saved);
}

TEST_F(WindowRomPalettes, OpenPaletteAsksWhichLineOfAColourMemoryDump) {
    QByteArray dump;
    // Four lines of 16 colours, 128 bytes in all, each line from its own seed, 3 to 6, so that no
    // two are confused.
    for (int line = 0; line < 4; ++line)
        dump += paletteWords(line + 3);
    const QString cram = folder.path("cram.bin");
    writeFileBytes(cram, dump);
    seam.chooseFileNext(cram);
    seam.choosePaletteNext(2);
    click("openPaletteButton");
    // The file dialog and then the chooser.
    ASSERT_EQ(seam.shown.size(), 2u);
    const auto& chooser = seam.shown.back();
    ASSERT_EQ(chooser.rows.size(), 4u);
    for (int line = 0; line < 4; ++line) {
        EXPECT_EQ(chooser.rows[line].label, QStringLiteral("line %1").arg(line + 1));
        EXPECT_EQ(chooser.rows[line].palette, paletteOf(paletteWords(line + 3)));
    }
    EXPECT_EQ(editor.palette(), paletteOf(paletteWords(5)));
    EXPECT_TRUE(customChosen());

    // One line: nothing to ask. Too long: refused, saying why.
    writeFileBytes(cram, paletteWords(7));
    seam.shown.clear();
    seam.chooseFileNext(cram);
    click("openPaletteButton");
    EXPECT_EQ(seam.shown.size(), 1u);
    EXPECT_EQ(editor.palette(), paletteOf(paletteWords(7)));
    // One word more than the four lines: 128 + 2 = 130 bytes. The colours loaded before must stay.
    writeFileBytes(cram, dump + QByteArray(2, '\0'));
    seam.chooseFileNext(cram);
    click("openPaletteButton");
    ASSERT_EQ(seam.errors().size(), 1);
    EXPECT_TRUE(seam.errors()[0].contains(QStringLiteral("not 130 bytes"))) << seam.errors()[0].toStdString();
    EXPECT_EQ(editor.palette(), paletteOf(paletteWords(7)));
    EXPECT_EQ(seam.unscripted, 0);
}

// The dialog the program shows for the choosers above.
TEST(PaletteChooserDialog, ShowsEachRowAndGivesTheOneSelected) {
    // Built directly and never run as a modal dialog, so the test can look at its list.
    PaletteChooser chooser(QStringLiteral("Caption"), QStringLiteral("Which?"),
                           {{QStringLiteral("0x1000"), paletteOf(paletteWords(1))},
                            {QStringLiteral("0x2000"), paletteOf(paletteWords(2))}});
    auto* list = chooser.findChild<QListWidget*>(QStringLiteral("paletteList"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("0x2000"));
    const QImage swatches = list->item(1)->icon().pixmap(list->iconSize()).toImage();
    // The last pixel of the top row belongs to colour 15, so the swatches must run from left to
    // right up to the edge. The OR sets the alpha byte, which leaves red, green and blue to be
    // compared.
    EXPECT_EQ(swatches.pixel(swatches.width() - 1, 0) | 0xFF000000u, paletteOf(paletteWords(2)).colour(15));
    // The first row is selected from the start, so accepting at once still gives a palette.
    EXPECT_EQ(chooser.chosenRow(), 0);
    list->setCurrentRow(1);
    EXPECT_EQ(chooser.chosenRow(), 1);
}

} // namespace
