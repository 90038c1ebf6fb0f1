// The preview path of one animation tick: open the ROM, read the car's block, decode one sprite, render it
// through the palette, enlarge it four times and mirror it. Measured as a whole and step by step, in the
// same run as two references:
//   Limit/*      the work no implementation can avoid: the same block read from the same file with C stdio,
//                plus one copy of the 192 x 192 x 3 output bytes;
//   QtObvious/*  the obvious Qt way of doing the same: the picture built with pixel()/setPixel(), enlarged
//                with QImage::scaled and mirrored with QImage::mirrored.
#include "AnsweringModalUi.h"
#include "BenchApplication.h"
#include "SyntheticRom.h"
#include "app/EditorState.h"
#include "app/Unit1.h"
#include "colour/PalettePresets.h"
#include "preview/PictureTransforms.h"
#include "rom/CarBlock.h"
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr std::int64_t romSize = 4 * 1024 * 1024;
constexpr std::int32_t benchCar = 3;
constexpr std::int32_t benchSprite = 7;
constexpr int previewSide = 192;
constexpr std::size_t previewBytes = std::size_t(previewSide) * previewSide * 3;

// What every tick works on: a synthetic ROM in a scratch folder, an editor state that has chosen it (for the
// model's functions) and the real main window over a second state (for the form's own refresh).
struct PreviewFixture {
    PreviewFixture() {
        romPath = folder.filePath(QStringLiteral("synthetic.bin"));
        if (!folder.isValid() || !writeSyntheticRom(romPath, romSize, 20240611))
            qFatal("cannot write the synthetic ROM");
        position = carBlockOffset(defaultFirstCarOffset, benchCar);

        state->romLoaded = true;
        state->romFileName = romPath;
        state->carIndex = benchCar;
        state->spriteIndex = benchSprite;
        state->mirrorPreview = true;
        selectPalettePreset(*state, 2); // the palette the program starts with
        loadCurrentSprite(*state);

        form = std::make_unique<TForm1>(*formState);
        ui.fileName = romPath;
        form->Button1Click(form->Button1); // Browse
        form->RadioGroupGFX->SetItemIndex(benchCar);

        for (int i = 0; i < paletteSize; ++i) {
            const TColor c = state->workImage.imagePalette.colourAt(i);
            colourTable.push_back(qRgb(redOf(c), greenOf(c), blueOf(c)));
        }
        output.assign(previewBytes, 0x5A);
        outputCopy.assign(previewBytes, 0);
    }
    ~PreviewFixture() { form.reset(); } // the window goes before its state

    QTemporaryDir folder;
    QString romPath;
    std::int64_t position = 0;
    std::unique_ptr<EditorState> state = std::make_unique<EditorState>();

    AnsweringModalUi ui;
    std::unique_ptr<EditorState> formState = std::make_unique<EditorState>();
    std::unique_ptr<TForm1> form;

    QList<QRgb> colourTable;          // the same palette for the Qt pictures
    std::vector<std::uint8_t> output; // a finished preview's bytes, and where the limit copies them
    std::vector<std::uint8_t> outputCopy;
};

// The block read with nothing but C stdio: open, seek, read, close.
bool readBlockPlain(const QString& path, std::int64_t position, std::uint8_t* buffer) {
    std::FILE* file = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!file)
        return false;
    const bool read = std::fseek(file, static_cast<long>(position), SEEK_SET) == 0 &&
                      std::fread(buffer, 1, carBlockSize, file) == std::size_t(carBlockSize);
    std::fclose(file);
    return read;
}

// The program's picture work, as PaintBox1Paint does it before drawing: a copy of the rendered sprite,
// enlarged, then mirrored.
void paintPreview(EditorState& state, TBitmap& picture) {
    makePreviewPicture(state.workImage, state.mirrorPreview, picture);
}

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

void failUnless(benchmark::State& run, bool ok, const char* what) {
    if (!ok)
        run.SkipWithError(what);
}

// --- the whole path ------------------------------------------------------------------------------------

void previewTick(benchmark::State& run, PreviewFixture& f) {
    TBitmap picture;
    for (auto _ : run) {
        loadCurrentSprite(*f.state);
        paintPreview(*f.state, picture);
        benchmark::DoNotOptimize(picture.image().constBits());
    }
    failUnless(run, f.state->carBlockRead && picture.Width() == previewSide, "the preview was not made");
}

