#include "core/PaletteFinder.h"
#include "core/MdColour.h"
#include <cstring>

namespace vortigan {

namespace {

// Four big-endian words as eight bytes: the bits that must be clear in each, high byte 1111 0001, low byte
// 0001 0001. Built from bytes, so the mask lines up with the words whatever the machine's byte order.
std::uint64_t strayBitsMask() {
    constexpr std::uint8_t bytes[8] = {0xF1, 0x11, 0xF1, 0x11, 0xF1, 0x11, 0xF1, 0x11};
    std::uint64_t mask = 0;
    std::memcpy(&mask, bytes, sizeof mask);
    return mask;
}

// Whether any of the four 16-bit lanes of value is zero (the classic has-zero test on 16-bit lanes: exact
// about whether there is one, though not about which).
constexpr bool hasZeroLane(std::uint64_t value) {
    return ((value - 0x0001000100010001ULL) & ~value & 0x8000800080008000ULL) != 0;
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
    static const std::uint64_t mask = strayBitsMask();
    const std::uint8_t* at = bytes;
    const std::uint8_t* const end = bytes + (size & ~std::size_t(1));
    const std::int64_t base = position_;
    auto offsetOf = [&](const std::uint8_t* p) { return base + std::int64_t(p - bytes); };
    for (; end - at >= 8; at += 8) {
        std::uint64_t eight = 0;
        std::memcpy(&eight, at, sizeof eight);
        const std::uint64_t stray = eight & mask;
        if (stray == 0 && gatheredWords_ <= paletteSize - 4) {
            if (gatheredWords_ == 0)
                gatheredAt_ = offsetOf(at);
            std::memcpy(gathered_.data() + gatheredWords_ * 2, at, 8);
            gatheredWords_ += 4;
            if (gatheredWords_ == paletteSize)
                completePalette();
        } else if (!hasZeroLane(stray)) {
            gatheredWords_ = 0; // four words with stray bits: any run ends here
        } else {
            for (int i = 0; i < 8; i += 2)
                addWord(at + i, offsetOf(at + i));
        }
    }
    for (; at < end; at += 2)
        addWord(at, offsetOf(at));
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
