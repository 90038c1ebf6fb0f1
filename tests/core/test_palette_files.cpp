// Palette files in and out: every format through a round trip, the exact bytes each writes, files as other
// programs write them, and damaged files refused with a reason.
#include "core/formats/PaletteFileFormats.h"

#include <QtEndian>
#include <gtest/gtest.h>

using namespace vortigan;

namespace {

// Indexed by 3-bit component: c * 255 / 7 rounded, so 3 gives 109.29 and is stored as 109.
// Byte-exact tests below spell the same number as 0x6D.
constexpr int levels[8] = {0, 36, 73, 109, 146, 182, 219, 255};

// Sixteen different colours, all on the console's grid so even its own words give them back exactly.
PaletteFileColours gridPalette() {
    // Entries i and i + 8 share a red level, but their green indexes i / 2 differ by 4, so no two
    // entries are equal. Entry 0 becomes (0, 0, 109), entry 1 (36, 0, 0) and entry 15 (255, 255,
    // 219), the colours that the tests of exact file text look for.
    PaletteFileColours colours{};
    for (int i = 0; i < paletteFileColourCount; ++i)
        colours[i] = qRgb(levels[i % 8], levels[i / 2], levels[(i * 5 + 3) % 8]);
    return colours;
}

std::vector<QRgb> asVector(const PaletteFileColours& colours) {
    return {colours.begin(), colours.end()};
}

// Reads bytes and fails the test, showing the reason, when they are refused.
std::vector<QRgb> readGood(PaletteFileFormat format, const QByteArray& bytes) {
    // Text placed here beforehand gives the emptiness check below its meaning: a successful read
    // has to clear the caller's string, not just leave it alone.
    QString error = QStringLiteral("left over from before");
    const std::optional<std::vector<QRgb>> colours = readPaletteFile(format, bytes, &error);
    EXPECT_TRUE(colours.has_value()) << error.toStdString();
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    // The checks above are non-fatal, so a refused file still reaches this line; the empty vector
    // stands in for the absent value and the caller can go on comparing.
    return colours.value_or(std::vector<QRgb>{});
}

QByteArray colourWords(std::initializer_list<quint16> words) {
    QByteArray bytes;
    // Writes the high byte first whatever the host's byte order: 0x0642 becomes 06 42.
    for (quint16 word : words) {
        bytes += char(word >> 8);
        bytes += char(word & 0xFF);
    }
    return bytes;
}

// Builds 256 entries of three bytes and, for a count of 0 or more, a trailer of two big-endian
// 16-bit numbers: 5 and 0xFFFF append 00 05 FF FF, for 772 bytes. A negative count leaves the
// trailer out, for 768.
QByteArray colourTable(int trailerCount, quint16 transparent) {
    QByteArray bytes(768, '\0');
    for (int i = 0; i < 768; ++i)
        bytes[i] = char(i * 7 + 1); // every triple different, and none of them black
    if (trailerCount >= 0) {
        bytes += char(trailerCount >> 8);
        bytes += char(trailerCount & 0xFF);
        bytes += char(transparent >> 8);
        bytes += char(transparent & 0xFF);
    }
    return bytes;
}

// Mirrors the fill in colourTable: entry n starts at byte 3n, so its red is 3n * 7 + 1 = 21n + 1,
// and the next two bytes are 7 and 14 more. The mask matches the wrap of a byte: green of entry 12
// is 260, stored as 4.
QRgb tableColour(int index) {
    return qRgb((index * 21 + 1) & 0xFF, (index * 21 + 8) & 0xFF, (index * 21 + 15) & 0xFF);
}

} // namespace

