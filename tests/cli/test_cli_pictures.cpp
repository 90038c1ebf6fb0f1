// Sprites, sheets and palettes as pictures: what the exports draw, what the imports write into the ROM, the
// pictures they refuse, colours that match no palette entry, and every car at once.
#include "CliFixture.h"
#include "core/model/PalettePresets.h"
#include "core/model/SpriteSheet.h"
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <functional>
#include <gtest/gtest.h>

namespace {

using namespace vortigan;

// How the built-in palettes used here draw colour 0, which is also what an unmatched pixel becomes
// on import.
constexpr QRgb magenta = qRgb(0xFF, 0x00, 0xFF);

class CliPictures : public CliFixture {
  protected:
    // The base class is ready by now, so path() can be used to leave colours.png in the test's
    // folder for --palette-file.
    CliPictures() {
        // 16 distinct console colours, as a palette picture.
        QImage palette(16, 1, QImage::Format_RGB32);
        // Red runs through the eight levels twice and blue is 0 in the first half and full in the
        // second, which makes the 16 colours distinct. Entry 9 has red level 1, green level 27 % 8
        // = 3 and blue level 7.
        for (int i = 0; i < 16; ++i)
            palette.setPixel(i, 0, qRgb(mdLevels[i % 8], mdLevels[(3 * i) % 8], mdLevels[7 * (i / 8)]));
        EXPECT_TRUE(palette.save(path(QStringLiteral("colours.png"))));
        // Taken from the picture itself, so that the palette in memory and the one in the file
        // cannot differ.
        for (int i = 0; i < 16; ++i)
            coloursPalette_.setColour(i, palette.pixel(i, 0));
    }

    // Shortens path() for the plain literals in the tables; a name may include a folder, as in
    // "sheets/07-car7.bmp".
    QString file(const char* name) const { return path(QString::fromLatin1(name)); }

    // The picture of a car slot's sheet, or of one sprite (1..45), in rom drawn through palette.
    static QImage sheetOf(const QByteArray& rom, int car, const Palette& palette) {
        // The expected picture is drawn by the core model from the bytes of the block, without
        // running the program.
        return sheetOfBlock(toCarBlock(carBlockBytes(rom, car))).render(palette);
    }
    static QImage spriteOf(const QByteArray& rom, int car, int sprite, const Palette& palette) {
        IndexedImage picture(spriteSide, spriteSide);
        // Sprites count from 1 on the command line and from 0 in blockSprite, so 1..45 becomes
        // 0..44. The sprite is placed at the corner of a picture of its own size.
        picture.setSprite(0, 0, blockSprite(toCarBlock(carBlockBytes(rom, car)), sprite - 1));
        return picture.render(palette);
    }

    // Runs the program and expects it to work without a word on standard error.
    void runQuietly(const QStringList& arguments) {
        // For runs that prepare files as well as for those under test. The checks are not fatal,
        // so after a failure the test goes on and shows what followed from it.
        const CliRun result = run(arguments);
        EXPECT_EQ(result.exitCode, 0) << result.describe();
        EXPECT_EQ(result.err, QString()) << result.describe();
    }

