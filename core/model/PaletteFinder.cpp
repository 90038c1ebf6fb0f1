#include "core/model/PaletteFinder.h"
#include "core/model/MdColour.h"
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <limits>
#include <tuple>
#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif
#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__) && !defined(_WIN32)
#include <immintrin.h>
#endif

namespace vortigan {

namespace {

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

// With AVX2, 64 bytes at a time: from at on, in steps of 64, the first step whose 32-byte halves may end in a
// colour word, or where fewer than 64 bytes are left; the 32-byte test goes on from there. Not on Windows,
// whose 16-byte stack alignment the compiler's spills of 32-byte registers do not respect.
#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__) && !defined(_WIN32)
__attribute__((target("avx2"))) const std::uint8_t* passOverWithAvx2(const std::uint8_t* at,
                                                                     const std::uint8_t* end) {
    const __m256i mask = _mm256_set1_epi16(0x11F1); // as colourWordsOf's
    const __m256i zero = _mm256_setzero_si256();
    const __m256i lastWords = _mm256_set_epi16(-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    while (end - at >= 64) {
        const __m256i first =
            _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)), mask);
        const __m256i second =
            _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 32)), mask);
        const __m256i colourWords =
            _mm256_or_si256(_mm256_cmpeq_epi16(first, zero), _mm256_cmpeq_epi16(second, zero));
        if (!_mm256_testz_si256(colourWords, lastWords))
            break;
        at += 64;
    }
    return at;
}

const std::uint8_t* passOverWithoutLastColourWords(const std::uint8_t* at, const std::uint8_t* end) {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2 ? passOverWithAvx2(at, end) : at;
}
#else
const std::uint8_t* passOverWithoutLastColourWords(const std::uint8_t* at, const std::uint8_t*) {
    return at;
}
#endif

// How many of the lowest bits of bits are set in a row.
int lowOnes(unsigned bits) {
#if defined(__GNUC__) || defined(__clang__)
    return __builtin_ctz(~bits); // ~bits is never 0: the top bits of a 16-bit mask are clear
#else
    int count = 0;
    for (; bits & 1; bits >>= 1)
        ++count;
    return count;
#endif
}

