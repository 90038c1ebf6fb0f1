#pragma once
#include "core/model/Palette.h"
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

// Where palettes lie in a run of count colour words (words in the order the ROM holds them, each read
// big-endian): the index of each palette's first word, in order. A run often holds more than whole palettes:
// zero fill or padding around them (0x0000 is a colour word), or code words before them that happen to have
// a colour word's bits. So the palettes are placed on the run's words to cover as many of its non-zero
// words as can be, with as few palettes as can be; between placements equal in both, those whose palettes
// start with a 0x0000 followed
// by a colour (colour 0 is usually black or the backdrop) are taken first, then those that start with
// 0x0000, then the one furthest on (stray words come before a table more often than inside it). Zero fill of
// 16 words or more separates the palettes on either side of it, so that each is placed on its own.
std::vector<std::size_t> palettesInRun(const std::uint16_t* words, std::size_t count);

// Finds the places in a ROM that hold palettes: word-aligned runs of at least 16 colour words (no bit set
// outside 0000 BBB0 GGG0 RRR0), with the palettes placed in each run as palettesInRun places them. A palette
// of fewer than minColours distinct colours (zero fill, a fill of one value) is skipped, and so is one that
// reaches into the skipped range (the car blocks, whose pixel bytes often look like colour words): a run is
// cut where that range begins and ends.
//
// Random bytes form a colour word one time in 128, so 16 in a row happen about once in 2^112: a find is
// almost never chance. The ROM is scanned in one pass: 32 bytes at a time are tested for colour words (with
// SSE2 where the processor has it, 64 at a time with AVX2), stretches that cannot be part of a run of 16 are
// passed over in a tight loop, and only runs of colour words are kept until they end (of zero fill, no more
// than a palette may take).
class PaletteFinder {
  public:
    static constexpr int defaultMinColours = 4;

    // Palettes overlapping the bytes [skipBegin, skipEnd) are not reported.
    PaletteFinder(int minColours, std::int64_t skipBegin, std::int64_t skipEnd);

    // Scans the next bytes of the ROM, those that follow the bytes scanned before. Every piece but the last
    // holds an even number of bytes, so that words stay aligned.
    void scan(const std::uint8_t* bytes, std::size_t size);
    // The ROM ends: the run of colour words it ends with is taken too.
    void finish();

    // What was found so far, by offset.
    const std::vector<FoundPalette>& found() const { return found_; }

  private:
    void addWord(const std::uint8_t* word, std::int64_t offset);
    void appendToRun(const std::uint8_t* words, int count, std::int64_t offset);
    void endRun();
    void takeRun(const std::uint16_t* words, std::size_t count, std::int64_t offset);
    void takePalettes(const std::uint16_t* words, std::size_t count, std::int64_t offset);

    int minColours_;
    std::int64_t skipBegin_;
    std::int64_t skipEnd_;
    std::int64_t position_ = 0; // the ROM offset of the next byte to scan
    // The run of colour words being gathered: its first word's offset and its words so far.
    std::int64_t runAt_ = 0;
    std::vector<std::uint16_t> run_;
    std::size_t zerosAtEnd_ = 0; // how many of the run's last words are 0x0000
    std::vector<FoundPalette> found_;
};

} // namespace vortigan