    // Holds the colours of colours.png, for the cases that draw through that file.
    Palette coloursPalette_;
};

// A picture as read back, drawn in RGB so that it compares with a rendered one.
QImage loaded(const QString& path) {
    // A file that is missing or unreadable gives a null image here, which is unequal to any
    // rendered picture, so a failed export shows in the comparison.
    return QImage(path).convertToFormat(QImage::Format_RGB32);
}

TEST_F(CliPictures, ExportSheetDrawsTheCarThroughTheChosenPalette) {
    // Between them the cases give the car by number and by name, the palette name in upper and
    // lower case, and the extension as .PNG, and the first has no palette option, where red is the
    // default.
    const struct {
        QStringList options;
        const char* car;
        int slot;
        PalettePreset preset; // Custom: colours.png
        const char* name;
    } cases[] = {
        {{}, "1", 1, PalettePreset::Red, "red.png"},
        {{"--palette", "BLUE"}, "vollux", 2, PalettePreset::Blue, "blue.bmp"},
        {{"--palette", "import"}, "10", 10, PalettePreset::ImportColours, "import.png"},
        {{"--palette", "black"}, "6", 6, PalettePreset::Black, "black.PNG"},
        {{"--palette-file", "colours.png"}, "3", 3, PalettePreset::Custom, "custom.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList options = c.options;
        // The table has the bare file name; the program needs the path in the test's folder. The
        // name is the last option in this row.
        if (c.preset == PalettePreset::Custom)
            options.last() = path(options.last());
        const QString out = path(QString::fromLatin1(c.name));
        runQuietly(QStringList{QStringLiteral("export-sheet"), rom_, QString::fromLatin1(c.car), out} +
                   options);
        // coloursPalette_ matters for Custom, the preset that stands for the colours of the file.
        const Palette palette = presetPalette(c.preset, coloursPalette_);
        EXPECT_EQ(loaded(out), sheetOf(original_, c.slot, palette));
        // PNG sheets are indexed, with the palette's colours in order, for paint programs to keep.
        const QImage picture(out);
        // The comparison ignores case so that black.PNG is checked too, while blue.bmp is passed
        // over.
        if (out.endsWith(QLatin1String(".png"), Qt::CaseInsensitive)) {
            EXPECT_EQ(picture.format(), QImage::Format_Indexed8);
            EXPECT_EQ(picture.colorTable(), QList<QRgb>(palette.colours().begin(), palette.colours().end()));
        }
    }
    // An export must leave the ROM untouched.
    EXPECT_EQ(firstDifference(original_, romBytes()), "");
}

TEST_F(CliPictures, ExportSpriteDrawsOneSprite) {
    // Sprites 1 and 45 are the ends of the range, a sheet of 432x240 holding 9 by 5 sprites of
    // 48x48. The middle case goes by the car's name.
    const struct {
        const char* car;
        int slot;
        int sprite;
        const char* name;
    } cases[] = {{"Vollux", 2, 13, "vollux-13.png"}, {"1", 1, 1, "first.bmp"}, {"10", 10, 45, "last.png"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString out = path(QString::fromLatin1(c.name));
        runQuietly({QStringLiteral("export-sprite"), rom_, QString::fromLatin1(c.car),
                    QString::number(c.sprite), out, QStringLiteral("--palette"), QStringLiteral("green")});
        EXPECT_EQ(loaded(out), spriteOf(original_, c.slot, c.sprite, builtInPalette(PalettePreset::Green)));
    }
}

// A palette exported in any format and given back with --palette-file draws exactly as the preset it came
// from.
TEST_F(CliPictures, ExportedPaletteDrawsAsThePaletteItCameFrom) {
    // Drawn straight from the preset, the measure for the six files below.
    const QString reference = file("reference.png");
    runQuietly({QStringLiteral("export-sheet"), rom_, QStringLiteral("4"), reference,
                QStringLiteral("--palette"), QStringLiteral("blue")});
    for (const char* name : {"blue.png", "blue.bmp", "blue.gpl", "blue.pal", "blue.act", "blue.bin"}) {
        SCOPED_TRACE(name);
        const QString palette = file(name);
        runQuietly(
            {QStringLiteral("export-palette"), palette, QStringLiteral("--palette"), QStringLiteral("blue")});
        const QString sheet = file("through-file.png");
        runQuietly({QStringLiteral("export-sheet"), rom_, QStringLiteral("4"), sheet,
                    QStringLiteral("--palette-file"), palette});
        // Bytes, not pixels: the PNG carries its colour table, so a palette file that changed a
        // colour this sheet does not use, or the order of the colours, would still be noticed.
        EXPECT_EQ(firstDifference(readFileBytes(reference), readFileBytes(sheet)), "");
    }
    const QImage strip(file("blue.png"));
    // One pixel for each colour, the same shape as the palette picture the fixture reads.
    EXPECT_EQ(strip.size(), QSize(16, 1));
    // Colour 0 comes first in the strip.
    EXPECT_EQ(strip.pixel(0, 0), magenta);
    EXPECT_TRUE(readFileBytes(file("blue.gpl")).startsWith("GIMP Palette"));
}

TEST_F(CliPictures, SheetExportedAndImportedLeavesTheBlockAsItWas) {
    const QByteArray block = distinctColourBlock(11);
    putBlock(1, block);
    // Taken after the block is planted, so the comparisons below are with this ROM and not with
    // original_.
    const QByteArray before = romBytes();
    for (const char* name : {"sheet.png", "sheet.bmp"}) {
        SCOPED_TRACE(name);
        // Undoes the import into slot 4 of the pass before, so that the BMP starts from the same
        // ROM as the PNG.
        writeRom(before);
        const QString sheet = file(name);
        runQuietly({QStringLiteral("export-sheet"), rom_, QStringLiteral("1"), sheet});
        runQuietly({QStringLiteral("import-sheet"), rom_, QStringLiteral("kestrane"), sheet});
        // Back in slot 1, named by its car this time, the sheet must not change a single byte.
        EXPECT_EQ(firstDifference(before, romBytes()), "");
        // Into another slot it brings the very same bytes, and changes nothing else.
        runQuietly({QStringLiteral("import-sheet"), rom_, QStringLiteral("tarrask"), sheet});
        EXPECT_EQ(firstDifference(withBlock(before, 4, block), romBytes()), "");
    }
}

TEST_F(CliPictures, ImportSpriteWritesOneSpriteOnly) {
    putBlock(1, distinctColourBlock(12));
    const QByteArray before = romBytes();
    const QString sprite = file("sprite.png");
    // Sprite 7 of slot 1 goes out, and comes back in as sprite 20 of grimbor, slot 3: another car
    // and another position, so a mix-up of either shows.
    runQuietly({QStringLiteral("export-sprite"), rom_, QStringLiteral("1"), QStringLiteral("7"), sprite});
    runQuietly(
        {QStringLiteral("import-sprite"), rom_, QStringLiteral("grimbor"), QStringLiteral("20"), sprite});
    QByteArray expected = before;
    // Worked out with plain numbers: blocks of 51840 bytes from 783616, each with 45 sprites of
    // 1152 bytes, which is 48 * 48 pixels at half a byte. Slot 3, sprite 20 starts at 783616 +
    // 103680 + 21888 = 909184, and the source, sprite 7 of slot 1, at 790528.
    expected.replace(783616 + 2 * 51840 + 19 * 1152, 1152, before.mid(783616 + 6 * 1152, 1152));
    EXPECT_EQ(firstDifference(expected, romBytes()), "");
}

TEST_F(CliPictures, RefusedPicturesFailAndLeaveTheRomAsItWas) {
    // Good pictures to start from: halves and a damaged copy are made of the sheets, and the whole
    // ones serve as pictures of the wrong size for the other command.
    runQuietly({QStringLiteral("export-sheet"), rom_, QStringLiteral("1"), file("sheet.png")});
    runQuietly({QStringLiteral("export-sheet"), rom_, QStringLiteral("1"), file("sheet.bmp")});
    runQuietly({QStringLiteral("export-sprite"), rom_, QStringLiteral("1"), QStringLiteral("1"),
                file("sprite.png")});
    const QByteArray bmp = readFileBytes(file("sheet.bmp"));
    // The header is still there and announces the full size, but half of the file is gone. A
    // reader that filled up the missing rows would bring in a broken sheet.
    writeFileBytes(file("cut.bmp"), bmp.left(bmp.size() / 2));
    const QByteArray png = readFileBytes(file("sheet.png"));
    writeFileBytes(file("cut.png"), png.left(png.size() / 2));
    writeFileBytes(file("text.png"), QByteArray("this is not a picture\n"));
    QByteArray damaged = png;
    // XOR with a value other than zero is sure to change the byte, whatever it was. PNG has a
    // checksum for each chunk, so the change can be detected.
    damaged[damaged.size() / 2] = char(damaged[damaged.size() / 2] ^ 0x5A); // inside the pixel data
    writeFileBytes(file("damaged.png"), damaged);
    const QString invalid = QStringLiteral(" is not a valid picture");
    const struct {
        QStringList arguments;
        // Messages begin with the path of the file at fault. In the last case that is the palette
        // file, although the sheet itself is good.
        QString message; // after the program's name
    } cases[] = {
        {{"import-sheet", rom_, "1", file("cut.bmp")}, file("cut.bmp") + invalid},
        {{"import-sheet", rom_, "1", file("cut.png")}, file("cut.png") + invalid},
        {{"import-sheet", rom_, "2", file("text.png")}, file("text.png") + invalid},
        {{"import-sheet", rom_, "2", file("damaged.png")}, file("damaged.png") + invalid},
        {{"import-sprite", rom_, "2", "5", file("cut.bmp")}, file("cut.bmp") + invalid},
        {{"import-sheet", rom_, "2", file("sprite.png")},
         file("sprite.png") + QStringLiteral(": wrong image size 48x48 (should be 432x240 pixels)")},
        {{"import-sprite", rom_, "2", "5", file("sheet.png")},
         file("sheet.png") + QStringLiteral(": wrong image size 432x240 (should be 48x48 pixels)")},
        {{"import-sheet", rom_, "2", file("sheet.png"), "--palette-file", file("text.png")},
         file("text.png") + invalid},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        // Exit code 1: the command line is correct, and it is the file that cannot be used.
        const CliRun result = runWritingNothing(c.arguments, 1);
        EXPECT_TRUE(result.err.contains(QStringLiteral("vortigan-cars-cli: ") + c.message))
            << result.describe();
        // The program's own words only: nothing of the picture libraries' (libpng's, Qt's).
        EXPECT_EQ(result.unprefixedErrorLines(), QStringList()) << result.describe();
    }
}

// Every name export-all gives a car's files names that car for the other commands.
TEST_F(CliPictures, CarsAreNamedAsTheirFilesAre) {
    // Slot 7 has no name of its own, so its file name, that name without the number in front, and
    // "? (7)" must all lead to it, in upper or lower case.
    for (const char* name : {"07-car7", "car7", "CAR7", "? (7)"}) {
        SCOPED_TRACE(name);
        // Otherwise a run that wrote nothing could pass with the picture of the name before.
        QFile::remove(file("sheet.png"));
        runQuietly({QStringLiteral("export-sheet"), rom_, QString::fromLatin1(name), file("sheet.png")});
        EXPECT_EQ(loaded(file("sheet.png")), sheetOf(romBytes(), 7, builtInPalette(PalettePreset::Red)));
    }
}

// Pictures are written under the name of their format, and read only from formats that keep every colour.
TEST_F(CliPictures, PicturesAreWrittenAsPngOrBmpAndReadOnlyWhenLossless) {
    // The format follows from the extension, so a name without one is refused like .jpg and .gif.
    // A palette has more formats to choose from and therefore a message of its own.
    const struct {
        QStringList arguments;
        QString message;
    } refusedNames[] = {
        {{"export-sheet", rom_, "1", file("out.jpg")}, "PNG (.png) or BMP (.bmp) only"},
        {{"export-sprite", rom_, "1", "1", file("out.gif")}, "PNG (.png) or BMP (.bmp) only"},
        {{"export-sheet", rom_, "1", file("out")}, "PNG (.png) or BMP (.bmp) only"},
        {{"export-palette", file("red.jpeg"), "--palette", "red"},
         "A palette is written as a palette file (.gpl, .pal, .act, .bin) or a picture (.png, .bmp) only."},
    };
    for (const auto& c : refusedNames) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        const CliRun result = runWritingNothing(c.arguments, 1);
        EXPECT_TRUE(result.err.contains(c.message)) << result.describe();
    }
    runQuietly({QStringLiteral("export-sheet"), rom_, QStringLiteral("1"), file("sheet.BMP")});
    // An upper-case extension counts as well, and the file really holds BMP data.
    EXPECT_EQ(QImageReader(file("sheet.BMP")).format(), "bmp");

    // The same sprite as JPEG (colours damaged by the compression) and as GIF and PPM (exact).
    runQuietly({QStringLiteral("export-sprite"), rom_, QStringLiteral("1"), QStringLiteral("3"),
                file("sprite.png")});
    // As RGB without a colour table, so the copies saved from it carry plain colours and the
    // import has to find the indexes by colour.
    const QImage sprite = loaded(file("sprite.png"));
    ASSERT_TRUE(sprite.save(file("sprite.jpg"), "JPEG", 95));
    ASSERT_TRUE(sprite.save(file("sprite.ppm"), "PPM"));
    // JPEG data under a .png name, to show that the contents decide and not the extension.
    ASSERT_TRUE(QFile::copy(file("sprite.jpg"), file("jpeg-named.png")));
    for (const char* name : {"sprite.jpg", "jpeg-named.png"}) {
        SCOPED_TRACE(name);
        const CliRun result = runWritingNothing(
            {QStringLiteral("import-sprite"), rom_, QStringLiteral("2"), QStringLiteral("1"), file(name)}, 1);
        EXPECT_TRUE(result.err.contains(QLatin1String("JPEG picture, which cannot keep exact colours")))
            << result.describe();
    }
    // Another car's sprite: where red repeats a colour and the ROM's index there is none of its, the lowest
    // is taken, and a warning says how many pixels that was.
    const CliRun imported = run({QStringLiteral("import-sprite"), rom_, QStringLiteral("2"),
                                 QStringLiteral("1"), file("sprite.ppm")});
    EXPECT_EQ(imported.exitCode, 0) << imported.describe();
    // Both outcomes are right, as it depends on the sprites whether a pixel has a colour that red
    // holds more than once.
    EXPECT_TRUE(imported.err.isEmpty() || imported.err.contains(QLatin1String("more than one index")))
        << imported.describe();
    // Compared as pictures, not as bytes: where two indexes have the same colour, the one chosen
    // may differ from the source and still draw the same.
    EXPECT_EQ(spriteOf(romBytes(), 2, 1, builtInPalette(PalettePreset::Red)), sprite);
}

TEST_F(CliPictures, UnmatchedColourIsReportedOrRefusedWithStrict) {
    putBlock(1, distinctColourBlock(13));
    runQuietly({QStringLiteral("export-sheet"), rom_, QStringLiteral("1"), file("sheet.bmp")});
    QImage sheet = loaded(file("sheet.bmp"));
    // Moves right along row 50 until the pixel is not magenta. Changing a pixel that was colour 0
    // would prove nothing, since the import turns the unmatched one into colour 0.
    QPoint odd(100, 50); // a pixel that is not colour 0 already, so that its change shows
    while (sheet.pixel(odd) == magenta)
        odd.rx()++;
    // Pure green, which the red palette does not hold.
    sheet.setPixel(odd, qRgb(0x00, 0xFF, 0x00));
    ASSERT_TRUE(sheet.save(file("odd.bmp")));

    // With --strict one such pixel out of 432 * 240 is enough to refuse the sheet.
    const CliRun refused = runWritingNothing({QStringLiteral("import-sheet"), rom_, QStringLiteral("2"),
                                              file("odd.bmp"), QStringLiteral("--strict")},
                                             1);
    EXPECT_TRUE(refused.err.contains(QLatin1String("1 pixel matches no palette colour (#00FF00)")))
        << refused.describe();
    // Which palette, and how to name another: a sheet saved through blue comes back red without it.
    EXPECT_TRUE(refused.err.endsWith(QLatin1String(
        "vortigan-cars-cli: the colours were matched against the red palette (the default); if the picture "
        "was saved through another, name that one: --palette NAME, --palette-file FILE or --palette-rom "
        "OFFSET\n")))
        << refused.describe();
    const CliRun inBlue =
        runWritingNothing({QStringLiteral("import-sheet"), rom_, QStringLiteral("2"), file("odd.bmp"),
                           QStringLiteral("--strict"), QStringLiteral("--palette"), QStringLiteral("blue")},
                          1);
    // The semicolon follows the name directly: "(the default)" belongs in the message when no
    // palette was given, and here one was.
    EXPECT_TRUE(inBlue.err.contains(QLatin1String("matched against the blue palette;"))) << inBlue.describe();

    // The same file without --strict: the import goes through with exit code 0, and the pixel is
    // reported as a warning.
    const CliRun written = run({QStringLiteral("import-sheet"), rom_, QStringLiteral("2"), file("odd.bmp")});
    EXPECT_EQ(written.exitCode, 0) << written.describe();
    EXPECT_EQ(written.unprefixedErrorLines(), QStringList()) << written.describe();
    EXPECT_TRUE(written.err.contains(QLatin1String("1 pixel matches no palette colour (#00FF00)")))
        << written.describe();
    // Slot 2 must now draw as the sheet exported from slot 1, apart from the one pixel.
    QImage expected = loaded(file("sheet.bmp"));
    expected.setPixel(odd, magenta); // it became colour 0
    EXPECT_EQ(sheetOf(romBytes(), 2, builtInPalette(PalettePreset::Red)), expected);
}

TEST_F(CliPictures, ExportAllWritesEverySheetAndBlock) {
    // In slot order, so that names[car - 1] belongs to slot car.
    const char* names[] = {"01-kestrane",  "02-vollux", "03-grimbor", "04-tarrask", "05-oskarel",
                           "06-explosion", "07-car7",   "08-car8",    "09-car9",    "10-car10"};
    const struct {
        QStringList options;
        const char* extension;
    } cases[] = {
        {{}, ".png"}, {{"--format", "bmp"}, ".bmp"}, {{"--format", "PNG", "--palette", "yellow"}, ".png"}};
    // Hides the fixture's run() within this test, so the program is started through runQuietly
    // here.
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extension);
        // A new folder for each case, out1/sheets to out3/sheets, keeps the files of one case out
        // of the next one's listing. Its parent does not exist yet either.
        const QString folder = path(QStringLiteral("out%1/sheets").arg(++run)); // made as needed
        runQuietly(QStringList{QStringLiteral("export-all"), rom_, folder} + c.options);
        // The last case is the one that names a palette; the others draw in red.
        const Palette palette = builtInPalette(
            c.options.contains(QLatin1String("yellow")) ? PalettePreset::Yellow : PalettePreset::Red);
        QStringList expected;
        for (int car = 1; car <= 10; ++car) {
            const QString base = QString::fromLatin1(names[car - 1]);
            // Two files a car, the raw block and the sheet, 20 in all.
            expected << base + QStringLiteral(".bin") << base + QLatin1String(c.extension);
            const QString sheet = folder + QLatin1Char('/') + base + QLatin1String(c.extension);
            EXPECT_EQ(loaded(sheet), sheetOf(original_, car, palette)) << base.toStdString();
            // The .bin file is the block as it stands in the ROM, byte for byte.
            EXPECT_EQ(
                firstDifference(carBlockBytes(original_, car),
                                readFileBytes(folder + QLatin1Char('/') + base + QStringLiteral(".bin"))),
                "")
                << base.toStdString();
        }
        expected.sort();
        // Compares the full list, so a file too many fails as well as a missing one. The sort
        // above gives both sides the same order.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name), expected);
    }
    EXPECT_EQ(firstDifference(original_, romBytes()), "");
}