TEST(PaletteFileFormatFor, ChosenByExtensionIgnoringCase) {
    // The last extension of the last path part decides: "car.gpl.png" is a picture, and the ".gpl"
    // in "palettes.gpl/car" belongs to a folder. RIFF has no row because ".pal" gives the JASC
    // format, whose reader tells the two apart by content.
    const struct {
        const char* name;
        PaletteFileFormat format;
    } cases[] = {
        {"car.gpl", PaletteFileFormat::GimpPalette},
        {"/home/me/CAR.GPL", PaletteFileFormat::GimpPalette},
        {"car.Pal", PaletteFileFormat::JascPalette},
        {"car.act", PaletteFileFormat::AdobeColourTable},
        {"car.colours.BIN", PaletteFileFormat::ConsoleWords},
        {"car.png", PaletteFileFormat::Picture},
        {"car.gpl.png", PaletteFileFormat::Picture},
        {"palettes.gpl/car", PaletteFileFormat::Picture},
        {"car", PaletteFileFormat::Picture},
        {"", PaletteFileFormat::Picture},
    };
    for (const auto& c : cases)
        EXPECT_EQ(paletteFileFormatFor(QString::fromUtf8(c.name)), c.format) << c.name;
}

TEST(PaletteFiles, EveryFormatGivesBackWhatItWrote) {
    const PaletteFileColours palette = gridPalette();
    for (PaletteFileFormat format :
         {PaletteFileFormat::GimpPalette, PaletteFileFormat::JascPalette, PaletteFileFormat::RiffPalette,
          PaletteFileFormat::AdobeColourTable, PaletteFileFormat::ConsoleWords}) {
        SCOPED_TRACE(static_cast<int>(format));
        const QByteArray file = writePaletteFile(format, palette, QStringLiteral("Red car"));
        // The comparison also covers order and opacity, since qRgb sets alpha to 255 in the
        // expected colours.
        EXPECT_EQ(readGood(format, file), asVector(palette));
    }
}

TEST(PaletteFiles, WritingIgnoresAlpha) {
    PaletteFileColours palette = gridPalette();
    for (QRgb& colour : palette)
        colour = qRgba(qRed(colour), qGreen(colour), qBlue(colour), 0x12);
    for (PaletteFileFormat format :
         {PaletteFileFormat::GimpPalette, PaletteFileFormat::JascPalette, PaletteFileFormat::RiffPalette,
          PaletteFileFormat::AdobeColourTable, PaletteFileFormat::ConsoleWords}) {
        SCOPED_TRACE(static_cast<int>(format));
        // Whole files are compared rather than colours read back, because a reader that returns
        // opaque colours would hide an alpha value left in the file.
        EXPECT_EQ(writePaletteFile(format, palette, QString()),
                  writePaletteFile(format, gridPalette(), QString()));
    }
}

TEST(PaletteFiles, PicturesAreNotPaletteFiles) {
    QString error;
    EXPECT_FALSE(readPaletteFile(PaletteFileFormat::Picture, QByteArray("\x89PNG"), &error));
    EXPECT_FALSE(error.isEmpty());
    // writePaletteFile takes no error string, so an empty result is how it answers for a format it
    // cannot write.
    EXPECT_TRUE(writePaletteFile(PaletteFileFormat::Picture, gridPalette(), QString()).isEmpty());
}

TEST(GimpPalette, WrittenInGimpsOwnStyle) {
    const QByteArray file =
        writePaletteFile(PaletteFileFormat::GimpPalette, gridPalette(), QStringLiteral("Red car"));
    // Numbers are padded to width three, followed by a tab and an index counted from 0. The text
    // is checked exactly because the reader accepts looser spacing, so a round trip would not
    // notice a change.
    EXPECT_TRUE(file.startsWith("GIMP Palette\nName: Red car\nColumns: 16\n#\n"
                                "  0   0 109\tIndex 0\n"
                                " 36   0   0\tIndex 1\n"))
        << file.toStdString();
    EXPECT_TRUE(file.endsWith("\n255 255 219\tIndex 15\n")) << file.toStdString();
    EXPECT_EQ(file.count('\n'), 4 + paletteFileColourCount);
}

