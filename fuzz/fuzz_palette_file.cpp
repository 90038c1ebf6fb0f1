// Any bytes read as each kind of palette file: no crash, and a palette that reads writes back to a file that
// reads as the same colours.
#include "FuzzScratch.h"
#include "core/model/MdColour.h"
#include "core/formats/PaletteFileFormats.h"
#include <cstdint>

using namespace vortigan;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // The same bytes are tried as each format in turn, so a refusal by one moves on to the next
    // instead of ending the run.
    for (PaletteFileFormat format :
         {PaletteFileFormat::GimpPalette, PaletteFileFormat::JascPalette, PaletteFileFormat::RiffPalette,
          PaletteFileFormat::AdobeColourTable, PaletteFileFormat::ConsoleWords}) {
        QString error;
        const std::optional<std::vector<QRgb>> colours = readPaletteFile(format, bytes, &error);
        if (!colours) {
            fuzzCheck(!error.isEmpty(), "a refusal without a reason");
            continue;
        }
        // Must come before the copy below, which indexes the fixed-size array by the number of
        // colours read.
        fuzzCheck(colours->size() <= std::size_t(paletteFileColourCount), "more than 16 colours");
        // Entries past the colours read stay zero: with 3 colours read, only full[0] to full[2]
        // are set.
        PaletteFileColours full{};
        for (std::size_t i = 0; i < colours->size(); ++i)
            full[i] = snapToMd((*colours)[i]);
        const std::optional<std::vector<QRgb>> again =
            readPaletteFile(format, writePaletteFile(format, full, QStringLiteral("fuzz")));
        fuzzCheck(again.has_value(), "a written palette does not read back");
        // The whole array was written, so more colours may come back than were first read; only
        // positions present in both are compared. The reread colour is snapped too, so equality is
        // judged between snapped colours.
        for (std::size_t i = 0; i < again->size() && i < colours->size(); ++i)
            fuzzCheck(snapToMd((*again)[i]) == full[i], "a written palette reads back as other colours");
    }
    return 0;
}
