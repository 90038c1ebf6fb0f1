#include "core/formats/AnimatedGif.h"
#include "core/files/WholeFile.h"
#include <algorithm>
#include <cstring>
#include <gif_lib.h>
#include <memory>

namespace vortigan {

namespace {

// The longest delay a GIF can hold: a 16-bit count of hundredths.
constexpr int maxGifDelayHundredths = 65535;
// The bits of each pixel of a 16-colour table.
constexpr int colourBits = 4;

// giflib hands the encoded bytes, a piece at a time, to this function: they collect in memory, so that the
// file is written whole, by the writer every other picture goes through.
int collectBytes(GifFileType* gif, const GifByteType* bytes, int length) {
    static_cast<QByteArray*>(gif->UserData)->append(reinterpret_cast<const char*>(bytes), length);
    return length;
}

struct GifCloser {
    void operator()(GifFileType* gif) const { EGifCloseFile(gif, nullptr); }
};
using GifOutput = std::unique_ptr<GifFileType, GifCloser>;

struct ColourMapFreer {
    void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};

// What stopped the encoder, in its own words.
QString gifError(int code) {
    const char* text = GifErrorString(code);
    return text ? QString::fromLatin1(text) : QStringLiteral("GIF error %1").arg(code);
}

// Netscape's application extension: loop count 0, for ever. Every browser honours it.
bool putEndlessLoop(GifFileType* gif) {
    static const GifByteType application[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    static const GifByteType loop[] = {1, 0, 0}; // sub-block 1, then the count, little-endian
    return EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
           EGifPutExtensionBlock(gif, sizeof application, application) == GIF_OK &&
           EGifPutExtensionBlock(gif, sizeof loop, loop) == GIF_OK && EGifPutExtensionTrailer(gif) == GIF_OK;
}

// One frame: its delay and disposal, then its rows, each pixel repeated scale times across and each row
// scale times down.
bool putFrame(GifFileType* gif, const IndexedImage& frame, const GifAnimation& animation,
              std::vector<GifPixelType>& line) {
    GraphicsControlBlock control{};
    // A transparent pixel would show the frame before it unless each frame clears the one before.
    control.DisposalMode = animation.colourZeroTransparent ? DISPOSE_BACKGROUND : DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    control.DelayTime = gifDelayHundredths(animation.frameDelayMs);
    control.TransparentColor = animation.colourZeroTransparent ? 0 : NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    const std::size_t extensionSize = EGifGCBToExtension(&control, extension);
    const int scale = animation.scale;
    if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(extensionSize), extension) != GIF_OK ||
        EGifPutImageDesc(gif, 0, 0, frame.width() * scale, frame.height() * scale, false, nullptr) != GIF_OK)
        return false;
    for (int y = 0; y < frame.height(); ++y) {
        const std::uint8_t* in = frame.row(y);
        GifPixelType* out = line.data();
        for (int x = 0; x < frame.width(); ++x, out += scale)
            std::fill(out, out + scale, GifPixelType(in[x] & 15));
        for (int copy = 0; copy < scale; ++copy)
            if (EGifPutLine(gif, line.data(), int(line.size())) != GIF_OK)
                return false;
    }
    return true;
}

} // namespace

int gifDelayHundredths(int milliseconds) {
    const int hundredths = milliseconds < 0 ? 0 : int((qint64(milliseconds) + 5) / 10);
    return std::clamp(hundredths, minGifDelayHundredths, maxGifDelayHundredths);
}

std::optional<QByteArray> encodeAnimatedGif(const GifAnimation& animation, QString* error) {
    auto fail = [&](const QString& reason) {
        if (error)
            *error = reason;
        return std::nullopt;
    };
    if (animation.frames.empty())
        return fail(QStringLiteral("An animation needs at least one frame."));
    const int width = animation.frames.front().width(), height = animation.frames.front().height();
    for (const IndexedImage& frame : animation.frames)
        if (frame.width() != width || frame.height() != height)
            return fail(QStringLiteral("The frames of an animation must all be the same size."));
    if (animation.scale < 1 || animation.scale > maxAnimationScale)
        return fail(
            QStringLiteral("The scale must be 1 to %1, not %2.").arg(maxAnimationScale).arg(animation.scale));
    // A GIF's sides are 16-bit numbers.
    if (width < 1 || height < 1 || qint64(width) * animation.scale > 65535 ||
        qint64(height) * animation.scale > 65535)
        return fail(QStringLiteral("A GIF cannot hold frames of %1 x %2 pixels.")
                        .arg(qint64(width) * animation.scale)
                        .arg(qint64(height) * animation.scale));

    QByteArray bytes;
    int code = 0;
    GifOutput gif(EGifOpen(&bytes, collectBytes, &code));
    if (!gif)
        return fail(gifError(code));
    GifColorType colours[paletteSize];
    for (int i = 0; i < paletteSize; ++i) {
        const QRgb colour = animation.palette.colour(i);
        colours[i] = {GifByteType(qRed(colour)), GifByteType(qGreen(colour)), GifByteType(qBlue(colour))};
    }
    const std::unique_ptr<ColorMapObject, ColourMapFreer> colourMap(GifMakeMapObject(paletteSize, colours));
    if (!colourMap)
        return fail(gifError(E_GIF_ERR_NOT_ENOUGH_MEM));
    std::vector<GifPixelType> line(std::size_t(width) * animation.scale);
    EGifSetGifVersion(gif.get(), true); // GIF89a: delays, transparency and the loop are GIF89 extensions
    bool written = EGifPutScreenDesc(gif.get(), width * animation.scale, height * animation.scale, colourBits,
                                     0, colourMap.get()) == GIF_OK &&
                   putEndlessLoop(gif.get());
    for (std::size_t i = 0; written && i < animation.frames.size(); ++i)
        written = putFrame(gif.get(), animation.frames[i], animation, line);
    // Closing writes the trailer, and frees the encoder whatever happened.
    code = gif->Error;
    GifFileType* encoder = gif.release();
    int closeCode = 0;
    if (EGifCloseFile(encoder, &closeCode) != GIF_OK && written) {
        written = false;
        code = closeCode;
    }
    if (!written)
        return fail(gifError(code));
    return bytes;
}

bool writeAnimatedGif(const GifAnimation& animation, const QString& fileName, QString* error) {
    auto fail = [&](const QString& reason) {
        if (error)
            *error = QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, reason);
        return false;
    };
    // Another format under a .gif name, or a GIF under another name, would mislead the programs that open it.
    if (!fileName.endsWith(QLatin1String(".gif"), Qt::CaseInsensitive))
        return fail(QStringLiteral("Animations are written as GIF (.gif) only."));
    QString reason;
    const std::optional<QByteArray> encoded = encodeAnimatedGif(animation, &reason);
    if (!encoded)
        return fail(reason);
    if (!writeWholeFile(fileName, *encoded, &reason))
        return fail(reason);
    return true;
}

} // namespace vortigan