TEST(GimpPalette, NameWithLineBreaksStaysOnItsLine) {
    // Left as it is, this name would put "255 0 0" on a line of its own, which would read back as
    // an extra first colour. Each break turns into one space, and CR LF counts as a single break.
    const QByteArray file = writePaletteFile(PaletteFileFormat::GimpPalette, gridPalette(),
                                             QStringLiteral("Red\n255 0 0\r\ncar"));
    EXPECT_TRUE(file.startsWith("GIMP Palette\nName: Red 255 0 0 car\nColumns: 16\n")) << file.toStdString();
    EXPECT_EQ(readGood(PaletteFileFormat::GimpPalette, file), asVector(gridPalette()));
}

TEST(GimpPalette, ReadsAFileAsGimpSavesIt) {
    const QByteArray file = "GIMP Palette\n"
                            "Name: Bears\n"
                            "Columns: 0\n"
                            "#\n"
                            "  8   8   8\tgrey3\n"
                            " 68  44  44\tUntitled\n"
                            "255 250 240\tfloral white\n";
    // Three lines give three colours, with no padding to sixteen. The name after the tab is
    // dropped, even one ending in a digit like "grey3".
    EXPECT_EQ(readGood(PaletteFileFormat::GimpPalette, file),
              (std::vector<QRgb>{qRgb(8, 8, 8), qRgb(68, 44, 44), qRgb(255, 250, 240)}));
}

TEST(GimpPalette, SkipsCommentsBlankLinesAndNamesWithCrlfLineEnds) {
    // Combines a byte order mark, CR LF ends and a last line without an end. A "#" starts a
    // comment only as the first visible character of a line, so the white paint line keeps its
    // colour. A name may follow a tab or a space, or be absent.
    const QByteArray file = "\xEF\xBB\xBFGIMP Palette\r\n"
                            "Name: Car colours\r\n"
                            "Columns: 4\r\n"
                            "# made by hand\r\n"
                            "\r\n"
                            "  0   0   0\tBackdrop\r\n"
                            "255 255 255\tWhite paint # not a comment\r\n"
                            "   # an indented comment\r\n"
                            "\t \r\n"
                            " 36  73 109 Steel, blue-ish\r\n"
                            "0 128 255\r\n"
                            "7\t8\t9\t\tTabs everywhere";
    EXPECT_EQ(readGood(PaletteFileFormat::GimpPalette, file),
              (std::vector<QRgb>{qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(36, 73, 109), qRgb(0, 128, 255),
                                 qRgb(7, 8, 9)}));
}

TEST(GimpPalette, GivesTheFirstSixteenOfALongerPaletteAndFewerWhenThereAreFewer) {
    QByteArray longer = "GIMP Palette\n";
    std::vector<QRgb> firstSixteen;
    for (int i = 0; i < 40; ++i) {
        longer += QByteArray::number(i) + " " + QByteArray::number(i + 100) + " " +
                  QByteArray::number(i + 200) + "\n";
        if (i < paletteFileColourCount)
            firstSixteen.push_back(qRgb(i, i + 100, i + 200));
    }
    EXPECT_EQ(readGood(PaletteFileFormat::GimpPalette, longer), firstSixteen);
    // A header without colours counts as a good file with an empty result, not as an error;
    // readGood would fail on a refusal.
    EXPECT_TRUE(readGood(PaletteFileFormat::GimpPalette, "GIMP Palette\nName: Empty\n").empty());
}

TEST(JascPalette, WrittenWithCrlfLineEnds) {
    const QByteArray file =
        writePaletteFile(PaletteFileFormat::JascPalette, gridPalette(), QStringLiteral("unused"));
    EXPECT_TRUE(file.startsWith("JASC-PAL\r\n0100\r\n16\r\n0 0 109\r\n36 0 0\r\n")) << file.toStdString();
    EXPECT_TRUE(file.endsWith("\r\n255 255 219\r\n")) << file.toStdString();
    // Equal counts of LF and CR LF show that no bare line feed slipped in. There are 19: three
    // header lines and sixteen colours.
    EXPECT_EQ(file.count('\n'), 3 + paletteFileColourCount);
    EXPECT_EQ(file.count("\r\n"), 3 + paletteFileColourCount);
}