class CliImportAll : public CliPictures {
  protected:
    CliImportAll() {
        // first_ and second_ are declared further down but already have their values, as members
        // are initialised before the constructor's body runs.
        putBlock(1, first_);
        putBlock(2, second_);
        // The ROM with both blocks planted, which the tests of this class compare with instead of
        // original_.
        before_ = romBytes();
        QDir(folderPath()).mkdir(QStringLiteral("sheets"));
        // The sheet of slot 1 gets the name of slot 3, and that of slot 2 the name of slot 7, so
        // that an import shows it goes by the file name. One is PNG and the other BMP, to have
        // both kinds in a batch.
        runQuietly(
            {QStringLiteral("export-sheet"), rom_, QStringLiteral("1"), file("sheets/03-grimbor.png")});
        runQuietly({QStringLiteral("export-sheet"), rom_, QStringLiteral("2"), file("sheets/07-car7.bmp")});
        // Not a sheet name: left alone.
        runQuietly({QStringLiteral("export-sheet"), rom_, QStringLiteral("2"), file("sheets/grimbor.png")});
    }

    // Two different blocks, so that sheets written into each other's slots would be noticed.
    const QByteArray first_ = distinctColourBlock(21);
    const QByteArray second_ = distinctColourBlock(22);
    QByteArray before_;
};

