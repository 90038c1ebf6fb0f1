// The palettes in the ROM from the command line: find-palettes and its swatches, --palette-rom on the
// commands that take a palette, write-palette, and .bin palette files of the console's whole colour memory.
#include "CliFixture.h"
#include "core/model/CarBlock.h"
#include <QImage>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Sixteen distinct colour words, different for each seed.
QByteArray paletteWords(int seed) {
    QByteArray bytes;
    for (int i = 0; i < 16; ++i) {
        // Three-bit levels sit in bits 9-11, 5-7 and 1-3, which leaves the bits outside 0x0EEE
        // clear. With seed 1, i = 1 gives 2 << 9 | 1 << 5 | 3 << 1 = 0x0426. The low level repeats
        // after eight entries, but i / 2 has then moved on by 4, so the 16 words stay distinct.
        // Seeds count modulo 8: seed 9 gives the words of seed 1.
        const int word = ((i + seed) & 7) << 9 | ((i / 2 + seed) & 7) << 5 | ((i * 3) & 7) << 1;
        // High byte first, the order in which the ROM and a .bin palette file hold a word.
        bytes += char(word >> 8);
        bytes += char(word & 0xFF);
    }
    return bytes;
}

// "#RRGGBB" of each word, as the program lists them.
QStringList colourNames(const QByteArray& words) {
    // The eight console levels spread over 0..255, v * 255 / 7 rounded: level 3 is 109.
    static constexpr int levels[8] = {0, 36, 73, 109, 146, 182, 219, 255};
    QStringList names;
    for (int i = 0; i < 16; ++i) {
        // Without quint8 a byte of 0x80 or more could be sign-extended where char is signed and
        // spoil the upper bits of the word.
        const int word = quint8(words[i * 2]) << 8 | quint8(words[i * 2 + 1]);
        // Red comes from the lowest level of the word and blue from the highest, the reverse of
        // their order in RGB. 0x0426 has red 3, green 1 and blue 2, so it is listed as #6D2449.
        const int rgb = levels[word >> 1 & 7] << 16 | levels[word >> 5 & 7] << 8 | levels[word >> 9 & 7];
        names << QStringLiteral("#%1").arg(rgb, 6, 16, QLatin1Char('0')).toUpper();
    }
    return names;
}

// The whole line find-palettes prints for one palette, newline included, so that expected listings
// can be joined with + and compared with the complete output. The offset has upper-case digits
// after a lower-case prefix, as in 0x1A2B40; toUpper raises the prefix too, hence the replacement
// that puts it back.
QString listed(qint64 offset, const QByteArray& words) {
    return QStringLiteral("0x%1 ")
               .arg(offset, 0, 16)
               .toUpper()
               .replace(QLatin1String("0X"), QLatin1String("0x")) +
           colourNames(words).join(QLatin1Char(' ')) + QLatin1Char('\n');
}

// 0xFFFF has bits set outside 0x0EEE, so a run of colour words stops at it.
const QByteArray fence("\xFF\xFF", 2);

class CliPalettes : public CliFixture {
  protected:
    // Plants a palette in the ROM, with words around it that no colour uses, so that its run starts there.
    void plant(qint64 offset, const QByteArray& words) {
        // Starts from the ROM as it is now, so several calls add up. The same number of bytes goes
        // out as comes in, 36 for a 32-byte palette, which keeps the ROM's length and the offsets
        // after it. The offset must be at least 2 to leave room for the fence in front.
        QByteArray rom = romBytes();
        rom.replace(offset - 2, words.size() + 4, fence + words + fence);
        writeRom(rom);
    }
    // Gives back the full path, so that a call can stand directly in an argument list.
    QString writeFile(const QString& name, const QByteArray& bytes) {
        writeFileBytes(path(name), bytes);
        return path(name);
    }
};