TEST(JascPalette, GivesTheFirstSixteenOfALongerPaletteWithLfLineEnds) {
    // The third line has to agree with the twenty colours that follow, since a count larger than
    // the lines present is refused.
    QByteArray file = "JASC-PAL\n0100\n20\n";
    std::vector<QRgb> firstSixteen;
    for (int i = 0; i < 20; ++i) {
        file += QByteArray::number(i * 12) + " " + QByteArray::number(255 - i) + " " + QByteArray::number(i) +
                "\n";
        if (i < paletteFileColourCount)
            firstSixteen.push_back(qRgb(i * 12, 255 - i, i));
    }
    EXPECT_EQ(readGood(PaletteFileFormat::JascPalette, file), firstSixteen);
}

TEST(JascPalette, GivesOnlyTheColoursAShorterPaletteHolds) {
    // The blank line after the third colour is accepted because the count has been met; among the
    // counted colours a blank line is refused.
    EXPECT_EQ(
        readGood(PaletteFileFormat::JascPalette, "JASC-PAL\r\n0100\r\n3\r\n1 2 3\r\n4 5 6\r\n7 8 9\r\n\r\n"),
        (std::vector<QRgb>{qRgb(1, 2, 3), qRgb(4, 5, 6), qRgb(7, 8, 9)}));
    EXPECT_TRUE(readGood(PaletteFileFormat::JascPalette, "JASC-PAL\r\n0100\r\n0\r\n").empty());
}

// A RIFF palette as Windows paint programs write it, named .pal like a JASC one: read by its content, with
// chunks before the colours skipped (an odd-sized one padded to an even length).
TEST(RiffPalette, ReadFromAPalFileWhateverChunksComeFirst) {
    // RIFF stores its sizes low byte first, so 3 becomes 03 00 00 00 on any host.
    const auto le32 = [](quint32 v) {
        QByteArray b(4, '\0');
        qToLittleEndian(v, b.data());
        return b;
    };
    QByteArray data = QByteArray::fromHex("0003"
                                          "1400"); // version 0x0300, 20 colours
    std::vector<QRgb> expected;
    for (int i = 0; i < 20; ++i) {
        // The second operand is a QByteArray so that + joins bytes; between two chars it would add
        // their numbers. The fourth byte of an entry is not part of the colour.
        data += char(i * 10) + QByteArray(1, char(255 - i)) + char(i) + '\0';
        if (i < 16)
            expected.push_back(qRgb(i * 10, 255 - i, i));
    }
    // The "note" chunk gives its size as 3, without the padding byte after "abc", so a reader
    // stepping by the size alone would look for "data" one byte too early. The data chunk's size
    // is 4 + 20 * 4 = 84.
    const QByteArray form =
        "PAL " + QByteArray("note") + le32(3) + "abc" + '\0' + "data" + le32(quint32(data.size())) + data;
    // The outer size leaves out the "RIFF" tag and itself: 4 + 12 + 8 + 84 = 108, in a file of 116
    // bytes.
    const QByteArray file = "RIFF" + le32(quint32(form.size())) + form;
    EXPECT_EQ(readGood(PaletteFileFormat::JascPalette, file), expected);

    const QByteArray written = writePaletteFile(PaletteFileFormat::RiffPalette, gridPalette(), QString());
    EXPECT_TRUE(written.startsWith("RIFF") && written.mid(8, 8) == "PAL data");
    // The terms are the RIFF header, the chunk header, version with count, and sixteen entries of
    // four bytes: 88 bytes in all.
    EXPECT_EQ(written.size(), 12 + 8 + 4 + 16 * 4);
}

