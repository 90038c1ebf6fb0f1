#pragma once
// Palette files other programs read and write, turned into colours and back. Everything here works on bytes
// in memory: the caller opens and saves the files (whole or not at all) and snaps the colours it reads to
// the console's grid itself.
#include <QByteArray>
#include <QRgb>
#include <QString>
#include <array>
#include <optional>
#include <vector>

namespace vortigan {

// A palette is 16 colours; files with more give their first 16.
constexpr int paletteFileColourCount = 16;
using PaletteFileColours = std::array<QRgb, paletteFileColourCount>;

enum class PaletteFileFormat {
    GimpPalette,      // .gpl: text, "GIMP Palette" then "R G B name" lines
    JascPalette,      // .pal: text, "JASC-PAL", "0100", the count, then "R G B" lines; read as a RIFF
                      // palette when it is one
    RiffPalette,      // .pal too: the binary RIFF "PAL " form; written only when asked for by name
    AdobeColourTable, // .act: 256 RGB triples, then optionally a count and a transparent index
    ConsoleWords,     // .bin: big-endian 16-bit words 0000 BBB0 GGG0 RRR0, as in video memory
    Picture,          // anything else: a picture, read and written by Qt's image readers and writers
};

// The format a file name's extension stands for, ignoring case; any other extension, or none, is a picture.
PaletteFileFormat paletteFileFormatFor(const QString& fileName);

// The first 16 colours of a palette file in file order, each opaque (qRgb); a file with fewer gives only
// those. A file that is not what format says gives nothing, and *error (when given) says why in words meant
// for the user; on success *error is cleared. Picture is not read here and always gives nothing.
std::optional<std::vector<QRgb>> readPaletteFile(PaletteFileFormat format, const QByteArray& bytes,
                                                 QString* error = nullptr);

// A file of colour words (.bin) holds up to four lines of 16: an emulator's dump of the console's whole
// colour memory is 64 words, 128 bytes.
constexpr int colourMemoryLines = 4;

// How many lines of 16 colour words a file of byteCount bytes holds, the last one perhaps partly: 1 to 4
// for the sizes a file of colour words may have.
int consoleWordLineCount(qsizetype byteCount);

// The colours of line 1..4 of a file of colour words, in order (fewer than 16 when the file ends within the
// line). Every word of the file is checked, as readPaletteFile does; a line the file does not reach is
// refused, and *error says why.
std::optional<std::vector<QRgb>> readConsoleWordLine(const QByteArray& bytes, int line,
                                                     QString* error = nullptr);

// The whole file for colours in format; alpha is ignored. name is kept only by the GIMP palette (line ends
// and runs of white space in it become single spaces so the file stays readable). The console's words hold
// each component reduced to the nearest of its eight levels. Picture gives an empty array.
QByteArray writePaletteFile(PaletteFileFormat format, const PaletteFileColours& colours, const QString& name);

} // namespace vortigan
