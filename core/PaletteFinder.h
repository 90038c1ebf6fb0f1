#pragma once
#include "core/Palette.h"
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vortigan {

// One palette as the game stores it: 16 big-endian colour words 0000 BBB0 GGG0 RRR0 at offset in the ROM.
struct FoundPalette {
    std::int64_t offset = 0;
    std::array<std::uint16_t, paletteSize> words{};

    // The 16 colours the words stand for.
    Palette palette() const;
};

// Finds the places in a ROM that hold palettes: word-aligned runs of at least 16 colour words (no bit set
// outside 0000 BBB0 GGG0 RRR0), taken as consecutive palettes of 16 from each run's start (what is left of a
// run after its last whole palette is dropped). A palette of fewer than minColours distinct colours (zero
// fill, a fill of one value) is skipped, and so is one that reaches into the skipped range (the car blocks,
// whose pixel bytes often look like colour words).
//
// Random bytes form a colour word one time in 128, so 16 in a row happen about once in 2^112: a find is
// almost never chance. The ROM is scanned in one pass without allocating per word: 32 bytes at a time are
// tested for colour words (with SSE2 where the processor has it), stretches without one are passed over in
// a tight loop, and only stretches where a run may complete a palette are read word by word.
class PaletteFinder {
  public:
    static constexpr int defaultMinColours = 4;

    // Palettes overlapping the bytes [skipBegin, skipEnd) are not reported.
    PaletteFinder(int minColours, std::int64_t skipBegin, std::int64_t skipEnd);

    // Scans the next bytes of the ROM, those that follow the bytes scanned before. Every piece but the last
    // holds an even number of bytes, so that words stay aligned.
    void scan(const std::uint8_t* bytes, std::size_t size);

    // What was found so far, by offset.
    const std::vector<FoundPalette>& found() const { return found_; }

  private:
    void addWord(const std::uint8_t* word, std::int64_t offset);
    void completePalette();

    int minColours_;
    std::int64_t skipBegin_;
    std::int64_t skipEnd_;
    std::int64_t position_ = 0; // the ROM offset of the next byte to scan
    // The palette being gathered: its first word's offset and its words so far, as the ROM holds them.
    std::int64_t gatheredAt_ = 0;
    int gatheredWords_ = 0;
    std::array<std::uint8_t, paletteSize * 2> gathered_{};
    std::vector<FoundPalette> found_;
};

} // namespace vortigan