TEST(AdobeColourTable, WrittenWithCountSixteenAndNoTransparentColour) {
    const QByteArray file = writePaletteFile(PaletteFileFormat::AdobeColourTable, gridPalette(), QString());
    ASSERT_EQ(file.size(), 772);
    // The explicit length is needed because the literal holds zero bytes, at which a QByteArray
    // built without one would stop. These are entries 0 and 1, (0, 0, 109) and (36, 0, 0).
    EXPECT_EQ(file.left(6), QByteArray("\x00\x00\x6D\x24\x00\x00", 6));
    // Sixteen colours take 48 of the 768 table bytes, and the remaining 720 have to be zero.
    EXPECT_EQ(file.mid(48, 720), QByteArray(720, '\0'));
    EXPECT_EQ(file.right(4), QByteArray("\x00\x10\xFF\xFF", 4));
}

TEST(AdobeColourTable, CountInTheTrailerSaysHowManyColoursAreUsed) {
    std::vector<QRgb> firstFive, firstSixteen;
    for (int i = 0; i < paletteFileColourCount; ++i) {
        if (i < 5)
            firstFive.push_back(tableColour(i));
        firstSixteen.push_back(tableColour(i));
    }
    EXPECT_EQ(readGood(PaletteFileFormat::AdobeColourTable, colourTable(5, 0xFFFF)), firstFive);
    EXPECT_EQ(readGood(PaletteFileFormat::AdobeColourTable, colourTable(5, 2)), firstFive); // stays opaque
    // A count of 256 is valid, but the result still stops at sixteen. Without a trailer, as below,
    // the whole table counts as used.
    EXPECT_EQ(readGood(PaletteFileFormat::AdobeColourTable, colourTable(256, 0xFFFF)), firstSixteen);
    EXPECT_EQ(readGood(PaletteFileFormat::AdobeColourTable, colourTable(-1, 0)), firstSixteen); // 768 bytes
}