TEST_F(CliPalettes, FindPalettesListsThePlantedOnesAndDrawsThem) {
    // 0x40 bytes into the second car block, a place the search passes over while the blocks are at
    // their default offset.
    const qint64 insideCar2 = vortigan::defaultFirstCarOffset + vortigan::carBlockSize + 0x40;
    // Planted in ascending order of offset with seeds 1 and 2, so that row r of the swatches
    // belongs to seed r + 1 below.
    plant(0x1000, paletteWords(1));
    plant(0x1A2B40, paletteWords(2));
    plant(insideCar2, paletteWords(3));
    const CliRun found =
        run({QStringLiteral("find-palettes"), rom_, QStringLiteral("--swatches"), path("s.png")});
    ASSERT_EQ(found.exitCode, 0) << found.describe();
    // Equality, not contains: the palette at insideCar2 must be missing, and the rest of the ROM
    // must yield nothing.
    EXPECT_EQ(found.out, listed(0x1000, paletteWords(1)) + listed(0x1A2B40, paletteWords(2)));
    EXPECT_EQ(found.err, QString());

    // One row of 16 squares a palette, in the listed order.
    const QImage swatches(path("s.png"));
    // Fatal on a mismatch, because the loops below read pixels up to (255, 31).
    ASSERT_EQ(swatches.size(), QSize(16 * 16, 2 * 16));
    for (int row = 0; row < 2; ++row)
        for (int i = 0; i < 16; ++i) {
            const QString expected = colourNames(paletteWords(row + 1))[i];
            // The first and last pixel of a square, so that a square shifted or short by one pixel
            // shows. The mask drops the alpha byte before the colour is written as hex.
            for (const QPoint corner : {QPoint(i * 16, row * 16), QPoint(i * 16 + 15, row * 16 + 15)})
                EXPECT_EQ(QStringLiteral("#%1")
                              .arg(swatches.pixel(corner) & 0xFFFFFF, 6, 16, QLatin1Char('0'))
                              .toUpper(),
                          expected);
        }

    // With the blocks elsewhere, the palette in car 2's block is found; a palette of four colours only when
    // that is enough.
    const CliRun moved = runWritingNothing(
        {QStringLiteral("--offset"), QStringLiteral("0"), QStringLiteral("find-palettes"), rom_}, 0);
    // Looks for this one line, since moving the blocks to 0 also changes what else is hidden:
    // 0x1000 now lies inside the first block.
    EXPECT_TRUE(moved.out.contains(listed(insideCar2, paletteWords(3)))) << moved.describe();
    // The planted palettes have 16 different colours, so they pass even the highest minimum.
    const CliRun strict = runWritingNothing(
        {QStringLiteral("find-palettes"), rom_, QStringLiteral("--min-colours"), QStringLiteral("16")}, 0);
    EXPECT_EQ(strict.out, found.out);
    // Entries 4 to 15 repeat entries 0 to 3, so the 16 words hold four different colours: entry 6
    // gets the bytes of entry 2.
    QByteArray four = paletteWords(4);
    for (int i = 4; i < 16; ++i)
        four.replace(i * 2, 2, four.mid((i % 4) * 2, 2));
    plant(0x3000, four);
    // Found without the option, so the default minimum is not above four.
    EXPECT_TRUE(
        runWritingNothing({QStringLiteral("find-palettes"), rom_}, 0).out.contains(listed(0x3000, four)));
    // One colour more than it has, and the listing is back to the two palettes of the start.
    EXPECT_EQ(
        runWritingNothing(
            {QStringLiteral("find-palettes"), rom_, QStringLiteral("--min-colours"), QStringLiteral("5")}, 0)
            .out,
        found.out);
}

// A ROM full of colour words holds palettes by the thousand: the listing has every one, the picture the first
// 4096 (256 x 65536 pixels), and the program says how many it left out.
TEST_F(CliPalettes, SwatchesShowTheFirst4096PalettesAndSayHowManyAreLeftOut) {
    QByteArray rom = romBytes();
    const int planted = 5000;
    // A step is 34 bytes, 2 of fence and 32 of palette, so the palettes begin at 0x10002, 0x10024
    // and so on, and the last ends at 0x39810. One fence ends a run and starts the next. The seeds
    // repeat every eight palettes, so equal palettes at different offsets must be listed
    // separately too.
    for (int i = 0; i < planted; ++i)
        rom.replace(0x10000 + i * 34, 34, fence + paletteWords(i));
    writeRom(rom);
    const CliRun found =
        run({QStringLiteral("find-palettes"), rom_, QStringLiteral("--swatches"), path("s.png")});
    ASSERT_EQ(found.exitCode, 0) << found.describe();
    // Counted from the listing, one line a palette, and used in the expected message. The test
    // therefore holds if the ROM yields more than the 5000 planted; with exactly 5000 the message
    // gives 904 left out.
    const qsizetype listedCount = found.out.count(QLatin1Char('\n'));
    ASSERT_GE(listedCount, planted);
    EXPECT_EQ(found.err,
              QStringLiteral("vortigan-cars-cli: %1 shows the first 4096 of the %2 palettes found; the "
                             "other %3 are left out of it (the listing has them all)\n")
                  .arg(path("s.png"))
                  .arg(listedCount)
                  .arg(listedCount - 4096));
    // The picture stops at 4096 rows of squares, 65536 pixels high, however long the listing is.
    EXPECT_EQ(QImage(path("s.png")).size(), QSize(16 * 16, 4096 * 16));
}

