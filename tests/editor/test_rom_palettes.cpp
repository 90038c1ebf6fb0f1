// Palettes in the ROM: finding them (the car blocks at the current offset left out), taking one as the
// custom palette, writing the current palette into the ROM as one change that Undo takes back, and files of
// colour words that hold the console's whole colour memory.
#include "EditorFixture.h"
#include "core/model/MdColour.h"
#include "core/model/OffsetParser.h"
#include "core/formats/PaletteFileFormats.h"
#include "support/PaletteWords.h"

using namespace vortigan;
using Status = Outcome::Status;

namespace {

// Words with bits no colour uses around a planted palette, so that its run starts where it was planted.
QByteArray fenced(const QByteArray& words) {
    return QByteArray("\xFF\xFF", 2) + words + QByteArray("\xFF\xFF", 2);
}

std::vector<std::int64_t> offsetsOf(const std::vector<FoundPalette>& found) {
    std::vector<std::int64_t> offsets;
    for (const FoundPalette& palette : found)
        offsets.push_back(palette.offset);
    return offsets;
}

class RomPalettesTest : public EditorTest {
  protected:
    // Writes 36 bytes from two before the offset: a fence word, the 32 bytes of the palette and
    // another fence word. The palette itself therefore starts exactly at the offset, which must be
    // at least 2 and leave 34 bytes to the ROM's end.
    void plant(qint64 offset, int seed) {
        writeFileBytes(rom, withBytes(romBytes(), offset - 2, fenced(paletteWords(seed))));
    }
    // Writes the same bytes to the same name on each call, so repeated calls still leave one extra
    // file in the folder, which the count of files in one test relies on.
    QString blockFile() const {
        const QString path = folder.path("import.bin");
        writeFileBytes(path, patternBytes(carBlockSize, 11));
        return path;
    }
    // Searches the ROM as it is on the disk now, so a palette planted just before is seen without
    // opening the ROM again.
    std::vector<std::int64_t> foundOffsets() {
        std::vector<FoundPalette> found;
        EXPECT_TRUE(hasStatus(editor.findPalettes(found), Status::Done));
        return offsetsOf(found);
    }
};

} // namespace

TEST_F(RomPalettesTest, FindsPalettesOutsideTheCarBlocksAtTheCurrentOffset) {
    // Block 2 counted from 0, which is car 3.
    const qint64 insideBlock3 = blockAt(2) + 0x100;
    // The last offset is the furthest a fenced palette fits: 32 bytes of colours and the closing
    // fence word end exactly at the ROM's end.
    for (const qint64 offset : {qint64(0x1000), insideBlock3, qint64(romSize - 34)})
        plant(offset, int(offset));
    EXPECT_EQ(foundOffsets(), (std::vector<std::int64_t>{0x1000, romSize - 34}));

    // The blocks move with the offset, and the palette they covered is found.
    editor.setFirstCarOffset(0x100000);
    EXPECT_EQ(foundOffsets(), (std::vector<std::int64_t>{0x1000, insideBlock3, romSize - 34}));

    std::vector<FoundPalette> found;
    EXPECT_TRUE(hasStatus(editor.findPalettes(found), Status::Done));
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[1].palette(), paletteOf(paletteWords(int(insideBlock3))));
    EXPECT_EQ(readFileBytes(rom).size(), romSize); // only read

    // An editor with no ROM open does nothing, which is told apart from a ROM that cannot be read.
    // Opening a missing file still counts as Done, so the failure comes from the search.
    EXPECT_TRUE(hasStatus(CarEditor().findPalettes(found), Status::NothingDone));
    ASSERT_TRUE(hasStatus(editor.openRom(folder.path("missing.bin")), Status::Done));
    EXPECT_TRUE(hasStatus(editor.findPalettes(found), Status::Failed));
}

TEST_F(RomPalettesTest, TakesThePaletteAtAnOffsetAsTheCustomPalette) {
    plant(0x2000, 3);
    ASSERT_TRUE(hasStatus(editor.openPaletteFromRom(0x2000), Status::Done));
    EXPECT_EQ(editor.paletteChoice(), PalettePreset::Custom);
    EXPECT_EQ(editor.palette(), paletteOf(paletteWords(3)));

    // The same words in a .bin palette file give the same colours.
    const QString file = folder.path("same.bin");
    // The file is the bare 32 bytes, with no header, just as they lie in the ROM.
    writeFileBytes(file, paletteWords(3));
    CarEditor fromFile;
    ASSERT_TRUE(hasStatus(fromFile.openPalette(file), Status::Done));
    EXPECT_EQ(fromFile.palette(), editor.palette());
}

