#include "core/model/IndexedImage.h"
#include "core/model/MdColour.h"
#include <algorithm>
#include <array>
#include <cstring>

namespace vortigan {

namespace {

// Which part [from, to) of a sprite's 48 pixels, placed from start on, falls within 0..size. Worked out in
// 64 bits, so that a placement near the ends of int neither overflows nor wraps into the picture.
struct Span {
    int from, to;
    int length() const { return to - from; }
};

Span overlap(int start, int size) {
    const auto clamp = [](std::int64_t v) {
        return static_cast<int>(std::clamp<std::int64_t>(v, 0, spriteSide));
    };
    const int from = clamp(-std::int64_t(start));
    const int to = clamp(std::int64_t(size) - start);
    return {from, std::max(from, to)};
}

} // namespace

IndexedImage::IndexedImage(int width, int height)
    : width_(std::max(width, 0)), height_(std::max(height, 0)),
      indices_(std::size_t(width_) * std::size_t(height_), 0) {}

SpriteIndices IndexedImage::sprite(int left, int top) const {
    SpriteIndices sprite{};
    const Span xs = overlap(left, width_), ys = overlap(top, height_);
    if (xs.length() == 0)
        return sprite;
    for (int y = ys.from; y < ys.to; ++y)
        std::memcpy(sprite.data() + y * spriteSide + xs.from, row(top + y) + (left + xs.from), xs.length());
    return sprite;
}

void IndexedImage::setSprite(int left, int top, const SpriteIndices& sprite) {
    const Span xs = overlap(left, width_), ys = overlap(top, height_);
    for (int y = ys.from; y < ys.to; ++y) {
        const std::uint8_t* in = sprite.data() + y * spriteSide + xs.from;
        std::uint8_t* out = row(top + y) + (left + xs.from);
        for (int x = 0; x < xs.length(); ++x)
            out[x] = in[x] & 15;
    }
}

QImage IndexedImage::render(const Palette& palette) const {
    QImage picture(width_, height_, QImage::Format_RGB32);
    if (picture.isNull())
        return picture; // empty, or out of memory
    // RGB32 wants every pixel's alpha byte at 0xFF.
    std::array<QRgb, paletteSize> lookUp{};
    for (int i = 0; i < paletteSize; ++i)
        lookUp[i] = palette.colour(i) | 0xFF000000u;
    uchar* bits = picture.bits();
    const qsizetype bytesPerLine = picture.bytesPerLine();
    for (int y = 0; y < height_; ++y) {
        QRgb* out = reinterpret_cast<QRgb*>(bits + y * bytesPerLine);
        const std::uint8_t* in = row(y);
        for (int x = 0; x < width_; ++x)
            out[x] = lookUp[in[x] & 15];
    }
    return picture;
}

namespace {

// How far into an indexed picture's colour table the palette itself lies: 0 when the first 16 entries, each
// snapped to the console's colours, are the palette's in order; 1 when they follow a transparent entry 0
// (the palette shifted by one, as paint programs leave it after adding transparency); -1 otherwise. Such a
// picture's indices are the sprite's own, colours that repeat in the palette included. A table entry with
// alpha 0 stands for colour 0, so a transparent entry for colour 0 matches whatever its RGB (paint programs
// often keep black there). A 1-bit picture (two colours) or a shorter table never matches.
int paletteShiftIn(const QImage& picture, const Palette& palette) {
    if (picture.format() != QImage::Format_Indexed8)
        return -1;
    const auto tableHolds = [&](int shift) {
        if (picture.colorCount() < paletteSize + shift)
            return false;
        for (int i = 0; i < paletteSize; ++i) {
            const QRgb entry = picture.color(i + shift);
            if (i == 0 && qAlpha(entry) == 0)
                continue;
            if (((snapToMd(entry) ^ palette.colour(i)) & 0xFFFFFFu) != 0)
                return false;
        }
        return true;
    };
    if (tableHolds(0))
        return 0;
    if (qAlpha(picture.color(0)) == 0 && tableHolds(1))
        return 1;
    return -1;
}

// Counts a pixel whose console colour md matched nothing, listing md the first time it is met.
struct Unmatched {
    ColourMatch& match;
    // The console has 512 colours; each unmatched one is listed once.
    std::array<bool, 512> listed{};

