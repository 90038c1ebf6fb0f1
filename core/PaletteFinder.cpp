#include "core/PaletteFinder.h"
#include "core/MdColour.h"
#include <QtEndian>
#include <cstring>
#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace vortigan {

namespace {

// Eight bytes as a number whose 16-bit lanes hold the words in ROM order, lane 0 the first (each word's bytes
// swapped, which the masks below are built for), on any machine.
std::uint64_t eightBytes(const std::uint8_t* p) {
    return qFromLittleEndian<quint64>(p);
}

// The bits that must be clear in each big-endian word for it to be a colour word: high byte 1111 0001, low
// byte 0001 0001, four words in a row.
const std::uint64_t strayBitsMask = [] {
    constexpr std::uint8_t bytes[8] = {0xF1, 0x11, 0xF1, 0x11, 0xF1, 0x11, 0xF1, 0x11};
    return eightBytes(bytes);
}();

std::uint64_t strayBitsOf(const std::uint8_t* p) {
    return eightBytes(p) & strayBitsMask;
}

// Whether any of the four 16-bit lanes of value is zero (the classic has-zero test on 16-bit lanes: exact
// about whether there is one, though not about which). Without a branch, so that tests of several values
// can be combined.
constexpr bool hasZeroLane(std::uint64_t value) {
    return ((value - 0x0001000100010001ULL) & ~value & 0x8000800080008000ULL) != 0;
}

// Bit i set when word i of the 32 bytes at p is a colour word. With SSE2 (every x86-64 processor) in a few
// instructions: the bytes masked, each 16-bit lane compared with zero, the results packed to a bit each.
#if defined(__SSE2__) || defined(_M_X64)
unsigned colourWordsOf(const std::uint8_t* p) {
    const __m128i mask = _mm_set1_epi16(0x11F1); // F1 11 in memory: the lanes hold the words' bytes swapped
    const __m128i zero = _mm_setzero_si128();
    const __m128i first = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), mask);
    const __m128i second = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)), mask);
    return unsigned(
        _mm_movemask_epi8(_mm_packs_epi16(_mm_cmpeq_epi16(first, zero), _mm_cmpeq_epi16(second, zero))));
}
#else
// Bit i set when lane i of value is zero: exact, for four lanes. A lane's top bit is set by adding 7FFF to
// its low 15 bits or by its own top bit exactly when it is not zero; the multiplication then gathers the
// four top bits into bits 48..51 (the cross products fall elsewhere and never carry).
constexpr unsigned zeroLanes(std::uint64_t value) {
    constexpr std::uint64_t low = 0x7FFF7FFF7FFF7FFFULL;
    const std::uint64_t zero = ~(((value & low) + low) | value) & ~low;
    return unsigned(((zero >> 15) * 0x0001000200040008ULL) >> 48) & 0xF;
}

unsigned colourWordsOf(const std::uint8_t* p) {
    return zeroLanes(strayBitsOf(p)) | zeroLanes(strayBitsOf(p + 8)) << 4 |
           zeroLanes(strayBitsOf(p + 16)) << 8 | zeroLanes(strayBitsOf(p + 24)) << 12;
}
#endif

// How many of the lowest bits of bits are set in a row.
int lowOnes(unsigned bits) {
    int count = 0;
    for (; bits & 1; bits >>= 1)
        ++count;
    return count;
}

// How many of the highest of 16 bits are set in a row.
int highOnes16(unsigned bits) {
    int count = 0;
    for (unsigned bit = 0x8000; bits & bit; bit >>= 1)
        ++count;
    return count;
}

std::uint16_t bigEndianWord(const std::uint8_t* bytes) {
    return static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]);
}

} // namespace

Palette FoundPalette::palette() const {
    Palette palette;
    for (int i = 0; i < paletteSize; ++i)
        palette.setColour(i, toRgb(fromColourWord(words[i])));
    return palette;
}

PaletteFinder::PaletteFinder(int minColours, std::int64_t skipBegin, std::int64_t skipEnd)
    : minColours_(minColours), skipBegin_(skipBegin), skipEnd_(skipEnd) {}