TEST_F(CliPalettes, FindPalettesInRandomBytesListsNone) {
    // Finding nothing is a success with exit code 0, but no empty picture is made: the message on
    // standard error tells the user why the file is not there.
    const CliRun found = runWritingNothing(
        {QStringLiteral("find-palettes"), rom_, QStringLiteral("--swatches"), path("s.png")}, 0);
    EXPECT_EQ(found.out, QString());
    EXPECT_EQ(
        found.err,
        QStringLiteral("vortigan-cars-cli: no palettes found; %1 was not written\n").arg(path("s.png")));
}

// The words at an offset of the ROM draw exactly what the same words in a .bin palette file draw.
TEST_F(CliPalettes, PaletteRomGivesThePicturesOfTheSameWordsInAPaletteFile) {
    // The ROM and words.bin hold the same 32 bytes, so the two options have to lead to one
    // palette.
    plant(0x2000, paletteWords(5));
    const QString words = writeFile("words.bin", paletteWords(5));
    const struct {
        QStringList command; // the output file last
    } cases[] = {
        {{QStringLiteral("export-sheet"), rom_, QStringLiteral("3")}},
        {{QStringLiteral("export-sprite"), rom_, QStringLiteral("3"), QStringLiteral("13")}},
    };
    for (const auto& c : cases) {
        for (const char* format : {"png", "bmp"}) {
            // The trace reads like "export-sheetpng", which tells the command and the format of a
            // failing pass.
            SCOPED_TRACE(c.command.first().toStdString() + format);
            const QString fromRom = path(QStringLiteral("rom.") + QLatin1String(format));
            const QString fromFile = path(QStringLiteral("file.") + QLatin1String(format));
            // The offset is written with $ here and with 0x in the next test; both forms are read
            // as hexadecimal.
            const CliRun a = run(
                c.command + QStringList{fromRom, QStringLiteral("--palette-rom"), QStringLiteral("$2000")});
            const CliRun b = run(c.command + QStringList{fromFile, QStringLiteral("--palette-file"), words});
            ASSERT_EQ(a.exitCode, 0) << a.describe();
            ASSERT_EQ(b.exitCode, 0) << b.describe();
            // Words without stray bits must bring no warning, the counterpart of the next test.
            EXPECT_EQ(a.err, QString());
            // Whole files are compared, so a PNG's colour table has to agree as well as its
            // pixels.
            EXPECT_EQ(readFileBytes(fromRom), readFileBytes(fromFile));
        }
    }
}

TEST_F(CliPalettes, PaletteRomSaysWhenWordsHaveStrayBits) {
    QByteArray words = paletteWords(6);
    // Byte 2 is the high byte of the second word, so 0x0EC6 becomes 0x1EC6. The colour in its
    // three levels stays the same.
    words[2] = char(words[2] | 0x10); // the top bit of the second word
    plant(0x2000, words);
    const CliRun result = run({QStringLiteral("export-sheet"), rom_, QStringLiteral("1"), path("a.png"),
                               QStringLiteral("--palette-rom"), QStringLiteral("0x2000")});
    EXPECT_EQ(result.exitCode, 0) << result.describe();
    EXPECT_TRUE(result.err.startsWith(QStringLiteral("vortigan-cars-cli: --palette-rom: warning: 1 of the 16 "
                                                     "words at 0x2000 has "
                                                     "bits set that no colour uses; they are taken as the "
                                                     "console reads them")))
        << result.describe();
    // Drawn from the words without the extra bit. Equal files show that the bit had no effect on
    // the picture.
    const CliRun same = run({QStringLiteral("export-sheet"), rom_, QStringLiteral("1"), path("b.png"),
                             QStringLiteral("--palette-file"), writeFile("w.bin", paletteWords(6))});
    EXPECT_EQ(readFileBytes(path("a.png")), readFileBytes(path("b.png")));
}

