// Finding palettes in a ROM: planted ones found at their exact offsets among random bytes and zero fill, and
// at their true start wherever zero fill, padding or code words that look like colours lie around them;
// nothing found in random bytes; the car blocks and fills skipped; the same finds whatever pieces the ROM is
// scanned in.
#include "core/model/MdColour.h"
#include "core/model/PaletteFinder.h"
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
    finder.finish();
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
    // A zero-filled area from 0x40000: zeros are colour words, so the palettes in it lie in one long run.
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

QByteArray zeroWords(int count) {
    return QByteArray(count * 2, '\0');
}

QByteArray word(quint16 value) {
    return QByteArray(1, char(value >> 8)) + char(value & 0xFF);
}

// A palette whose colour 0 is 0x0000 (the usual backdrop) and whose other words are not.
QByteArray blackFirst(int seed) {
    return zeroWords(1) + paletteWords(seed % 8 == 0 ? seed + 1 : seed).mid(2);
}

// A palette with no 0x0000 word.
QByteArray noBlack(int seed) {
    return paletteWords(seed % 8 == 0 ? seed + 1 : seed);
}

// A palette of 0x0000, ten colours and five unused entries left 0x0000.
QByteArray unusedAtEnd(int seed) {
    return blackFirst(seed).left(22) + zeroWords(5);
}

