// Any bytes scanned for palettes: the same finds whatever pieces the bytes come in (the first byte chooses
// the pieces' size), each at an even offset inside the bytes, holding the words that lie there.
#include "FuzzScratch.h"
#include "core/model/MdColour.h"
#include "core/model/PaletteFinder.h"
#include <cstdint>
#include <vector>

using namespace vortigan;

namespace {

std::vector<FoundPalette> scanned(const std::uint8_t* data, std::size_t size, std::size_t piece) {
    PaletteFinder finder(2, 64, 96); // a skipped range, so that runs are cut at it too
    for (std::size_t at = 0; at < size; at += piece)
        finder.scan(data + at, std::min(piece, size - at));
    finder.finish();
    return finder.found();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    const std::size_t piece = 2 * (std::size_t(data[0]) + 1);
    ++data;
    --size;
    const std::vector<FoundPalette> whole = scanned(data, size, size == 0 ? 1 : size);
    const std::vector<FoundPalette> pieces = scanned(data, size, piece);
    fuzzCheck(whole.size() == pieces.size(), "pieces find another number of palettes");
    for (std::size_t i = 0; i < whole.size() && i < pieces.size(); ++i)
        fuzzCheck(whole[i].offset == pieces[i].offset, "pieces find a palette elsewhere");
    for (const FoundPalette& palette : whole) {
        fuzzCheck(palette.offset >= 0 && palette.offset % 2 == 0 &&
                      std::size_t(palette.offset) + 2 * paletteSize <= size,
                  "a palette outside the bytes or at an odd offset");
        fuzzCheck(palette.offset + 2 * paletteSize <= 64 || palette.offset >= 96,
                  "a palette in the skipped range");
        for (int w = 0; w < paletteSize; ++w) {
            const auto word =
                std::uint16_t(data[palette.offset + 2 * w] << 8 | data[palette.offset + 2 * w + 1]);
            fuzzCheck(palette.words[w] == word && isColourWord(word), "a palette's words are not the bytes");
        }
    }
    return 0;
}