TEST(ConsoleWords, ComponentsSitWhereVideoMemoryHasThem) {
    // The low bit of each hexadecimal digit is unused, so a digit is twice its component: 0x0246
    // has blue 1, green 2 and red 3, which are 36, 73 and 109.
    const struct {
        quint16 word;
        QRgb colour;
    } cases[] = {
        {0x0000, qRgb(0, 0, 0)},       {0x000E, qRgb(255, 0, 0)},     {0x00E0, qRgb(0, 255, 0)},
        {0x0E00, qRgb(0, 0, 255)},     {0x0EEE, qRgb(255, 255, 255)}, {0x0246, qRgb(109, 73, 36)},
        {0x0A8C, qRgb(219, 146, 182)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(readGood(PaletteFileFormat::ConsoleWords, colourWords({c.word})),
                  std::vector<QRgb>{c.colour});
        PaletteFileColours palette{};
        palette.fill(qRgb(0, 0, 0));
        // The last place puts the word at byte 15 * 2 = 30, and the black entries before it leave
        // thirty zero bytes.
        palette[15] = c.colour;
        const QByteArray file = writePaletteFile(PaletteFileFormat::ConsoleWords, palette, QString());
        ASSERT_EQ(file.size(), 32);
        EXPECT_EQ(qFromBigEndian<quint16>(file.constData() + 30), c.word);
        EXPECT_EQ(file.left(30), QByteArray(30, '\0'));
    }
}

TEST(ConsoleWords, WritingReducesEachComponentToTheNearestLevel) {
    // Each component appears with its first and last intensity, so both sides of each boundary are
    // covered: 127 gives 3 and 128 gives 4.
    const struct {
        int intensity;
        int component;
    } cases[] = {{0, 0},   {18, 0},  {19, 1},  {54, 1},  {55, 2},  {91, 2},  {92, 3},  {127, 3},
                 {128, 4}, {163, 4}, {164, 5}, {200, 5}, {201, 6}, {236, 6}, {237, 7}, {255, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.intensity);
        PaletteFileColours palette{};
        palette[0] = qRgb(c.intensity, 0, 0);
        palette[1] = qRgb(0, c.intensity, 0);
        palette[2] = qRgb(0, 0, c.intensity);
        const QByteArray file = writePaletteFile(PaletteFileFormat::ConsoleWords, palette, QString());
        // Each entry sets one channel, so a value leaking into another would change its word.
        // Component 4 gives 0x0008, 0x0080 and 0x0800. The casts are needed because a braced list
        // does not allow narrowing from int.
        EXPECT_EQ(file.left(6), colourWords({quint16(c.component << 1), quint16(c.component << 5),
                                             quint16(c.component << 9)}));
    }
}

TEST(ConsoleWords, AShorterFileGivesOnlyItsColours) {
    EXPECT_EQ(readGood(PaletteFileFormat::ConsoleWords, colourWords({0x000E, 0x00E0})),
              (std::vector<QRgb>{qRgb(255, 0, 0), qRgb(0, 255, 0)}));
}

// An emulator's dump of the console's colour memory: four lines of 16 words, 128 bytes.
TEST(ConsoleWords, AColourMemoryDumpGivesItsFirstLineOrTheLineAskedFor) {
    std::vector<QByteArray> lines;
    QByteArray dump;
    for (int line = 0; line < colourMemoryLines; ++line) {
        // Each line starts differently: red is the line index, and green is 0xE0 shifted right,
        // giving 0xE0, 0x60, 0x20 and 0. The mask removes what falls below the green field, since
        // 0x70 would carry a stray bit that the reader refuses. Three words and 26 zero bytes make
        // 32.
        lines.push_back(colourWords({quint16(line << 1), 0x0EEE, quint16(0x00E0 >> line & 0x00E0)}) +
                        QByteArray(26, '\0'));
        dump += lines.back();
    }
    ASSERT_EQ(dump.size(), 128);
    EXPECT_EQ(consoleWordLineCount(dump.size()), 4);
    EXPECT_EQ(readGood(PaletteFileFormat::ConsoleWords, dump),
              readGood(PaletteFileFormat::ConsoleWords, lines[0]));
    // Lines count from 1 for the caller, hence lines[line - 1] below.
    for (int line = 1; line <= colourMemoryLines; ++line) {
        SCOPED_TRACE(line);
        QString error;
        const std::optional<std::vector<QRgb>> colours = readConsoleWordLine(dump, line, &error);
        ASSERT_TRUE(colours.has_value()) << error.toStdString();
        EXPECT_EQ(*colours, readGood(PaletteFileFormat::ConsoleWords, lines[line - 1]));
    }

    // A dump cut short: its last line has only the words there are, and lines past it are refused.
    const QByteArray cut = dump.left(40);
    // 40 bytes are one full line of 32 and 8 more, and a partial line counts, so there are two;
    // the second holds 8 / 2 = 4 words.
    EXPECT_EQ(consoleWordLineCount(cut.size()), 2);
    EXPECT_EQ(readConsoleWordLine(cut, 2).value_or(std::vector<QRgb>{}).size(), 4u);
    // 0 lies before the first line, 3 just past the cut and 5 past a whole dump. The message names
    // the lines this file has, not the four of a full dump.
    for (const int line : {0, 3, 5}) {
        QString error;
        EXPECT_FALSE(readConsoleWordLine(cut, line, &error).has_value());
        EXPECT_TRUE(
            error.contains(QStringLiteral("holds 2 lines of 16 colours; there is no line %1").arg(line)))
            << error.toStdString();
    }
}

TEST(PaletteFiles, DamagedFilesAreRefusedWithAReason) {
    const PaletteFileColours palette = gridPalette();
    const QByteArray gimp = writePaletteFile(PaletteFileFormat::GimpPalette, palette, QStringLiteral("Car"));
    const QByteArray jasc = writePaletteFile(PaletteFileFormat::JascPalette, palette, QString());
    const QByteArray act = writePaletteFile(PaletteFileFormat::AdobeColourTable, palette, QString());
    // One copy is 32 bytes. Four copies and one more word make 130, past the limit of 128; after
    // three copies the second added word sits at byte 96 + 2 = 98.
    const QByteArray words = writePaletteFile(PaletteFileFormat::ConsoleWords, palette, QString());
    // After the twenty lines of the written file come four good ones, so the damaged line is
    // number 25. Lines beyond the sixteenth colour are still checked, though their colours are not
    // returned.
    QByteArray gimpLong = gimp;
    for (int i = 0; i < 4; ++i)
        gimpLong += "1 2 3\n";
    gimpLong += "1 2 three\n";

    const struct {
        const char* what;
        PaletteFileFormat format;
        // Literals with zero bytes are given a length. The RIFF case of 28 bytes declares a data
        // chunk of 8: version and count take 4, leaving room for one four-byte entry against the
        // five it claims.
        QByteArray bytes;
        const char* reason; // words the message the user sees must hold
    } cases[] = {
        {"empty .gpl", PaletteFileFormat::GimpPalette, QByteArray(), "first line must be \"GIMP Palette\""},
        {"JASC file as .gpl", PaletteFileFormat::GimpPalette, jasc, "first line must be \"GIMP Palette\""},
        {"header in other case", PaletteFileFormat::GimpPalette, "gimp palette\n1 2 3\n", "first line"},
        {"header not first", PaletteFileFormat::GimpPalette, "# made by hand\nGIMP Palette\n", "first line"},
        {"value over 255", PaletteFileFormat::GimpPalette, "GIMP Palette\n0 256 0\tToo green\n",
         "line 2: 256 is outside 0 to 255"},
        {"huge value", PaletteFileFormat::GimpPalette, "GIMP Palette\n0 0 99999999999999999999\n", "outside"},
        {"negative value", PaletteFileFormat::GimpPalette, "GIMP Palette\n-1 0 0\n",
         "\"-1\" is not a number"},
        {"letters after a value", PaletteFileFormat::GimpPalette, "GIMP Palette\n\n12x 0 0\n",
         "line 3: \"12x\" is not a number"},
        {"text that is no colour", PaletteFileFormat::GimpPalette, "GIMP Palette\nhello\n", "not a number"},
        {"two values", PaletteFileFormat::GimpPalette, "GIMP Palette\n1 2\n", "three values"},
        {"cut off in the last line", PaletteFileFormat::GimpPalette, gimp.left(gimp.size() - 14), "line 20"},
        {"damaged line after the sixteenth", PaletteFileFormat::GimpPalette, gimpLong, "line 25"},

        {"empty .pal", PaletteFileFormat::JascPalette, QByteArray(), "first line must be \"JASC-PAL\""},
        {"RIFF palette cut short", PaletteFileFormat::JascPalette,
         writePaletteFile(PaletteFileFormat::RiffPalette, palette, QString()).left(40),
         "not a RIFF palette: its \"data\" chunk runs past the end"},
        {"RIFF palette with too many colours", PaletteFileFormat::JascPalette,
         QByteArray("RIFF\x10\0\0\0PAL data\x08\0\0\0\0\x03\x05\0\1\2\3\0", 28),
         "holds 5 colours but has room for 1"},
        {"RIFF palette without colours", PaletteFileFormat::JascPalette, QByteArray("RIFF\4\0\0\0PAL ", 12),
         "no colour data"},
        {"GIMP file as .pal", PaletteFileFormat::JascPalette, gimp, "first line must be \"JASC-PAL\""},
        {"other version", PaletteFileFormat::JascPalette, "JASC-PAL\r\n0200\r\n1\r\n1 2 3\r\n", "\"0100\""},
        {"no version", PaletteFileFormat::JascPalette, "JASC-PAL\r\n", "\"0100\""},
        {"no count", PaletteFileFormat::JascPalette, "JASC-PAL\r\n0100\r\n", "number of colours"},
        {"count not a number", PaletteFileFormat::JascPalette, "JASC-PAL\r\n0100\r\nsixteen\r\n",
         "number of colours"},
        {"negative count", PaletteFileFormat::JascPalette, "JASC-PAL\r\n0100\r\n-1\r\n", "number of colours"},
        {"huge count", PaletteFileFormat::JascPalette,
         "JASC-PAL\r\n0100\r\n99999999999999999999\r\n1 2 3\r\n", "ends after 1"},
        {"last colour line missing", PaletteFileFormat::JascPalette, jasc.left(jasc.size() - 13),
         "says it holds 16 colours but ends after 15"},
        {"cut off in the last line", PaletteFileFormat::JascPalette, jasc.left(jasc.size() - 6),
         "line 19: a colour needs three values"},
        {"value over 255", PaletteFileFormat::JascPalette, "JASC-PAL\r\n0100\r\n2\r\n1 2 3\r\n4 300 6\r\n",
         "line 5: 300 is outside 0 to 255"},
        {"blank line among the colours", PaletteFileFormat::JascPalette,
         "JASC-PAL\r\n0100\r\n2\r\n\r\n4 5 6\r\n", "line 4"},
        {"four values", PaletteFileFormat::JascPalette, "JASC-PAL\r\n0100\r\n1\r\n1 2 3 4\r\n", "only red"},

        {"empty .act", PaletteFileFormat::AdobeColourTable, QByteArray(), "768 or 772 bytes long, not 0"},
        {"one byte short", PaletteFileFormat::AdobeColourTable, act.left(771), "not 771"},
        {"trailer cut off", PaletteFileFormat::AdobeColourTable, act.left(770), "not 770"},
        {"table cut off", PaletteFileFormat::AdobeColourTable, act.left(767), "not 767"},
        {"one byte too many", PaletteFileFormat::AdobeColourTable, act + '\0', "not 773"},
        {"count of none", PaletteFileFormat::AdobeColourTable, colourTable(0, 0xFFFF), "uses 0 colours"},
        {"count over 256", PaletteFileFormat::AdobeColourTable, colourTable(257, 0xFFFF), "uses 257 colours"},

        {"empty .bin", PaletteFileFormat::ConsoleWords, QByteArray(), "not 0 bytes"},
        {"half a word", PaletteFileFormat::ConsoleWords, words.left(1), "not 1 bytes"},
        {"last byte cut off", PaletteFileFormat::ConsoleWords, words.left(31), "not 31 bytes"},
        {"a word past the colour memory", PaletteFileFormat::ConsoleWords,
         words.repeated(4) + colourWords({0}),
         "from 2 to 128 bytes, 128 being the console's whole colour memory), not 130 bytes"},
        {"stray bits in the fourth line", PaletteFileFormat::ConsoleWords,
         words.repeated(3) + colourWords({0, 0xF000}), "word at byte 98, F000"},
        {"bit above blue", PaletteFileFormat::ConsoleWords, colourWords({0, 0x1000}), "word at byte 2, 1000"},
        {"low bit of red", PaletteFileFormat::ConsoleWords, colourWords({0x0001}), "word at byte 0, 0001"},
        {"low bit of green", PaletteFileFormat::ConsoleWords, colourWords({0x0010}), "0010"},
        {"low bit of blue", PaletteFileFormat::ConsoleWords, colourWords({0x0100}), "0100"},
        {"top bit", PaletteFileFormat::ConsoleWords, colourWords({0x8EEE}), "8EEE"},
        {"text as .bin", PaletteFileFormat::ConsoleWords, "GIMP Palette", "bits set"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QString error;
        EXPECT_FALSE(readPaletteFile(c.format, c.bytes, &error).has_value());
        // Looking for a part of the message shows that the file was refused for the intended
        // reason, not by some earlier check.
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.reason))) << error.toStdString();
        EXPECT_FALSE(readPaletteFile(c.format, c.bytes).has_value()); // and without asking why
    }
}