TEST_F(RomPalettesTest, WordsWithStrayBitsAreReadAsTheConsoleReadsThemAndSaidSo) {
    QByteArray words = paletteWords(5);
    // Words are stored high byte first, so byte 0 holds bits 8 to 15 of the first word.
    words[0] = char(words[0] | 0xF0); // bits 12-15 of the first word
    writeFileBytes(rom, withBytes(original, 0x3000, words));
    Outcome outcome = editor.openPaletteFromRom(0x3000);
    ASSERT_TRUE(hasStatus(outcome, Status::Done));
    // The stray bits are dropped, not refused: the colours equal those of the clean words, and the
    // warning alone tells the difference.
    EXPECT_EQ(editor.palette(), paletteOf(paletteWords(5)));
    EXPECT_TRUE(outcome.warning.startsWith(
        QStringLiteral("1 of the 16 words at 0x3000 has bits set that no colour uses")))
        << outcome.warning.toStdString();

    // The first word keeps its stray bits, so the count is now 2. Byte 7 is the low byte of the
    // fourth word. Two stray bits in one word count once, since the message counts words.
    words[7] = char(words[7] | 0x11); // bits 0 and 4 of the fourth
    writeFileBytes(rom, withBytes(original, 0x3000, words));
    outcome = editor.openPaletteFromRom(0x3000);
    EXPECT_EQ(editor.palette(), paletteOf(paletteWords(5)));
    EXPECT_TRUE(outcome.warning.startsWith(QStringLiteral("2 of the 16 words at 0x3000 have bits set")))
        << outcome.warning.toStdString();

    writeFileBytes(rom, withBytes(original, 0x3000, paletteWords(5)));
    // Clean words give no warning, and the one from the read before does not linger.
    EXPECT_EQ(editor.openPaletteFromRom(0x3000).warning, QString());
}

// A palette takes 32 bytes. At romSize - 30 it would reach 2 bytes past the end, and at romSize it
// would lie wholly outside. -2 is even, so it is refused for its sign and not for being odd.
TEST_F(RomPalettesTest, BadOffsetsAreRefusedChangingNothing) {
    const struct {
        std::int64_t offset;
        const char* reason;
    } cases[] = {
        {0x2001, "0x2001 is odd"},
        {-2, "cannot be negative"},
        {romSize - 30, "reach past the end of the ROM"},
        {romSize, "reach past the end of the ROM"},
        {std::int64_t(1) << 40, "cannot be reached"},
    };
    // An import first, so that there is an undo copy the refused calls could wrongly replace or
    // drop.
    ASSERT_TRUE(hasStatus(editor.importBlock(blockFile()), Status::Done));
    const QByteArray before = romBytes();
    const UndoCopy undo = *editor.undoCopy();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        // Set again for each case: a palette taken by mistake would switch the choice to Custom
        // and show below.
        editor.choosePalette(PalettePreset::Blue);
        // Overlap is allowed here so that a refusal can come only from the offset itself. Reading
        // and writing must give the same reason.
        for (const Outcome& outcome : {editor.openPaletteFromRom(c.offset),
                                       editor.writePaletteToRom(c.offset, CarBlockOverlap::Allow)}) {
            EXPECT_NE(outcome.status, Status::Done);
            EXPECT_TRUE(outcome.reason.contains(QString::fromLatin1(c.reason)))
                << outcome.reason.toStdString();
        }
        EXPECT_EQ(editor.paletteChoice(), PalettePreset::Blue);
        EXPECT_EQ(firstDifference(romBytes(), before), -1);
        EXPECT_EQ(editor.undoCopy()->position, undo.position);
        EXPECT_EQ(editor.undoCopy()->bytes, undo.bytes);
    }
    // The ROM, its history and the block file, nothing left behind.
    EXPECT_EQ(entriesOf(folder.path(".")).size(), 3);
}

TEST_F(RomPalettesTest, WritesThePaletteAsOneChangeThatUndoTakesBack) {
    // The palette comes from the ROM so that the words written later are known exactly: reading
    // and writing back must give the same 32 bytes.
    plant(0x4000, 7);
    ASSERT_TRUE(hasStatus(editor.openPaletteFromRom(0x4000), Status::Done));
    const QByteArray before = romBytes();
    ASSERT_TRUE(hasStatus(editor.writePaletteToRom(0x8000), Status::Done));
    // Compares the whole ROM, so a byte changed anywhere outside the 32 would be found too.
    EXPECT_EQ(firstDifference(romBytes(), withBytes(before, 0x8000, paletteWords(7))), -1);
    EXPECT_EQ(editor.undoCopy()->position, 0x8000);
    EXPECT_EQ(editor.undoCopy()->bytes, before.mid(0x8000, 32));

    // Found where it was written, once the words around it end its run.
    writeFileBytes(rom, withBytes(romBytes(), 0x8000 - 2, fenced(paletteWords(7))));
    EXPECT_EQ(foundOffsets(), (std::vector<std::int64_t>{0x4000, 0x8000}));
    // Takes the two fence words away again. The undo restores only the palette's 32 bytes, so
    // fences left behind would make the last comparison fail.
    writeFileBytes(rom, withBytes(romBytes(), 0x8000 - 2, before.mid(0x8000 - 2, 2)));
    writeFileBytes(rom, withBytes(romBytes(), 0x8000 + 32, before.mid(0x8000 + 32, 2)));

    ASSERT_TRUE(hasStatus(editor.undoImport(), Status::Done));
    EXPECT_EQ(firstDifference(romBytes(), before), -1);
}