TEST_F(CliImportAll, WritesEachSheetFoundAndSaysWhichItSkipped) {
    const CliRun result = run({QStringLiteral("import-all"), rom_, file("sheets")});
    EXPECT_EQ(result.exitCode, 0) << result.describe();
    // Slots 3 and 7 take the two blocks and the rest of the ROM stays as it was, slots 1 and 2
    // included.
    EXPECT_EQ(firstDifference(withBlock(withBlock(before_, 3, first_), 7, second_), romBytes()), "");
    const QStringList lines = result.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_TRUE(lines.contains(
        QStringLiteral("vortigan-cars-cli: wrote %1 into slot 3").arg(file("sheets/03-grimbor.png"))))
        << result.describe();
    EXPECT_TRUE(lines.contains(
        QStringLiteral("vortigan-cars-cli: wrote %1 into slot 7").arg(file("sheets/07-car7.bmp"))))
        << result.describe();
    // Ten slots less the two with a sheet.
    EXPECT_EQ(lines.filter(QStringLiteral("vortigan-cars-cli: skipped ")).size(), 8) << result.describe();
    EXPECT_EQ(lines.filter(QStringLiteral("skipped 01-kestrane")).size(), 1) << result.describe();
    // One line a slot, 2 written and 8 skipped. There is no eleventh for grimbor.png, which lacks
    // the number in front and is passed over without a word.
    EXPECT_EQ(lines.size(), 10) << result.describe();
}