TEST_F(CliPalettes, WritePaletteThenFindPalettesFindsIt) {
    // Six colours, fewer than the 16 a palette holds, to see how the rest is filled.
    const QString gpl =
        writeFile("car.gpl", "GIMP Palette\n" + QByteArray("0 0 0\n255 0 0\n0 255 0\n0 0 255\n"
                                                           "255 255 255\n36 36 36\n"));
    const CliRun written = run({QStringLiteral("write-palette"), rom_, QStringLiteral("0x40000"), gpl});
    ASSERT_EQ(written.exitCode, 0) << written.describe();
    // Red 255 is level 7 in bits 1-3, 0x000E; green gives 0x00E0, blue 0x0E00, white 0x0EEE, and
    // grey 36 is level 1 three times, 0x0222. The ten entries the file lacks are written as zero
    // words, 20 bytes.
    const QByteArray words = QByteArray::fromHex("0000000E00E00E000EEE0222") + QByteArray(20, '\0');
    EXPECT_EQ(written.out, listed(0x40000, words));
    // Compares the complete ROM, so a byte changed outside the 32 at 0x40000 fails the test.
    QByteArray expected = original_;
    expected.replace(0x40000, 32, words);
    EXPECT_EQ(firstDifference(expected, romBytes()), "");

    // The run ends where the words next to it have stray bits, as they do in a real ROM's code.
    QByteArray rom = romBytes();
    // Put in after the comparison above, which expects the original bytes on both sides of the
    // palette.
    rom.replace(0x40000 - 2, 2, fence);
    rom.replace(0x40020, 2, fence);
    writeRom(rom);
    EXPECT_EQ(runWritingNothing({QStringLiteral("find-palettes"), rom_}, 0).out, listed(0x40000, words));

    // Over a car block only with --force.
    const QString block = QStringLiteral("0x%1").arg(vortigan::defaultFirstCarOffset + 0x100, 0, 16);
    // The offset is even and within the ROM, so the car block is what stands in the way. The
    // refusal has to name the slot and the option that overrides it.
    const CliRun refused = runWritingNothing({QStringLiteral("write-palette"), rom_, block, gpl}, 1);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("car slot 1"))) << refused.describe();
    EXPECT_TRUE(refused.err.contains(QStringLiteral("--force"))) << refused.describe();
    const CliRun forced = run({QStringLiteral("write-palette"), rom_, block, gpl, QStringLiteral("--force")});
    EXPECT_EQ(forced.exitCode, 0) << forced.describe();
    EXPECT_EQ(romBytes().mid(vortigan::defaultFirstCarOffset + 0x100, 32), words);
}

