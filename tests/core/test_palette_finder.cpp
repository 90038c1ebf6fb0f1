// Finding palettes in a ROM: planted ones found at their exact offsets among random bytes and zero fill,
// nothing found in random bytes, long runs split into palettes of 16, the car blocks and fills skipped, and
// the same finds whatever pieces the ROM is scanned in.
#include "core/MdColour.h"
#include "core/PaletteFinder.h"
#include "support/PaletteWords.h"
#include "support/TestFiles.h"

#include <QSet>
#include <gtest/gtest.h>
#include <limits>

using namespace vortigan;

namespace {

constexpr std::int64_t nothingSkipped = std::numeric_limits<std::int64_t>::max();

// A word with bits no colour uses: planted palettes are fenced with it, so that a colour word the random
// bytes happen to hold just before one cannot start its run early.
const QByteArray fence("\xFF\xFF", 2);

void plant(QByteArray& rom, qint64 offset, const QByteArray& words) {
    rom.replace(offset - 2, 2, fence);
    rom.replace(offset, words.size(), words);
    rom.replace(offset + words.size(), 2, fence);
}

std::vector<FoundPalette> find(const QByteArray& rom, int minColours = PaletteFinder::defaultMinColours,
                               std::int64_t skipBegin = nothingSkipped,
                               std::int64_t skipEnd = nothingSkipped) {
    PaletteFinder finder(minColours, skipBegin, skipEnd);
    finder.scan(reinterpret_cast<const std::uint8_t*>(rom.constData()), std::size_t(rom.size()));
    return finder.found();
}

std::vector<std::int64_t> offsetsOf(const std::vector<FoundPalette>& found) {
    std::vector<std::int64_t> offsets;
    for (const FoundPalette& palette : found)
        offsets.push_back(palette.offset);
    return offsets;
}

TEST(PaletteFinder, FindsNothingInRandomBytes) {
    EXPECT_EQ(offsetsOf(find(patternBytes(4 * 1024 * 1024, 3))), std::vector<std::int64_t>{});
}

TEST(PaletteFinder, FindsPlantedPalettesAtTheirOffsetsAmongRandomBytesAndZeroFill) {
    QByteArray rom = patternBytes(1024 * 1024, 5);
    // A zero-filled area from 0x40000: zeros are colour words, so palettes in it are found where they lie
    // on whole palettes from the area's start.
    rom.replace(0x40000 - 2, 2, fence);
    rom.replace(0x40000, 0x1000, QByteArray(0x1000, '\0'));
    const std::vector<std::int64_t> planted = {0x202, 0x1235A, 0x40000, 0x40020, 0x40400, 0xFFFDC};
    for (int i = 0; i < int(planted.size()); ++i) {
        if (planted[i] < 0x40000 || planted[i] >= 0x41000)
            plant(rom, planted[i], paletteWords(i));
        else
            rom.replace(planted[i], 32, paletteWords(i)); // among the zeros, no fence
    }
    const std::vector<FoundPalette> found = find(rom);
    EXPECT_EQ(offsetsOf(found), planted);
    for (int i = 0; i < int(found.size()) && i < int(planted.size()); ++i) {
        const QByteArray words = paletteWords(i);
        for (int w = 0; w < paletteSize; ++w)
            EXPECT_EQ(found[i].words[w], quint16(quint8(words[w * 2]) << 8 | quint8(words[w * 2 + 1])));
        EXPECT_EQ(found[i].palette().colour(1), toRgb(fromColourWord(found[i].words[1])));
    }
}

TEST(PaletteFinder, SplitsLongRunsIntoPalettesOfSixteenFromTheirStart) {
    struct Case {
        int words;
        std::vector<std::int64_t> palettes; // offsets from the run's start
    };
    const Case cases[] = {
        {15, {}}, {16, {0}}, {17, {0}}, {31, {0}}, {32, {0, 0x20}}, {40, {0, 0x20}}, {48, {0, 0x20, 0x40}}};
    // Runs starting at every position within the ROM's 32-byte stretches, which the scan takes at once.
    for (const qint64 start : {0x100, 0x102, 0x10E, 0x110, 0x11E}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(QStringLiteral("%1 words from 0x%2").arg(c.words).arg(start, 0, 16).toStdString());
            QByteArray rom(0x400, '\xFF');
            QByteArray run;
            for (int i = 0; i < c.words; i += paletteSize)
                run += paletteWords(i);
            rom.replace(start, c.words * 2, run.left(c.words * 2));
            std::vector<std::int64_t> expected;
            for (const std::int64_t offset : c.palettes)
                expected.push_back(start + offset);
            EXPECT_EQ(offsetsOf(find(rom)), expected);
        }
    }
}

