// The preview and the rotation animation: the current sprite read from the ROM at every render, drawn
// through the palette and enlarged four times, and the 24 frames of a turn whose way back is mirrored.
#include "EditorFixture.h"
#include "core/model/MdColour.h"
#include <map>
#include <string>
#include <utility>
#include <vector>

using namespace vortigan;
using Status = Outcome::Status;

class PreviewTest : public EditorTest {
  protected:
    // "" when the preview shows sprite of car as the ROM on disk holds it, each pixel a 4 x 4 block, mirrored
    // left-right when asked; else where it first differs.
    std::string previewDifference(int car, int sprite, bool mirrored) {
        QImage preview;
        if (!editor.renderPreview(preview))
            return "nothing rendered";
        if (preview.size() != QSize(192, 192))
            return "not 192 x 192";
        const QByteArray bytes = romBytes();
        const SpriteIndices indices =
            decodeSprite(reinterpret_cast<const std::uint8_t*>(bytes.constData() + spriteAt(car, sprite)));
        const Palette palette = editor.palette();
        for (int y = 0; y < 192; ++y)
            for (int x = 0; x < 192; ++x) {
                const int spriteX = mirrored ? 47 - x / 4 : x / 4;
                if (preview.pixel(x, y) != palette.colour(indices[(y / 4) * 48 + spriteX]))
                    return "first difference at " + std::to_string(x) + "," + std::to_string(y);
            }
        return "";
    }
    void expectFrame(int sprite, bool mirrored) {
        EXPECT_EQ(editor.sprite(), sprite);
        EXPECT_EQ(editor.isMirrored(), mirrored);
        EXPECT_EQ(previewDifference(editor.car(), sprite, mirrored), "");
    }
};

TEST_F(PreviewTest, OneTurnIsTwentyFourFramesWithAMirroredReturn) {
    editor.chooseCar(6);
    editor.chooseSprite(30);
    editor.startAnimation();
    EXPECT_TRUE(editor.isAnimating());
    const std::vector<int> sprites = {0,  1,  2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12,
                                      11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1,  0};
    for (int tick = 0; tick < 25; ++tick) {
        SCOPED_TRACE(tick);
        editor.advanceAnimation();
        expectFrame(sprites[tick], tick >= 13 && tick <= 23);
    }
    editor.stopAnimation();
    EXPECT_FALSE(editor.isAnimating());
    expectFrame(30, false); // back to the sprite chosen before, unmirrored
}

// Stopped on the way back: the stop shows the sprite from before, unmirrored; the next start goes on with
// the frame after the last one shown.
TEST_F(PreviewTest, RestartGoesOnFromWhereTheAnimationStopped) {
    editor.chooseSprite(40);
    editor.startAnimation();
    for (int tick = 0; tick < 15; ++tick)
        editor.advanceAnimation();
    expectFrame(10, true);
    editor.stopAnimation();
    expectFrame(40, false);
    editor.startAnimation();
    editor.advanceAnimation();
    expectFrame(9, true);
}

TEST_F(PreviewTest, StartingOrStoppingTwiceChangesNothing) {
    editor.chooseSprite(20);
    editor.startAnimation();
    editor.advanceAnimation();
    editor.advanceAnimation();
    editor.startAnimation(); // must not take the animated sprite as the one to return to
    EXPECT_TRUE(editor.isAnimating());
    editor.stopAnimation();
    expectFrame(20, false);
    editor.chooseSprite(9);
    editor.stopAnimation(); // already stopped: nothing to bring back
    expectFrame(9, false);
}

// A tick that arrives after the stop changes nothing: the sprite, its mirroring and the next frame stay.
TEST_F(PreviewTest, AdvanceWhileStoppedChangesNothing) {
    editor.chooseSprite(7);
    for (int tick = 0; tick < 15; ++tick)
        editor.advanceAnimation();
    expectFrame(7, false);
    editor.startAnimation();
    editor.advanceAnimation();
    expectFrame(0, false);
}

