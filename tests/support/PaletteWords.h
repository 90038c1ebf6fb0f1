#pragma once
#include "core/model/MdColour.h"
#include "core/model/Palette.h"
#include <QByteArray>

// Palettes as the ROM holds them, for the tests of finding, reading and writing them there.

// Sixteen distinct colour words on the console's grid (big-endian 0000 BBB0 GGG0 RRR0), different for each
// seed.
inline QByteArray paletteWords(int seed) {
    QByteArray bytes;
    for (int i = 0; i < vortigan::paletteSize; ++i) {
        const int word = ((i + seed) & 7) << 9 | ((i / 2 + seed) & 7) << 5 | ((i * 3) & 7) << 1;
        bytes += char(word >> 8);
        bytes += char(word & 0xFF);
    }
    return bytes;
}

// The palette 16 colour words stand for, each word read as the console reads it.
inline vortigan::Palette paletteOf(const QByteArray& words) {
    vortigan::Palette palette;
    for (int i = 0; i < vortigan::paletteSize; ++i)
        palette.setColour(i, vortigan::toRgb(vortigan::fromColourWord(
                                 quint16(quint8(words[i * 2]) << 8 | quint8(words[i * 2 + 1])))));
    return palette;
}