    void add(MdColour md) {
        ++match.unmatchedPixels;
        bool& seen = listed[md.red() << 6 | md.green() << 3 | md.blue()];
        if (!seen)
            match.unmatchedColours.push_back(toRgb(md));
        seen = true;
    }
};

// Takes each pixel's index as it is, less shift (the entries before the palette in the table). Pixels of a
// transparent entry become colour 0; an index past the palette (paint programs keep 256-entry tables) is
// matched by its table colour, snapped, like a pixel of a true-colour picture, and reported only when no
// palette entry holds that colour.
void takeIndices(const QImage& picture, const Palette& palette, int shift, ColourMatch& match) {
    Unmatched unmatched{match};
    const QVector<QRgb> table = picture.colorTable();
    for (int y = 0; y < picture.height(); ++y) {
        const uchar* in = picture.constScanLine(y);
        std::uint8_t* out = match.image.row(y);
        for (int x = 0; x < picture.width(); ++x) {
            const int index = in[x];
            // An index past the table (only a damaged picture has one) counts as black.
            const QRgb colour = index < table.size() ? table[index] : qRgb(0, 0, 0);
            if (qAlpha(colour) == 0) {
                out[x] = 0; // transparent: the backdrop
            } else if (index >= shift && index < paletteSize + shift) {
                out[x] = static_cast<std::uint8_t>(index - shift);
            } else {
                const int byColour = palette.indexOf(snapToMd(colour));
                out[x] = static_cast<std::uint8_t>(std::max(byColour, 0));
                if (byColour < 0)
                    unmatched.add(toMdColour(colour));
            }
        }
    }
}

// For each palette index, the indices holding the same colour (bit i for index i) when there are several,
// else 0.
std::array<std::uint16_t, paletteSize> sameColourSets(const Palette& palette) {
    std::array<std::uint16_t, paletteSize> sets{};
    for (int i = 0; i < paletteSize; ++i) {
        std::uint16_t same = 0;
        for (int j = 0; j < paletteSize; ++j)
            if (((palette.colour(i) ^ palette.colour(j)) & 0xFFFFFFu) == 0)
                same = static_cast<std::uint16_t>(same | 1u << j);
        sets[i] = (same & (same - 1)) != 0 ? same : 0;
    }
    return sets;
}

// Snaps each pixel's colour to the console's and takes the lowest palette index holding it.
void matchEachColour(const QImage& picture, const Palette& palette, ColourMatch& match) {
    // One 32-bit layout to read, with the picture's own (not premultiplied) colours.
    const QImage rows =
        picture.convertToFormat(picture.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (rows.isNull()) {
        match.image = IndexedImage();
        return; // out of memory
    }
    Unmatched unmatched{match};
    // The console has 512 colours: each channel byte reduces to its 3-bit component through one table, and
    // the palette index of each of the 512 colours (-1 when the palette lacks it) is worked out once, so a
    // pixel costs four table look-ups whatever the picture holds.
    static constexpr std::array<std::uint8_t, 256> componentOf = [] {
        std::array<std::uint8_t, 256> table{};
        for (int value = 0; value < 256; ++value)
            table[value] = static_cast<std::uint8_t>(reduceComponent(value));
        return table;
    }();
    std::array<std::int8_t, 512> indexOfMd;
    for (int md = 0; md < 512; ++md)
        indexOfMd[md] = static_cast<std::int8_t>(palette.indexOf(
            toRgb(MdColour(std::uint8_t(md >> 6), std::uint8_t((md >> 3) & 7), std::uint8_t(md & 7)))));

    const std::array<std::uint16_t, paletteSize> sameColour = sameColourSets(palette);
    const bool anySame = std::any_of(sameColour.begin(), sameColour.end(), [](std::uint16_t s) { return s; });
    if (anySame)
        match.sameColourIndices.assign(std::size_t(rows.width()) * std::size_t(rows.height()), 0);

    for (int y = 0; y < rows.height(); ++y) {
        const QRgb* in = reinterpret_cast<const QRgb*>(rows.constScanLine(y));
        std::uint16_t* same =
            anySame ? match.sameColourIndices.data() + std::size_t(y) * rows.width() : nullptr;
        std::uint8_t* out = match.image.row(y);
        for (int x = 0; x < rows.width(); ++x) {
            const QRgb pixel = in[x];
            if (qAlpha(pixel) == 0) {
                out[x] = 0; // a transparent pixel is the backdrop, whatever colour lies under it
                continue;
            }
            const int md =
                componentOf[qRed(pixel)] << 6 | componentOf[qGreen(pixel)] << 3 | componentOf[qBlue(pixel)];
            const int index = indexOfMd[md];
            if (index < 0) {
                out[x] = 0;
                unmatched.add(
                    MdColour(std::uint8_t(md >> 6), std::uint8_t((md >> 3) & 7), std::uint8_t(md & 7)));
            } else {
                out[x] = static_cast<std::uint8_t>(index);
                if (same)
                    same[x] = sameColour[index];
            }
        }
    }
}

} // namespace

ColourMatch matchColours(const QImage& picture, const Palette& palette) {
    ColourMatch match;
    if (picture.isNull())
        return match;
    match.image = IndexedImage(picture.width(), picture.height());
    const int shift = paletteShiftIn(picture, palette);
    if (shift >= 0)
        takeIndices(picture, palette, shift, match);
    else
        matchEachColour(picture, palette, match);
    return match;
}

IndexedImage keepCurrentIndices(const ColourMatch& match, const IndexedImage& current,
                                std::int64_t* keptLowest) {
    IndexedImage kept = match.image;
    std::int64_t lowest = 0;
    if (!match.sameColourIndices.empty() && current.width() == kept.width() &&
        current.height() == kept.height()) {
        for (int y = 0; y < kept.height(); ++y) {
            const std::uint16_t* same = match.sameColourIndices.data() + std::size_t(y) * kept.width();
            const std::uint8_t* inRom = current.row(y);
            std::uint8_t* out = kept.row(y);
            for (int x = 0; x < kept.width(); ++x) {
                if (same[x] == 0)
                    continue;
                if (same[x] >> inRom[x] & 1)
                    out[x] = inRom[x];
                else
                    ++lowest;
            }
        }
    }
    if (keptLowest)
        *keptLowest = lowest;
    return kept;
}

} // namespace vortigan