// A frame lasts from 201 ms at the slowest speed down to 1 ms at the fastest.
TEST(AnimationSpeed, FrameIntervalShortensAsTheSpeedRises) {
    for (const auto& [speed, interval] : std::vector<std::pair<int, int>>{{0, 201}, {150, 51}, {200, 1}})
        EXPECT_EQ(frameIntervalMs(speed), interval) << speed;
}

TEST(PreviewWithoutRom, RendersNothingAndLeavesTheTargetAlone) {
    CarEditor editor;
    QImage target(10, 10, QImage::Format_RGB32);
    target.fill(qRgb(0, 255, 0));
    const QImage before = target.copy();
    EXPECT_FALSE(editor.renderPreview(target));
    EXPECT_EQ(target, before);
}

// Nothing of the ROM is kept between renders: a change on disk, a car or a palette shows at the next one,
// also while the animation runs.
TEST_F(PreviewTest, EveryRenderReadsTheRomAgain) {
    editor.chooseSprite(3);
    expectFrame(3, false);
    writeFileBytes(rom, withBytes(original, spriteAt(0, 3), patternBytes(spriteBytes, 77)));
    expectFrame(3, false);

    editor.startAnimation();
    editor.advanceAnimation();
    editor.chooseCar(4);
    editor.choosePalette(PalettePreset::Yellow);
    expectFrame(0, false);
}

// A sprite whose bytes are placed by hand, through a palette opened from a picture: each byte holds two
// pixels, the left one in its high half; four bytes make a row of a tile, eight rows a tile, and the tiles
// run in strips of three down, six strips across each half of the sprite.
TEST_F(PreviewTest, KnownSpriteThroughAKnownPaletteShowsItsPixels) {
    Palette known;
    QImage strip(16, 1, QImage::Format_RGB888);
    for (int i = 0; i < paletteSize; ++i) {
        known.setColour(i, qRgb(mdLevels[i & 7], mdLevels[7 - (i & 7)], i < 8 ? 0 : 255));
        strip.setPixel(i, 0, known.colour(i));
    }
    const QString palettePath = folder.path(QStringLiteral("palette.bmp"));
    writeFileBytes(palettePath, encoded(strip, "BMP"));
    ASSERT_TRUE(hasStatus(editor.openPalette(palettePath), Status::Done));

    QByteArray sprite(spriteBytes, static_cast<char>(0xFF)); // index 15 wherever nothing else is put
    std::map<std::pair<int, int>, int> placed;               // (x, y) to index
    const auto put = [&](int byte, std::uint8_t value, int x, int y) {
        sprite[byte] = static_cast<char>(value);
        placed[{x, y}] = value >> 4;
        placed[{x + 1, y}] = value & 15;
    };
    put(0, 0x12, 0, 0);      // first row of the first tile
    put(3, 0x45, 6, 0);      // its last two pixels
    put(4, 0x30, 0, 1);      // second row
    put(32, 0x67, 0, 8);     // the tile below the first
    put(96, 0x89, 8, 0);     // the next strip, to the right
    put(576, 0xAB, 0, 24);   // the first strip of the lower half
    put(1151, 0xCD, 46, 47); // the last two pixels
    writeFileBytes(rom, withBytes(original, spriteAt(2, 5), sprite));
    editor.chooseCar(2);
    editor.chooseSprite(5);

    // Sprite 5 shows unmirrored when chosen, and mirrored at the 20th frame of the turn.
    for (bool mirrored : {false, true}) {
        SCOPED_TRACE(mirrored ? "mirrored" : "as stored");
        if (mirrored) {
            editor.startAnimation();
            for (int tick = 0; tick < 20; ++tick)
                editor.advanceAnimation();
            ASSERT_EQ(editor.sprite(), 5);
        }
        QImage preview;
        ASSERT_TRUE(editor.renderPreview(preview));
        ASSERT_EQ(preview.size(), QSize(192, 192));
        for (int y = 0; y < 192; ++y)
            for (int x = 0; x < 192; ++x) {
                const int spriteX = mirrored ? 47 - x / 4 : x / 4;
                const auto at = placed.find({spriteX, y / 4});
                const int index = at == placed.end() ? 15 : at->second;
                ASSERT_EQ(preview.pixel(x, y), known.colour(index)) << x << "," << y;
            }
    }
}