// A folder without a single sheet is a failure, so that a script or a Makefile stops there.
TEST_F(CliImportAll, NoSheetFoundIsAFailure) {
    QDir(folderPath()).mkdir(QStringLiteral("empty"));
    // The folder is not quite empty: a file with a car's name but no slot number must not count as
    // a sheet.
    writeFileBytes(file("empty/grimbor.png"), QByteArray("not a sheet's name"));
    const CliRun result = runWritingNothing({QStringLiteral("import-all"), rom_, file("empty")}, 1);
    EXPECT_TRUE(result.err.endsWith(
        QStringLiteral("vortigan-cars-cli: import-all: no sheet found in %1 (export-all names them "
                       "01-kestrane.png to 10-car10.png, or .bmp); nothing was written\n")
            .arg(file("empty"))))
        << result.describe();
}

// All sheets or none: one that cannot be used, wherever it comes in the batch, leaves the ROM as it was.
TEST_F(CliImportAll, OneRefusedSheetRefusesTheWholeBatch) {
    const struct {
        const char* name;
        // Called in the loop, not while the table is built, so that the files of one case are not
        // there yet during another's run.
        std::function<void()> arrange;
        const char* says;
    } cases[] = {
        {"wrong size",
         [&] {
             // A sprite of 48x48 under a sheet's name. It comes between the good sheets of slots 3
             // and 7, so a program that wrote as it went would have changed slot 3 by then.
             runQuietly({QStringLiteral("export-sprite"), rom_, QStringLiteral("1"), QStringLiteral("1"),
                         file("sheets/05-oskarel.png")});
         },
         "05-oskarel.png: wrong image size"},
        {"both kinds",
         [&] {
             // The same sheet in both formats: even with equal contents the program does not
             // choose between them.
             runQuietly({QStringLiteral("export-sheet"), rom_, QStringLiteral("1"),
                         file("sheets/06-explosion.png")});
             runQuietly({QStringLiteral("export-sheet"), rom_, QStringLiteral("1"),
                         file("sheets/06-explosion.bmp")});
         },
         "06-explosion: both 06-explosion.png and 06-explosion.bmp are there; keep one"},
        {"damaged, last of the batch",
         [&] { writeFileBytes(file("sheets/10-car10.png"), QByteArray("not a picture")); },
         "10-car10.png is not a valid picture"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        // The good sheets for slots 3 and 7 are in the folder in each case, so there would be
        // something to write.
        const CliRun result = runWritingNothing({QStringLiteral("import-all"), rom_, file("sheets")}, 1);
        EXPECT_TRUE(result.err.contains(QLatin1String(c.says))) << result.describe();
        EXPECT_TRUE(
            result.err.endsWith(QLatin1String("vortigan-cars-cli: import-all: no sheet was written\n")))
            << result.describe();
        // Nor may it report a sheet as written before it comes to the refused one.
        EXPECT_FALSE(result.err.contains(QLatin1String("wrote "))) << result.describe();
        // Clears away what the cases can have made, whichever it was; removing a file that is not
        // there does no harm. The sheets from the constructor stay for the next case.
        for (const char* made : {"sheets/05-oskarel.png", "sheets/06-explosion.png",
                                 "sheets/06-explosion.bmp", "sheets/10-car10.png"})
            QFile::remove(file(made));
    }
    // The three refused batches together have left no trace in the ROM.
    EXPECT_EQ(firstDifference(before_, romBytes()), "");
}

TEST_F(CliImportAll, StrictRefusesASheetWithAnUnmatchedColour) {
    // Loaded as RGB, since setPixel on an indexed picture takes an index and not a colour.
    QImage sheet = loaded(file("sheets/03-grimbor.png"));
    sheet.setPixel(0, 0, qRgb(0x00, 0xFF, 0x00));
    ASSERT_TRUE(sheet.save(file("sheets/03-grimbor.png")));
    const CliRun result =
        run({QStringLiteral("import-all"), rom_, file("sheets"), QStringLiteral("--strict")});
    EXPECT_EQ(result.exitCode, 1) << result.describe();
    // The colour and the outcome are in one message, so the user learns that the whole batch was
    // dropped because of it.
    EXPECT_TRUE(result.err.contains(QLatin1String("(#00FF00); nothing was written"))) << result.describe();
    EXPECT_EQ(firstDifference(before_, romBytes()), ""); // nor the other sheet
}

} // namespace
