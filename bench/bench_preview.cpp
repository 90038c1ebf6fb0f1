// The preview path of one animation tick: open the ROM, read the car's block, decode one sprite, render it
// through the palette, enlarge it four times and mirror it. Measured as a whole and step by step, in the
// same run as two references:
//   Limit/*      the work no implementation can avoid: the same block read from the same file with C stdio,
//                plus one copy of the 192 x 192 x 3 output bytes;
//   QtObvious/*  the obvious Qt way of doing the same: the picture built with pixel()/setPixel(), enlarged
//                with QImage::scaled and mirrored with QImage::mirrored.
#include "BenchApplication.h"
#include "PlainFileWork.h"
#include "SyntheticRom.h"
#include "core/files/RomFile.h"
#include "core/model/CarBlock.h"
#include "core/model/PalettePresets.h"
#include "core/model/PreviewRendering.h"
#include "editor/CarEditor.h"
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

using namespace vortigan;

namespace {

constexpr std::int64_t romSize = 4 * 1024 * 1024;
constexpr int benchCar = 3;
constexpr int benchSprite = 7;
// The limit copies a preview's worth of 24-bit pixels, as the first version of the program drew them; the
// program now draws 32-bit pixels, a third more, so the limit is the stricter for it.
constexpr std::size_t previewBytes = std::size_t(previewSide) * previewSide * 3;

// What every tick works on: a synthetic ROM in a scratch folder, and an editor that has chosen it, with the
// car, sprite and palette of a tick in the mirrored half of the turn.
struct PreviewFixture {
    PreviewFixture() {
        romPath = folder.filePath(QStringLiteral("synthetic.bin"));
        if (!folder.isValid() || !writeSyntheticRom(romPath, romSize, 20240611))
            qFatal("cannot write the synthetic ROM");
        position = carBlockOffset(defaultFirstCarOffset, benchCar);
        editor->openRom(romPath);
        editor->chooseCar(benchCar);
        editor->startAnimation();
        while (!editor->isMirrored() || editor->sprite() != benchSprite)
            editor->advanceAnimation();
        if (!readRomBlock(romPath, position, *block))
            qFatal("cannot read the synthetic ROM");
        const Palette palette = editor->palette();
        for (QRgb colour : palette.colours())
            colourTable.push_back(colour);
        output.assign(previewBytes, 0x5A);
        outputCopy.assign(previewBytes, 0);
    }

    QTemporaryDir folder;
    QString romPath;
    std::int64_t position = 0;
    std::unique_ptr<CarEditor> editor = std::make_unique<CarEditor>();
    std::unique_ptr<CarBlock> block = std::make_unique<CarBlock>();