TEST(PaletteFinder, SkipsFillsOfFewColoursAndTheSkippedRange) {
    // Four colours repeated: enough by default, too few for five.
    QByteArray four;
    for (int i = 0; i < paletteSize; ++i)
        four += QByteArray::fromHex(QByteArrayList{"0000", "000E", "00E0", "0E00"}[i % 4]);
    QByteArray rom(0x200, '\xFF');
    rom.replace(0x40, 32, four);
    rom.replace(0x80, 32, QByteArray(32, '\0'));                     // zero fill: one colour
    rom.replace(0xC0, 32, QByteArray::fromHex("0EEE").repeated(16)); // a fill of white
    EXPECT_EQ(offsetsOf(find(rom)), std::vector<std::int64_t>{0x40});
    EXPECT_EQ(offsetsOf(find(rom, 5)), std::vector<std::int64_t>{});

    // A palette reaching into the skipped range is skipped, by one word too; those that end where it begins
    // and begin where it ends are not.
    QByteArray blocks(0x400, '\xFF');
    for (const qint64 offset : {0x120, 0x162, 0x200, 0x2E2, 0x320})
        blocks.replace(offset, 32, paletteWords(int(offset)));
    EXPECT_EQ(offsetsOf(find(blocks, 4, 0x140, 0x320)), (std::vector<std::int64_t>{0x120, 0x320}));
    EXPECT_EQ(offsetsOf(find(blocks, 4, 0x13E, 0x322)), std::vector<std::int64_t>{});
}

TEST(PaletteFinder, FindsTheSameWhateverPiecesTheRomComesIn) {
    QByteArray rom = patternBytes(64 * 1024, 9);
    for (const qint64 offset : {0x10, 0x1002, 0x2000, 0x7FF0, 0xFFDE})
        plant(rom, offset, paletteWords(int(offset)) + paletteWords(int(offset) + 1));
    const std::vector<std::int64_t> whole = offsetsOf(find(rom));
    ASSERT_EQ(whole.size(), 10u);
    for (const int piece : {2, 6, 8, 30, 1000, 4096}) {
        SCOPED_TRACE(piece);
        PaletteFinder finder(PaletteFinder::defaultMinColours, nothingSkipped, nothingSkipped);
        for (qint64 at = 0; at < rom.size(); at += piece)
            finder.scan(reinterpret_cast<const std::uint8_t*>(rom.constData()) + at,
                        std::size_t(std::min<qint64>(piece, rom.size() - at)));
        EXPECT_EQ(offsetsOf(finder.found()), whole);
    }
}

// Words that are colour words nine times in ten, some of them repeating, so that runs of every length start
// and end everywhere: the finds must be those of reading the words one by one.
TEST(PaletteFinder, FindsWhatReadingWordByWordFinds) {
    const QByteArray noise = patternBytes(256 * 1024, 11);
    QByteArray rom(noise.size(), '\0');
    for (qsizetype i = 0; i + 1 < rom.size(); i += 2) {
        const auto n = quint8(noise[i]);
        const int word = n < 26 ? 0xF000 | n : (n % 8) << 9 | (quint8(noise[i + 1]) % 8) << 5 | (n % 5) << 1;
        rom[i] = char(word >> 8);
        rom[i + 1] = char(word & 0xFF);
    }
    std::vector<std::int64_t> expected;
    qint64 runStart = 0;
    for (qint64 at = 0; at + 1 < rom.size(); at += 2) {
        if (!isColourWord(quint16(quint8(rom[at]) << 8 | quint8(rom[at + 1])))) {
            runStart = at + 2;
            continue;
        }
        if ((at + 2 - runStart) % 32 != 0)
            continue;
        const qint64 palette = at + 2 - 32;
        QSet<QByteArray> distinct;
        for (int w = 0; w < paletteSize; ++w)
            distinct.insert(rom.mid(palette + w * 2, 2));
        if (distinct.size() >= 6 && (palette + 32 <= 0x8000 || palette >= 0x9000))
            expected.push_back(palette);
    }
    ASSERT_GT(expected.size(), 100u);
    for (const int piece : {32, 4096, 65534, int(rom.size())}) {
        SCOPED_TRACE(piece);
        PaletteFinder finder(6, 0x8000, 0x9000);
        for (qint64 at = 0; at < rom.size(); at += piece)
            finder.scan(reinterpret_cast<const std::uint8_t*>(rom.constData()) + at,
                        std::size_t(std::min<qint64>(piece, rom.size() - at)));
        EXPECT_EQ(offsetsOf(finder.found()), expected);
    }
}

TEST(PaletteFinder, ALastOddByteEndsTheRom) {
    QByteArray rom(0x40, '\xFF');
    rom.replace(0x20, 30, paletteWords(1).left(30));
    rom.truncate(0x20 + 31); // fifteen words and half of the sixteenth
    EXPECT_EQ(offsetsOf(find(rom)), std::vector<std::int64_t>{});
}

} // namespace
