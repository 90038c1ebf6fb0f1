// Save Animation: the rotation written as an animated GIF, decoded again by Qt's own GIF reader and compared
// frame by frame with what the preview shows while the animation plays.
#include "EditorFixture.h"
#include "core/formats/AnimatedGif.h"
#include "support/GifFrames.h"
#include <string>

using namespace vortigan;
using Status = Outcome::Status;

namespace {

using AnimationExport = EditorTest;

// "" when frame is the preview (192 x 192, each sprite pixel 4 x 4) at scale: each sprite pixel a
// scale x scale block of the preview's colour, transparent instead where the sprite has colour 0 and
// transparency was asked for; else where it first differs.
std::string frameDifference(const QImage& frame, const QImage& preview, const SpriteIndices& shown, int scale,
                            bool transparent) {
    if (frame.size() != QSize(48 * scale, 48 * scale))
        return "size " + std::to_string(frame.width()) + "x" + std::to_string(frame.height());
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x) {
            const int spriteX = x / scale, spriteY = y / scale;
            const bool clear = transparent && shown[std::size_t(spriteY * 48 + spriteX)] == 0;
            const QRgb expected = clear ? 0 : preview.pixel(spriteX * 4, spriteY * 4) | 0xFF000000u;
            const QRgb got = frame.pixel(x, y);
            if (clear ? qAlpha(got) != 0 : got != expected)
                return "first difference at " + std::to_string(x) + "," + std::to_string(y);
        }
    return "";
}

TEST_F(AnimationExport, EveryFrameIsWhatThePreviewShowsWithItsDelay) {
    SKIP_WITHOUT_GIF_READER();
    const struct {
        int scale;
        int delayMs;
        bool transparent;
        int shownDelayMs; // the delay as the GIF holds it: hundredths, the nearest, at least 2
    } cases[] = {
        {4, 51, false, 50}, {1, 201, true, 200}, {8, 1, false, 20}, {3, 55, true, 60}, {2, 14, false, 20},
    };
    editor.chooseCar(3);
    editor.choosePalette(PalettePreset::Blue);
    for (const auto& c : cases) {
        SCOPED_TRACE("scale " + std::to_string(c.scale) + ", " + std::to_string(c.delayMs) + " ms" +
                     (c.transparent ? ", transparent" : ""));
        const QString path = folder.path(QStringLiteral("turn.gif"));
        ASSERT_TRUE(hasStatus(editor.saveAnimation(path, {c.scale, c.delayMs, c.transparent}), Status::Done));
        const GifFrames gif = readGifFrames(path);
        ASSERT_EQ(gif.frames.size(), 24u) << gif.error.toStdString();
        EXPECT_EQ(gif.loopCount, -1); // for ever

        // The animation played in the editor, as the window plays it, one tick a frame.
        editor.startAnimation();
        const QByteArray rom = romBytes();
        for (int i = 0; i < 24; ++i) {
            SCOPED_TRACE("frame " + std::to_string(i));
            editor.advanceAnimation();
            QImage preview;
            ASSERT_TRUE(editor.renderPreview(preview));
            SpriteIndices shown = decodeSprite(
                reinterpret_cast<const std::uint8_t*>(rom.constData() + spriteAt(3, editor.sprite())));
            if (editor.isMirrored())
                for (int y = 0; y < 48; ++y)
                    std::reverse(shown.begin() + y * 48, shown.begin() + y * 48 + 48);
            EXPECT_EQ(frameDifference(gif.frames[std::size_t(i)], preview, shown, c.scale, c.transparent),
                      "");
            EXPECT_EQ(gif.delaysMs[std::size_t(i)], c.shownDelayMs);
        }
        editor.stopAnimation();
    }
    EXPECT_EQ(romBytes(), original);
}

// Only a .gif name is written; a file that is not written stays as it was, and nothing is left beside it.
TEST_F(AnimationExport, RefusalsLeaveTheFileAsItWas) {
    const QString existing = folder.path(QStringLiteral("old.gif"));
    writeFileBytes(existing, "old bytes");
    const struct {
        const char* name;
        int scale;
        const char* reason;
    } cases[] = {
        {"turn.png", 4, "Animations are written as GIF (.gif) only."},
        {"old.gif", 0, "The scale must be 1 to 8, not 0."},
        {"old.gif", 9, "The scale must be 1 to 8, not 9."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder.path(QLatin1String(c.name));
        const Outcome outcome = editor.saveAnimation(path, {c.scale, 51, false});
        EXPECT_TRUE(hasStatus(outcome, Status::Refused));
        EXPECT_EQ(outcome.reason, QStringLiteral("Cannot create file \"%1\". %2").arg(path, c.reason));
    }
    EXPECT_EQ(readFileBytes(existing), "old bytes");
    EXPECT_EQ(filesInFolder(), (QStringList{"game.bin", "old.gif"}));

    CarEditor withoutRom;
    EXPECT_TRUE(
        hasStatus(withoutRom.saveAnimation(folder.path(QStringLiteral("a.gif")), {}), Status::NothingDone));
}

TEST(GifDelay, MillisecondsRoundToTheNearestHundredthAndAtLeastTwo) {
    const std::pair<int, int> cases[] = {{0, 2},  {1, 2},    {24, 2},         {25, 3},        {51, 5},
                                         {55, 6}, {201, 20}, {655350, 65535}, {900000, 65535}};
    for (const auto& [ms, hundredths] : cases)
        EXPECT_EQ(gifDelayHundredths(ms), hundredths) << ms << " ms";
}

} // namespace