TEST(PaletteFinder, FindsPalettesAtTheirTrueStartWhateverLiesAroundThem) {
    struct Piece {
        QByteArray words;
        bool palette; // a palette that must be found where the piece starts
    };
    struct Case {
        const char* name;
        std::vector<Piece> pieces;
    };
    const QByteArray code = word(0x0C40); // a 68000 instruction word with a colour word's bits
    const Case cases[] = {
        {"a palette alone", {{noBlack(1), true}}},
        {"a black-first palette alone", {{blackFirst(1), true}}},
        {"zero fill of 1 word, black first", {{zeroWords(1), false}, {blackFirst(2), true}}},
        {"zero fill of 5 words, black first", {{zeroWords(5), false}, {blackFirst(3), true}}},
        {"zero fill of 15 words, black first", {{zeroWords(15), false}, {blackFirst(4), true}}},
        {"zero fill of 16 words, black first", {{zeroWords(16), false}, {blackFirst(5), true}}},
        {"zero fill of 31 words, black first", {{zeroWords(31), false}, {blackFirst(6), true}}},
        {"zero fill of 300 words, black first", {{zeroWords(300), false}, {blackFirst(7), true}}},
        {"zero fill of 1 word, no black", {{zeroWords(1), false}, {noBlack(2), true}}},
        {"zero fill of 7 words, no black", {{zeroWords(7), false}, {noBlack(3), true}}},
        {"zero fill of 33 words, no black", {{zeroWords(33), false}, {noBlack(4), true}}},
        {"a code word before, black first", {{code, false}, {blackFirst(5), true}}},
        {"a code word before, no black", {{code, false}, {noBlack(6), true}}},
        {"a code word and zeros before", {{code + zeroWords(2), false}, {blackFirst(7), true}}},
        {"three code words before", {{word(0x0E00) + code + word(0x0A0E), false}, {noBlack(9), true}}},
        {"two palettes back to back, black first",
         {{zeroWords(3), false}, {blackFirst(1), true}, {blackFirst(2), true}}},
        {"three palettes back to back, no black",
         {{zeroWords(9), false}, {noBlack(3), true}, {noBlack(4), true}, {noBlack(5), true}}},
        {"a palette before zero padding", {{noBlack(2), true}, {zeroWords(20), false}}},
        {"unused entries before zero padding",
         {{zeroWords(4), false}, {unusedAtEnd(3), true}, {zeroWords(40), false}}},
        {"palettes apart in zero fill",
         {{zeroWords(2), false},
          {blackFirst(4), true},
          {zeroWords(40), false},
          {unusedAtEnd(5), true},
          {zeroWords(17), false},
          {noBlack(6), true},
          {zeroWords(3), false}}},
        {"only zero fill", {{zeroWords(100), false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The layout between words that no colour has, at each alignment within the 32 bytes scanned at once.
        for (const qint64 start : {0x100, 0x102, 0x11E}) {
            QByteArray rom(0x1000, '\xFF');
            std::vector<std::int64_t> expected;
            qint64 at = start;
            for (const Piece& piece : c.pieces) {
                if (piece.palette)
                    expected.push_back(at);
                rom.replace(at, piece.words.size(), piece.words);
                at += piece.words.size();
            }
            EXPECT_EQ(offsetsOf(find(rom)), expected) << "from 0x" << std::hex << start;
        }
    }
}

// The layout that misled users: zero fill, then a palette whose colour 0 is 0x0000, in a ROM of random bytes.
TEST(PaletteFinder, FindsABlackFirstPaletteAfterZeroFillInRandomBytes) {
    QByteArray rom = patternBytes(4 * 1024 * 1024, 13);
    rom.replace(0x12000, 10, QByteArray(10, '\0'));
    rom.replace(0x1200A, 32, blackFirst(3));
    rom.replace(0x1202A, 2, fence);
    const std::vector<FoundPalette> found = find(rom);
    ASSERT_EQ(offsetsOf(found), std::vector<std::int64_t>{0x1200A});
    EXPECT_EQ(found[0].words[0], 0);
    EXPECT_EQ(found[0].words[15], quint16(quint8(blackFirst(3)[30]) << 8 | quint8(blackFirst(3)[31])));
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
        finder.finish();
        EXPECT_EQ(offsetsOf(finder.found()), whole);
    }
}

// Words that are colour words nine times in ten, some of them repeating, so that runs of every length start
// and end everywhere: the scan, which takes 32 bytes at once where it can, must find what gathering the runs
// one word at a time (cut at the skipped range) and placing palettes in each finds.
TEST(PaletteFinder, FindsWhatGatheringRunsWordByWordFinds) {
    const QByteArray noise = patternBytes(256 * 1024, 11);
    QByteArray rom(noise.size(), '\0');
    for (qsizetype i = 0; i + 1 < rom.size(); i += 2) {
        const auto n = quint8(noise[i]);
        const int word = n < 26   ? 0xF000 | n
                         : n < 40 ? 0
                                  : (n % 8) << 9 | (quint8(noise[i + 1]) % 8) << 5 | (n % 5) << 1;
        rom[i] = char(word >> 8);
        rom[i + 1] = char(word & 0xFF);
    }
    constexpr qint64 skipBegin = 0x8000, skipEnd = 0x9000;
    std::vector<std::int64_t> expected;
    std::vector<std::uint16_t> run;
    qint64 runStart = 0;
    const auto endRun = [&] {
        for (const std::size_t start : palettesInRun(run.data(), run.size())) {
            const qint64 palette = runStart + qint64(start) * 2;
            QSet<QByteArray> distinct;
            for (int w = 0; w < paletteSize; ++w)
                distinct.insert(rom.mid(palette + w * 2, 2));
            if (distinct.size() >= 6)
                expected.push_back(palette);
        }
        run.clear();
    };
    for (qint64 at = 0; at + 1 < rom.size(); at += 2) {
        const auto value = quint16(quint8(rom[at]) << 8 | quint8(rom[at + 1]));
        if (!isColourWord(value) || (at >= skipBegin && at < skipEnd)) {
            endRun();
            continue;
        }
        if (run.empty())
            runStart = at;
        run.push_back(value);
    }
    endRun();
    ASSERT_GT(expected.size(), 100u);
    for (const int piece : {32, 4096, 65534, int(rom.size())}) {
        SCOPED_TRACE(piece);
        PaletteFinder finder(6, skipBegin, skipEnd);
        for (qint64 at = 0; at < rom.size(); at += piece)
            finder.scan(reinterpret_cast<const std::uint8_t*>(rom.constData()) + at,
                        std::size_t(std::min<qint64>(piece, rom.size() - at)));
        finder.finish();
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