// The real thing: the form's refresh with the mirror on, as at a tick of the second half of the turn. It adds
// the drawing into the paint box, the one copy of the output that the limit counts.
void formRefresh(benchmark::State& run, PreviewFixture& f) {
    f.formState->spriteIndex = benchSprite;
    f.formState->mirrorPreview = true;
    for (auto _ : run) {
        f.form->refreshPreview();
        benchmark::DoNotOptimize(f.form->PaintBox1->surface().image().constBits());
    }
    failUnless(run, f.formState->carBlockRead, "the form did not read the block");
}

// The picture part alone, from the block in memory.
void previewPicture(benchmark::State& run, PreviewFixture& f) {
    TBitmap picture;
    const std::uint8_t* sprite = f.state->carBlock.data() + benchSprite * spriteBytes;
    for (auto _ : run) {
        f.state->workImage.decodeSprite(sprite);
        paintPreview(*f.state, picture);
        benchmark::DoNotOptimize(picture.image().constBits());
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
    const std::uint8_t* sprite = f.state->carBlock.data() + benchSprite * spriteBytes;
    for (auto _ : run) {
        f.state->workImage.decodeSprite(sprite);
        benchmark::DoNotOptimize(f.state->workImage.pixels.data());
        benchmark::ClobberMemory();
    }
}

void stepRender(benchmark::State& run, PreviewFixture& f) {
    f.state->workImage.decodeSprite(f.state->carBlock.data() + benchSprite * spriteBytes);
    for (auto _ : run)
        benchmark::DoNotOptimize(f.state->workImage.renderBitmap().image().constBits());
}

void stepEnlarge(benchmark::State& run, PreviewFixture& f) {
    f.state->workImage.decodeSprite(f.state->carBlock.data() + benchSprite * spriteBytes);
    const TBitmap& rendered = f.state->workImage.renderBitmap();
    TBitmap picture;
    for (auto _ : run) {
        picture.Assign(rendered);
        scaleBitmap(picture, previewZoom);
        benchmark::DoNotOptimize(picture.image().constBits());
    }
}

void stepMirror(benchmark::State& run, PreviewFixture& f) {
    f.state->workImage.decodeSprite(f.state->carBlock.data() + benchSprite * spriteBytes);
    TBitmap picture;
    picture.Assign(f.state->workImage.renderBitmap()); // the preview mirrors the sprite before enlarging it
    for (auto _ : run) {
        mirrorBitmap(picture); // mirrors the last mirror image back: the same work every time
        benchmark::DoNotOptimize(picture.image().constBits());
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
    const std::uint8_t* sprite = f.state->carBlock.data() + benchSprite * spriteBytes;
    for (auto _ : run) {
        const QImage preview = obviousQtPreview(sprite, f.colourTable);
        benchmark::DoNotOptimize(preview.constBits());
    }
}

void qtBuild(benchmark::State& run, PreviewFixture& f) {
    const std::uint8_t* sprite = f.state->carBlock.data() + benchSprite * spriteBytes;
    for (auto _ : run) {
        const QImage rendered = obviousQtSprite(sprite, f.colourTable);
        benchmark::DoNotOptimize(rendered.constBits());
    }
}

void qtScaled(benchmark::State& run, PreviewFixture& f) {
    const QImage rendered =
        obviousQtSprite(f.state->carBlock.data() + benchSprite * spriteBytes, f.colourTable);
    for (auto _ : run) {
        const QImage enlarged = obviousQtEnlarge(rendered);
        benchmark::DoNotOptimize(enlarged.constBits());
    }
}

void qtMirrored(benchmark::State& run, PreviewFixture& f) {
    const QImage enlarged = obviousQtEnlarge(
        obviousQtSprite(f.state->carBlock.data() + benchSprite * spriteBytes, f.colourTable));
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
                              {"Preview/Refresh", formRefresh},
                              {"Step/ReadBlock", stepReadBlock},
                              {"Step/Decode", stepDecode},
                              {"Step/Render", stepRender},
                              {"Step/Enlarge", stepEnlarge},
                              {"Step/Mirror", stepMirror},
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
        {"Preview/Refresh", "Limit/ReadBlockAndCopy", Ratio::Of, 0},
        {"Step/ReadBlock", "Limit/ReadBlock", Ratio::Of, 0},
    });
}
