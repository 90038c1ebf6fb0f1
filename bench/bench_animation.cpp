// Save Animation (export-animation): the car's 24 rotation frames at 4x written as one animated GIF, end to
// end through the editor's own operation, against the same frames written as 24 indexed PNGs by Qt:
//   Animation/Limit  one read of the car block, then Qt writing the 24 frames (192 x 192, 16-colour
//                    table) as 24 PNG files, frames made beforehand.
// Also the GIF encoding alone, in memory.
#include "BenchApplication.h"
#include "PlainFileWork.h"
#include "SyntheticRom.h"
#include "core/files/RomFile.h"
#include "core/formats/AnimatedGif.h"
#include "core/model/CarBlock.h"
#include "core/model/PreviewRendering.h"
#include "core/model/SpriteDrawing.h"
#include "editor/CarEditor.h"
#include "editor/RotationAnimation.h"
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <memory>

using namespace vortigan;

namespace {

constexpr std::int64_t romSize = 4 * 1024 * 1024;
constexpr int benchCar = 3;

struct AnimationFixture {
    AnimationFixture() {
        romPath = path("synthetic.bin");
        if (!folder.isValid() || !writeSyntheticRom(romPath, romSize, 20240611))
            qFatal("cannot write the synthetic ROM");
        position = carBlockOffset(defaultFirstCarOffset, benchCar);
        editor->openRom(romPath);
        editor->chooseCar(benchCar);
        if (!readRomBlock(romPath, position, *block))
            qFatal("cannot read the synthetic ROM");
        // The frames as the animation shows them: 48 x 48 indices for the encoder, and the same enlarged
        // four times as indexed pictures for Qt.
        const Palette palette = editor->palette();
        QVector<QRgb> table;
        for (QRgb colour : palette.colours())
            table.push_back(colour | 0xFF000000u);
        RotationAnimation rotation;
        for (std::size_t i = 0; i < RotationAnimation::frameSprites.size(); ++i, rotation.advance()) {
            const RotationAnimation::Frame frame = rotation.currentFrame();
            const SpriteIndices sprite = frame.mirrored
                                             ? mirrorHorizontally(blockSprite(*block, frame.sprite))
                                             : blockSprite(*block, frame.sprite);
            IndexedImage picture(spriteSide, spriteSide);
            picture.setSprite(0, 0, sprite);
            animation.frames.push_back(picture);
            QImage enlargedFrame(previewSide, previewSide, QImage::Format_Indexed8);
            enlargedFrame.setColorTable(table);
            for (int y = 0; y < previewSide; ++y) {
                uchar* out = enlargedFrame.scanLine(y);
                for (int x = 0; x < previewSide; ++x)
                    out[x] = sprite[std::size_t((y / previewZoom) * spriteSide + x / previewZoom)];
            }
            pngFrames.push_back(enlargedFrame);
        }
        animation.palette = editor->palette();
        animation.scale = previewZoom;
        animation.frameDelayMs = frameIntervalMs(startAnimationSpeed);
    }

    QString path(const char* name) const { return folder.filePath(QString::fromLatin1(name)); }

    QTemporaryDir folder;
    QString romPath;
    std::int64_t position = 0;
    std::unique_ptr<CarEditor> editor = std::make_unique<CarEditor>();
    std::unique_ptr<CarBlock> block = std::make_unique<CarBlock>();
    GifAnimation animation;
    std::vector<QImage> pngFrames;
};

// "Save Animation..." at 4x as the window and export-animation run it.
void saveAnimation(benchmark::State& run, AnimationFixture& f) {
    const QString path = f.path("turn.gif");
    Outcome outcome;
    for (auto _ : run)
        outcome = f.editor->saveAnimation(path, {previewZoom, frameIntervalMs(startAnimationSpeed), false});
    if (!outcome.isDone())
        run.SkipWithError("the animation was not saved");
}

void limitIndexedPngs(benchmark::State& run, AnimationFixture& f) {
    CarBlock block;
    bool ok = true;
    for (auto _ : run) {
        ok = readBlockPlain(f.romPath, f.position, block) && ok;
        for (std::size_t i = 0; i < f.pngFrames.size(); ++i)
            ok = f.pngFrames[i].save(f.folder.filePath(QStringLiteral("frame-%1.png").arg(i)), "PNG") && ok;
    }
    if (!ok)
        run.SkipWithError("the limit's file work failed");
}

void stepEncode(benchmark::State& run, AnimationFixture& f) {
    for (auto _ : run) {
        const std::optional<QByteArray> bytes = encodeAnimatedGif(f.animation);
        benchmark::DoNotOptimize(bytes->constData());
    }
}

} // namespace

int main(int argc, char** argv) {
    BenchApplication application(argc, argv);
    auto fixture = std::make_unique<AnimationFixture>();
    registerBenchmarks(*fixture, {
                                     {"Animation/Editor", saveAnimation},
                                     {"Animation/Limit", limitIndexedPngs},
                                     {"Animation/Encode", stepEncode},
                                 });
    return application.run({
        {"Animation/Editor", "Animation/Limit", Ratio::Of, 2.0},
        {"Animation/Encode", "Animation/Limit", Ratio::Of, 0},
    });
}