// How many of the highest of 16 bits are set in a row.
int highOnes16(unsigned bits) {
#if defined(__GNUC__) || defined(__clang__)
    return __builtin_clz(~(bits << 16)); // the 16 bits moved to the top; ~ is never 0 as a bit is clear
#else
    int count = 0;
    for (unsigned bit = 0x8000; bits & bit; bit >>= 1)
        ++count;
    return count;
#endif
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

std::vector<std::size_t> palettesInRun(const std::uint16_t* words, std::size_t count) {
    std::vector<std::size_t> starts;
    // Zero fill this long cannot lie inside one palette with enough colours to be one: it separates clusters
    // of non-zero words, and each cluster is placed on its own, with up to 15 of the zeros on either side.
    constexpr std::size_t separatingZeros = paletteSize;
    constexpr std::size_t borrowable = paletteSize - 1;
    std::size_t at = 0;
    std::size_t leftLimit = 0; // the first word the next cluster may take as its leading zeros
    while (at < count) {
        while (at < count && words[at] == 0)
            ++at;
        if (at == count)
            break;
        const std::size_t first = at;
        std::size_t last = at;
        for (std::size_t zeros = 0; at < count && zeros < separatingZeros; ++at) {
            if (words[at] == 0) {
                ++zeros;
            } else {
                zeros = 0;
                last = at;
            }
        }
        // The zeros after the cluster: up to 15 for it, at least one left to the next (its colour 0).
        std::size_t zerosAfter = 0;
        while (last + 1 + zerosAfter < count && words[last + 1 + zerosAfter] == 0)
            ++zerosAfter;
        const bool more = last + 1 + zerosAfter < count;
        const std::size_t takenAfter = std::min(borrowable, more ? zerosAfter - 1 : zerosAfter);
        const std::size_t begin = std::max(leftLimit, first - std::min(first, borrowable));
        const std::size_t end = last + 1 + takenAfter;
        leftLimit = end;
        at = last + 1 + zerosAfter;

        const std::size_t length = end - begin;
        if (length < std::size_t(paletteSize))
            continue;
        // Non-zero words before each position of the segment, so that a placement's cover costs two reads.
        std::vector<std::size_t> nonZeroBefore(length + 1, 0);
        for (std::size_t i = 0; i < length; ++i)
            nonZeroBefore[i + 1] = nonZeroBefore[i] + (words[begin + i] != 0 ? 1 : 0);
        struct Score {
            std::size_t covered = 0, fewerPalettes = 0, blackThenColour = 0, black = 0, phase = 0;
            bool operator<(const Score& o) const {
                return std::tie(covered, fewerPalettes, blackThenColour, black, phase) <
                       std::tie(o.covered, o.fewerPalettes, o.blackThenColour, o.black, o.phase);
            }
        };
        Score best;
        bool any = false;
        const std::size_t lastPhase = std::min<std::size_t>(paletteSize - 1, length - paletteSize);
        for (std::size_t phase = 0; phase <= lastPhase; ++phase) {
            const std::size_t palettes = (length - phase) / paletteSize;
            Score score;
            score.phase = phase;
            score.fewerPalettes = std::numeric_limits<std::size_t>::max() - palettes;
            score.covered = nonZeroBefore[phase + palettes * paletteSize] - nonZeroBefore[phase];
            for (std::size_t p = 0; p < palettes; ++p) {
                const std::uint16_t* palette = words + begin + phase + p * paletteSize;
                score.black += palette[0] == 0 ? 1 : 0;
                score.blackThenColour += palette[0] == 0 && palette[1] != 0 ? 1 : 0;
            }
            if (!any || best < score)
                best = score;
            any = true;
        }
        for (std::size_t start = begin + best.phase; start + paletteSize <= end; start += paletteSize)
            starts.push_back(start);
    }
    return starts;
}

PaletteFinder::PaletteFinder(int minColours, std::int64_t skipBegin, std::int64_t skipEnd)
    : minColours_(minColours), skipBegin_(skipBegin), skipEnd_(skipEnd) {}

void PaletteFinder::scan(const std::uint8_t* bytes, std::size_t size) {
    const std::uint8_t* at = bytes;
    const std::uint8_t* const end = bytes + (size & ~std::size_t(1));
    const std::int64_t base = position_;
    auto offsetOf = [&](const std::uint8_t* p) { return base + std::int64_t(p - bytes); };
    constexpr int block = paletteSize * 2; // 32 bytes, 16 words
    while (end - at >= block) {
        // A run of 16 colour words or more holds the last word of some 32 bytes (it cannot lie within the 14
        // words between a stretch's first and last). So where no run is being gathered, stretches whose last
        // word is no colour word are passed over in a tight loop: in code and graphics, where colour words
        // are scattered, that is all but one stretch in 128.
        if (run_.empty()) {
            at = passOverWithoutLastColourWords(at, end);
            while (end - at >= block && (colourWordsOf(at) & 0x8000) == 0)
                at += block;
            if (end - at < block)
                break;
        }
        const unsigned colourWords = colourWordsOf(at);
        if (colourWords == 0xFFFF) {
            appendToRun(at, paletteSize, offsetOf(at));
        } else {
            // A word with stray bits ends the run here; no run that starts and ends inside these 16 words
            // reaches 16, and only the colour words at their end go on, as a new run.
            const int first = lowOnes(colourWords), next = highOnes16(colourWords);
            appendToRun(at, first, offsetOf(at));
            endRun();
            appendToRun(at + block - next * 2, next, offsetOf(at + block - next * 2));
        }
        at += block;
    }
    for (; at < end; at += 2)
        addWord(at, offsetOf(at));
    position_ += std::int64_t(size);
    if (size % 2 != 0)
        endRun(); // a last odd byte ends the ROM; nothing follows it
}

void PaletteFinder::finish() {
    endRun();
}

void PaletteFinder::addWord(const std::uint8_t* word, std::int64_t offset) {
    if (isColourWord(bigEndianWord(word)))
        appendToRun(word, 1, offset);
    else
        endRun();
}

void PaletteFinder::appendToRun(const std::uint8_t* words, int count, std::int64_t offset) {
    if (count == 0)
        return;
    if (run_.empty()) {
        runAt_ = offset;
        zerosAtEnd_ = 0;
    }
    for (int i = 0; i < count; ++i) {
        const std::uint16_t word = bigEndianWord(words + i * 2);
        run_.push_back(word);
        zerosAtEnd_ = word == 0 ? zerosAtEnd_ + 1 : 0;
    }
    // Zero fill of 31 words or more parts the palettes on either side (each takes at most 15 of its zeros):
    // what comes before is placed now, and only the last 15 zeros are kept, so that zero fill of any length
    // costs no memory.
    constexpr std::size_t parting = 2 * (paletteSize - 1) + 1;
    constexpr std::size_t kept = paletteSize - 1;
    if (zerosAtEnd_ >= parting) {
        if (run_.size() > zerosAtEnd_)
            takeRun(run_.data(), run_.size() - zerosAtEnd_ + kept, runAt_);
        const std::size_t dropped = run_.size() - kept;
        run_.erase(run_.begin(), run_.begin() + std::ptrdiff_t(dropped));
        runAt_ += std::int64_t(dropped) * 2;
        zerosAtEnd_ = kept;
    }
}

// A run of colour words has ended: its palettes are taken.
void PaletteFinder::endRun() {
    if (run_.size() >= std::size_t(paletteSize))
        takeRun(run_.data(), run_.size(), runAt_);
    run_.clear();
}

// The palettes in the parts of a run (or of its part before long zero fill) outside the skipped range.
void PaletteFinder::takeRun(const std::uint16_t* words, std::size_t count, std::int64_t offset) {
    const std::int64_t runEnd = offset + std::int64_t(count) * 2;
    if (skipBegin_ >= skipEnd_ || runEnd <= skipBegin_ || offset >= skipEnd_) {
        takePalettes(words, count, offset);
        return;
    }
    if (offset < skipBegin_) // the words wholly before the range
        takePalettes(words, std::size_t((skipBegin_ - offset) / 2), offset);
    if (runEnd > skipEnd_) { // the words wholly after it
        const std::size_t first = std::size_t((std::max(skipEnd_, offset) - offset + 1) / 2);
        takePalettes(words + first, count - first, offset + std::int64_t(first) * 2);
    }
}

// Reports the palettes of a run (or of its part outside the skipped range) that have enough distinct colours.
void PaletteFinder::takePalettes(const std::uint16_t* words, std::size_t count, std::int64_t offset) {
    for (const std::size_t start : palettesInRun(words, count)) {
        FoundPalette palette;
        palette.offset = offset + std::int64_t(start) * 2;
        // The 512 colours a word can hold, one bit each: 9 colour bits BBBGGGRRR.
        std::uint64_t seen[8] = {};
        int distinct = 0;
        for (int i = 0; i < paletteSize; ++i) {
            const std::uint16_t word = words[start + std::size_t(i)];
            palette.words[i] = word;
            const int colour = (word >> 1 & 7) | (word >> 5 & 7) << 3 | (word >> 9 & 7) << 6;
            const std::uint64_t bit = std::uint64_t(1) << (colour & 63);
            distinct += (seen[colour >> 6] & bit) ? 0 : 1;
            seen[colour >> 6] |= bit;
        }
        if (distinct >= minColours_)
            found_.push_back(palette);
    }
}

} // namespace vortigan