TEST_F(RomPalettesTest, RefusesToWriteOverTheCarBlocksUnlessAllowed) {
    // The first palette ends 2 bytes inside the first block, the second lies within a block, and
    // the third begins in the last 2 bytes of the tenth. An overlap of a single word is enough to
    // be refused.
    for (const qint64 offset : {blockAt(0) - 30, blockAt(4) + 0x200, blockAt(10) - 2}) {
        SCOPED_TRACE(offset);
        const Outcome refused = editor.writePaletteToRom(offset);
        EXPECT_TRUE(hasStatus(refused, Status::Refused));
        EXPECT_TRUE(refused.reason.contains(QStringLiteral("car slot"))) << refused.reason.toStdString();
        EXPECT_EQ(firstDifference(romBytes(), original), -1);
        EXPECT_FALSE(editor.undoCopy().has_value());
    }
    // Blocks count from 0 and the message counts slots from 1, so block 4 is slot 5.
    EXPECT_TRUE(editor.writePaletteToRom(blockAt(4) + 0x200).reason.contains(QStringLiteral("car slot 5")));
    // Just clear of the blocks on either side, and over them when allowed.
    EXPECT_TRUE(hasStatus(editor.writePaletteToRom(blockAt(0) - 32), Status::Done));
    EXPECT_TRUE(hasStatus(editor.writePaletteToRom(blockAt(10)), Status::Done));
    ASSERT_TRUE(
        hasStatus(editor.writePaletteToRom(blockAt(4) + 0x200, CarBlockOverlap::Allow), Status::Done));
    // The ROM holds the same bytes as a palette file of console words, so that writer serves as
    // the reference here.
    EXPECT_EQ(romBytes().mid(blockAt(4) + 0x200, 32),
              writePaletteFile(PaletteFileFormat::ConsoleWords, editor.palette().colours(), QString()));
}

// The undo copy has one level: the palette write replaced the one the import left. Undo therefore
// restores 32 bytes and the imported block stays in the ROM.
TEST_F(RomPalettesTest, UndoAfterABlockChangeAndThenAPaletteWriteBringsBackOnlyThePalettesBytes) {
    ASSERT_TRUE(hasStatus(editor.importBlock(blockFile()), Status::Done));
    const QByteArray afterImport = romBytes();
    ASSERT_TRUE(hasStatus(editor.writePaletteToRom(0x100), Status::Done));
    ASSERT_TRUE(hasStatus(editor.undoImport(), Status::Done));
    EXPECT_EQ(firstDifference(romBytes(), afterImport), -1);
}

// Files of colour words up to the console's whole colour memory (64 words, 128 bytes).
TEST_F(RomPalettesTest, AColourMemoryDumpIsReadWholeOrByLine) {
    QByteArray dump;
    // Seeds 0, 3, 6 and 9 make the four lines differ, so reading the wrong line cannot pass
    // unnoticed.
    for (int line = 0; line < colourMemoryLines; ++line)
        dump += paletteWords(line * 3);
    const QString path = folder.path("cram.bin");
    writeFileBytes(path, dump);

    std::vector<Palette> lines;
    ASSERT_TRUE(hasStatus(editor.readPaletteLines(path, lines), Status::Done));
    ASSERT_EQ(lines.size(), 4u);
    ASSERT_TRUE(hasStatus(editor.openPalette(path), Status::Done));
    // Without a line number the first 16 words are taken.
    EXPECT_EQ(editor.palette(), paletteOf(paletteWords(0)));
    for (int line = 1; line <= colourMemoryLines; ++line) {
        SCOPED_TRACE(line);
        ASSERT_TRUE(hasStatus(editor.openPalette(path, line), Status::Done));
        EXPECT_EQ(editor.palette(), paletteOf(paletteWords((line - 1) * 3)));
        EXPECT_EQ(lines[line - 1], editor.palette());
    }

    editor.choosePalette(PalettePreset::Green);
    // One word more than the 128 bytes of the whole colour memory. The file is refused outright
    // rather than cut to the part that fits.
    writeFileBytes(path, dump + QByteArray(2, '\0'));
    for (const Outcome& refused :
         {editor.openPalette(path), editor.openPalette(path, 1), editor.readPaletteLines(path, lines)}) {
        EXPECT_TRUE(hasStatus(refused, Status::Refused));
        EXPECT_TRUE(refused.reason.contains(QStringLiteral("not 130 bytes"))) << refused.reason.toStdString();
    }
    writeFileBytes(path, dump.left(32));
    EXPECT_TRUE(editor.openPalette(path, 2).reason.contains(QStringLiteral("there is no line 2")));
    const QString gimp = folder.path("car.gpl");
    writeFileBytes(gimp, writePaletteFile(PaletteFileFormat::GimpPalette, editor.palette().colours(), "car"));
    EXPECT_TRUE(hasStatus(editor.openPalette(gimp, 1), Status::Refused));
    // Still Green after all the refusals above, none of which may take over a palette.
    EXPECT_EQ(editor.paletteChoice(), PalettePreset::Green);
}