    QList<QRgb> colourTable;          // the same palette for the Qt pictures
    std::vector<std::uint8_t> output; // a finished preview's bytes, and where the limit copies them
    std::vector<std::uint8_t> outputCopy;
};

// The obvious Qt way of making the 48 x 48 picture: the sprite's indices set pixel by pixel into an 8-bit
// picture with the palette as its colour table, then turned into 24-bit colours pixel by pixel.
QImage obviousQtSprite(const std::uint8_t* sprite, const QList<QRgb>& colourTable) {
    QImage indexed(spriteSide, spriteSide, QImage::Format_Indexed8);
    indexed.setColorTable(colourTable);
    for (int b = 0; b < spriteBytes; ++b) {
        const int strip = b / 96, offset = b % 96;
        const int x = 8 * (strip % 6) + 2 * (offset % 4);
        const int y = 24 * (strip / 6) + offset / 4;
        indexed.setPixel(x, y, sprite[b] >> 4);
        indexed.setPixel(x + 1, y, sprite[b] & 15);
    }
    QImage rendered(spriteSide, spriteSide, QImage::Format_RGB888);
    for (int y = 0; y < spriteSide; ++y)
        for (int x = 0; x < spriteSide; ++x)
            rendered.setPixel(x, y, indexed.pixel(x, y));
    return rendered;
}

QImage obviousQtEnlarge(const QImage& sprite) {
    return sprite.scaled(previewSide, previewSide, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

QImage obviousQtPreview(const std::uint8_t* sprite, const QList<QRgb>& colourTable) {
    return obviousQtEnlarge(obviousQtSprite(sprite, colourTable)).mirrored(true, false);
}

// --- the whole path ------------------------------------------------------------------------------------

// What a tick of the animation costs the window before it paints: the editor reads the block from the ROM,
// decodes the sprite and renders the enlarged, mirrored preview.
void previewTick(benchmark::State& run, PreviewFixture& f) {
    QImage picture;
    bool made = true;
    for (auto _ : run) {
        made = f.editor->renderPreview(picture) && made;
        benchmark::DoNotOptimize(picture.constBits());
    }
    if (!made || picture.width() != previewSide)
        run.SkipWithError("the preview was not made");
}

// The picture part alone, from the block in memory.
void previewPicture(benchmark::State& run, PreviewFixture& f) {
    QImage picture;
    const Palette palette = f.editor->palette();
    for (auto _ : run) {
        renderPreview(blockSprite(*f.block, benchSprite), palette, true, picture);
        benchmark::DoNotOptimize(picture.constBits());
    }
}

// --- each step alone -----------------------------------------------------------------------------------

void stepReadBlock(benchmark::State& run, PreviewFixture& f) {
    CarBlock block;
    bool read = true;
    for (auto _ : run) {
        read = readRomBlock(f.romPath, f.position, block) && read;
        benchmark::DoNotOptimize(block.data());
        benchmark::ClobberMemory();
    }
    failUnless(run, read, "the block was not read");
}

void stepDecode(benchmark::State& run, PreviewFixture& f) {
    for (auto _ : run) {
        const SpriteIndices sprite = blockSprite(*f.block, benchSprite);
        benchmark::DoNotOptimize(sprite.data());
        benchmark::ClobberMemory();
    }
}

// Rendering through the palette, mirroring and enlarging are one pass.
void stepRenderMirrorEnlarge(benchmark::State& run, PreviewFixture& f) {
    const SpriteIndices sprite = blockSprite(*f.block, benchSprite);
    const Palette palette = f.editor->palette();
    QImage picture;
    for (auto _ : run) {
        renderPreview(sprite, palette, true, picture);
        benchmark::DoNotOptimize(picture.constBits());
    }
}

// --- the limit -----------------------------------------------------------------------------------------

void limitReadBlockAndCopy(benchmark::State& run, PreviewFixture& f) {
    CarBlock block;
    bool read = true;
    for (auto _ : run) {
        read = readBlockPlain(f.romPath, f.position, block.data()) && read;
        std::memcpy(f.outputCopy.data(), f.output.data(), previewBytes);
        benchmark::DoNotOptimize(block.data());
        benchmark::DoNotOptimize(f.outputCopy.data());
        benchmark::ClobberMemory();
    }
    failUnless(run, read, "the block was not read");
}

void limitReadBlock(benchmark::State& run, PreviewFixture& f) {
    CarBlock block;
    bool read = true;
    for (auto _ : run) {
        read = readBlockPlain(f.romPath, f.position, block.data()) && read;
        benchmark::DoNotOptimize(block.data());
        benchmark::ClobberMemory();
    }
    failUnless(run, read, "the block was not read");
}

void limitCopyOutput(benchmark::State& run, PreviewFixture& f) {
    for (auto _ : run) {
        std::memcpy(f.outputCopy.data(), f.output.data(), previewBytes);
        benchmark::DoNotOptimize(f.outputCopy.data());
        benchmark::ClobberMemory();
    }
}

// --- the obvious Qt path -------------------------------------------------------------------------------

void qtTick(benchmark::State& run, PreviewFixture& f) {
    CarBlock block;
    bool read = true;
    for (auto _ : run) {
        read = readBlockPlain(f.romPath, f.position, block.data()) && read;
        const QImage preview = obviousQtPreview(block.data() + benchSprite * spriteBytes, f.colourTable);
        benchmark::DoNotOptimize(preview.constBits());
    }
    failUnless(run, read, "the block was not read");
}

void qtPicture(benchmark::State& run, PreviewFixture& f) {
    const std::uint8_t* sprite = f.block->data() + benchSprite * spriteBytes;
    for (auto _ : run) {
        const QImage preview = obviousQtPreview(sprite, f.colourTable);
        benchmark::DoNotOptimize(preview.constBits());
    }
}

void qtBuild(benchmark::State& run, PreviewFixture& f) {
    const std::uint8_t* sprite = f.block->data() + benchSprite * spriteBytes;
    for (auto _ : run) {
        const QImage rendered = obviousQtSprite(sprite, f.colourTable);
        benchmark::DoNotOptimize(rendered.constBits());
    }
}

void qtScaled(benchmark::State& run, PreviewFixture& f) {
    const QImage rendered = obviousQtSprite(f.block->data() + benchSprite * spriteBytes, f.colourTable);
    for (auto _ : run) {
        const QImage enlarged = obviousQtEnlarge(rendered);
        benchmark::DoNotOptimize(enlarged.constBits());
    }
}

void qtMirrored(benchmark::State& run, PreviewFixture& f) {
    const QImage enlarged =
        obviousQtEnlarge(obviousQtSprite(f.block->data() + benchSprite * spriteBytes, f.colourTable));
    for (auto _ : run) {
        const QImage mirrored = enlarged.mirrored(true, false);
        benchmark::DoNotOptimize(mirrored.constBits());
    }
}

void registerAll(PreviewFixture& f) {
    registerBenchmarks(f, {
                              {"Limit/ReadBlockAndCopy", limitReadBlockAndCopy},
                              {"Limit/ReadBlock", limitReadBlock},
                              {"Limit/CopyOutput", limitCopyOutput},
                              {"Preview/Tick", previewTick},
                              {"Preview/Picture", previewPicture},
                              {"Step/ReadBlock", stepReadBlock},
                              {"Step/Decode", stepDecode},
                              {"Step/RenderMirrorEnlarge", stepRenderMirrorEnlarge},
                              {"QtObvious/Tick", qtTick},
                              {"QtObvious/Picture", qtPicture},
                              {"QtObvious/Build", qtBuild},
                              {"QtObvious/Scaled", qtScaled},
                              {"QtObvious/Mirrored", qtMirrored},
                          });
}

} // namespace

int main(int argc, char** argv) {
    BenchApplication application(argc, argv);
    auto fixture = std::make_unique<PreviewFixture>();
    registerAll(*fixture);
    return application.run({
        {"Preview/Tick", "Limit/ReadBlockAndCopy", Ratio::Of, 1.5},
        {"Preview/Tick", "QtObvious/Tick", Ratio::Faster, 10.0},
        {"Preview/Picture", "QtObvious/Picture", Ratio::Faster, 0},
        {"Step/ReadBlock", "Limit/ReadBlock", Ratio::Of, 0},
    });
}