void PaletteFinder::scan(const std::uint8_t* bytes, std::size_t size) {
    const std::uint8_t* at = bytes;
    const std::uint8_t* const end = bytes + (size & ~std::size_t(1));
    const std::int64_t base = position_;
    auto offsetOf = [&](const std::uint8_t* p) { return base + std::int64_t(p - bytes); };
    auto wordByWord = [&](const std::uint8_t* p, int length) {
        for (int i = 0; i < length; i += 2)
            addWord(p + i, offsetOf(p + i));
    };
    // Eight bytes: four colour words join the palette being gathered at once, four words with stray bits
    // end any run at once, and anything else goes word by word.
    auto scanEight = [&](const std::uint8_t* p) {
        const std::uint64_t stray = strayBitsOf(p);
        if (stray == 0 && gatheredWords_ <= paletteSize - 4) {
            if (gatheredWords_ == 0)
                gatheredAt_ = offsetOf(p);
            std::memcpy(gathered_.data() + gatheredWords_ * 2, p, 8);
            gatheredWords_ += 4;
            if (gatheredWords_ == paletteSize)
                completePalette();
        } else if (!hasZeroLane(stray)) {
            gatheredWords_ = 0;
        } else {
            wordByWord(p, 8);
        }
    };
    constexpr int block = paletteSize * 2; // 32 bytes, 16 words
    while (end - at >= block) {
        // Most of a ROM is code and graphics, where a colour word is rare: 32 bytes without one are passed
        // over in a tight loop that keeps nothing in memory, and end any run.
        const std::uint8_t* const skipFrom = at;
        unsigned colourWords = 0;
        while (end - at >= block && (colourWords = colourWordsOf(at)) == 0)
            at += block;
        if (at != skipFrom)
            gatheredWords_ = 0;
        if (end - at < block)
            break;
        if (colourWords == 0xFFFF) {
            for (int i = 0; i < block; i += 8)
                scanEight(at + i);
        } else if (gatheredWords_ + lowOnes(colourWords) >= paletteSize) {
            wordByWord(at, block); // the run gathered so far completes a palette here
        } else {
            // A word with stray bits ends the run gathered so far before it completes a palette, and no run
            // inside these 16 words reaches 16: only the colour words at their end go on, as a new run.
            const int run = highOnes16(colourWords);
            gatheredWords_ = run;
            if (run > 0) {
                gatheredAt_ = offsetOf(at + block - run * 2);
                std::memcpy(gathered_.data(), at + block - run * 2, std::size_t(run) * 2);
            }
        }
        at += block;
    }
    for (; end - at >= 8; at += 8)
        scanEight(at);
    wordByWord(at, int(end - at));
    position_ += std::int64_t(size);
    if (size % 2 != 0)
        gatheredWords_ = 0; // a last odd byte ends the ROM; nothing follows it
}

void PaletteFinder::addWord(const std::uint8_t* word, std::int64_t offset) {
    if (!isColourWord(bigEndianWord(word))) {
        gatheredWords_ = 0;
        return;
    }
    if (gatheredWords_ == 0)
        gatheredAt_ = offset;
    gathered_[gatheredWords_ * 2] = word[0];
    gathered_[gatheredWords_ * 2 + 1] = word[1];
    if (++gatheredWords_ == paletteSize)
        completePalette();
}

// A whole palette has been gathered: it is reported when it has enough distinct colours and lies clear of
// the skipped range. The next palette of the run starts with the next word.
void PaletteFinder::completePalette() {
    gatheredWords_ = 0;
    const std::int64_t end = gatheredAt_ + paletteSize * 2;
    if (gatheredAt_ < skipEnd_ && end > skipBegin_)
        return;
    FoundPalette palette;
    palette.offset = gatheredAt_;
    // The 512 colours a word can hold, one bit each: 9 colour bits BBBGGGRRR.
    std::uint64_t seen[8] = {};
    int distinct = 0;
    for (int i = 0; i < paletteSize; ++i) {
        const std::uint16_t word = bigEndianWord(gathered_.data() + i * 2);
        palette.words[i] = word;
        const int colour = (word >> 1 & 7) | (word >> 5 & 7) << 3 | (word >> 9 & 7) << 6;
        const std::uint64_t bit = std::uint64_t(1) << (colour & 63);
        distinct += (seen[colour >> 6] & bit) ? 0 : 1;
        seen[colour >> 6] |= bit;
    }
    if (distinct >= minColours_)
        found_.push_back(palette);
}

} // namespace vortigan