TEST_F(CliPalettes, BadOffsetsAreRefusedWithNothingWritten) {
    // A good file, so that the cases using it fail because of their offset.
    const QString bin = writeFile("p.bin", paletteWords(1));
    const struct {
        QStringList arguments;
        // 2 where the argument is no number, 1 where it is well formed but the offset or the file
        // cannot be used.
        int exit;
        // A part of the message that tells this refusal from the others. A palette takes 32 bytes,
        // so with 16 or 30 left before the end it does not fit; both distances are even, which
        // keeps those cases apart from the odd offsets.
        const char* message;
    } cases[] = {
        {{QStringLiteral("write-palette"), rom_, QStringLiteral("0x1001"), bin}, 1, "0x1001 is odd"},
        {{QStringLiteral("write-palette"), rom_, QString::number(romSize - 16), bin},
         1,
         "past the end of the ROM"},
        {{QStringLiteral("write-palette"), rom_, QStringLiteral("lots"), bin},
         2,
         "'lots' is not a valid integer"},
        {{QStringLiteral("write-palette"), rom_, QStringLiteral("0x1000"), path("missing.gpl")},
         1,
         "missing.gpl"},
        {{QStringLiteral("export-sheet"), rom_, QStringLiteral("1"), path("o.png"),
          QStringLiteral("--palette-rom"), QStringLiteral("0x1001")},
         1,
         "0x1001 is odd"},
        {{QStringLiteral("export-sheet"), rom_, QStringLiteral("1"), path("o.png"),
          QStringLiteral("--palette-rom"), QString::number(romSize - 30)},
         1,
         "past the end of the ROM"},
        {{QStringLiteral("export-sheet"), rom_, QStringLiteral("1"), path("o.png"),
          QStringLiteral("--palette-rom"), QStringLiteral("xyz")},
         2,
         "'xyz' is not a valid integer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        const CliRun result = runWritingNothing(c.arguments, c.exit);
        EXPECT_TRUE(result.err.contains(QLatin1String(c.message))) << result.describe();
        // Error lines without the program's name in front are allowed if they are usage lines: the
        // filtered count must equal the full one.
        EXPECT_EQ(result.unprefixedErrorLines().filter(QStringLiteral("Usage:"), Qt::CaseSensitive).size(),
                  result.unprefixedErrorLines().size())
            << result.describe();
    }
}

TEST_F(CliPalettes, PaletteOptionsOutsideTheirCommandsAreUsageErrors) {
    // The file and offset 0 are usable in themselves, so the refusals below come from the options.
    const QString bin = writeFile("p.bin", paletteWords(1));
    const struct {
        QStringList arguments;
        const char* message;
    } cases[] = {
        {{QStringLiteral("info"), rom_, QStringLiteral("--palette-rom"), QStringLiteral("0")},
         "--palette-rom does not apply to info"},
        {{QStringLiteral("export-palette"), path("o.gpl"), QStringLiteral("--palette-rom"),
          QStringLiteral("0")},
         "this command has none"},
        {{QStringLiteral("export-sheet"), rom_, QStringLiteral("1"), path("o.png"),
          QStringLiteral("--palette-rom"), QStringLiteral("0"), QStringLiteral("--palette"),
          QStringLiteral("red")},
         "give one of --palette, --palette-file and --palette-rom"},
        {{QStringLiteral("export-sheet"), rom_, QStringLiteral("1"), path("o.png"),
          QStringLiteral("--palette-line"), QStringLiteral("2")},
         "--palette-line chooses a line of the --palette-file"},
        {{QStringLiteral("export-palette"), path("o.gpl"), QStringLiteral("--palette-file"), bin,
          QStringLiteral("--palette-line"), QStringLiteral("5")},
         "unknown palette line '5' (1-4)"},
        {{QStringLiteral("find-palettes"), rom_, QStringLiteral("--min-colours"), QStringLiteral("0")},
         "--min-colours takes a number of colours from 1 to 16, not '0'"},
        {{QStringLiteral("find-palettes"), rom_, QStringLiteral("--force")},
         "--force does not apply to find-palettes"},
        {{QStringLiteral("write-palette"), rom_, QStringLiteral("0"), bin, QStringLiteral("--swatches"),
          path("s.png")},
         "--swatches does not apply to write-palette"},
        {{QStringLiteral("write-palette"), rom_, QStringLiteral("0"), bin, QStringLiteral("--palette"),
          QStringLiteral("red")},
         "--palette does not apply to write-palette"},
        {{QStringLiteral("find-palettes"), rom_, QStringLiteral("--swatches"), QString()},
         "--swatches needs a file name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        // Exit code 2 for each case, whether the option belongs to another command, clashes with a
        // second one or has a value out of range.
        const CliRun result = runWritingNothing(c.arguments, 2);
        EXPECT_TRUE(result.err.contains(QLatin1String(c.message))) << result.describe();
    }
}

// An emulator's dump of the console's colour memory: four lines of 16 words.
TEST_F(CliPalettes, AColourMemoryDumpIsReadWholeOrByLine) {
    QByteArray dump;
    // Seeds 1, 3, 5 and 7, so that a mixed-up line shows; 4 times 32 bytes make 128.
    for (int line = 0; line < 4; ++line)
        dump += paletteWords(line * 2 + 1);
    const QString cram = writeFile("cram.bin", dump);
    const CliRun whole =
        run({QStringLiteral("export-palette"), path("whole.bin"), QStringLiteral("--palette-file"), cram});
    ASSERT_EQ(whole.exitCode, 0) << whole.describe();
    // Without --palette-line the first line is taken.
    EXPECT_EQ(readFileBytes(path("whole.bin")), paletteWords(1));
    for (int line = 1; line <= 4; ++line) {
        SCOPED_TRACE(line);
        const CliRun one =
            run({QStringLiteral("export-palette"), path("line.bin"), QStringLiteral("--palette-file"), cram,
                 QStringLiteral("--palette-line"), QString::number(line)});
        ASSERT_EQ(one.exitCode, 0) << one.describe();
        EXPECT_EQ(readFileBytes(path("line.bin")), paletteWords(line * 2 - 1));
    }
    const CliRun written = run({QStringLiteral("write-palette"), rom_, QStringLiteral("0x800"), cram,
                                QStringLiteral("--palette-line"), QStringLiteral("3")});
    ASSERT_EQ(written.exitCode, 0) << written.describe();
    EXPECT_EQ(romBytes().mid(0x800, 32), paletteWords(5));

    // Overwrites the same file, so cram now names 130 bytes: one word too many for the whole
    // memory, and it must be refused instead of being cut short.
    writeFile("cram.bin", dump + QByteArray(2, '\0'));
    const CliRun refused = runWritingNothing(
        {QStringLiteral("export-palette"), path("o.bin"), QStringLiteral("--palette-file"), cram}, 1);
    EXPECT_TRUE(
        refused.err.contains(QStringLiteral("128 being the console's whole colour memory), not 130 bytes")))
        << refused.describe();
}

} // namespace
