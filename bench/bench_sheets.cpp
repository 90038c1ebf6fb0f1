// The sprite sheet export (from the ROM file to a 432 x 240 BMP file) and the sheet import (from the BMP file
// back into the ROM), end to end through the form's own handlers, with their steps alone, in the same run as
// the file work that no implementation can avoid:
//   Export/Limit  Qt writing the same 432 x 240 BMP, plus one read of the car block;
//   Import/Limit  Qt reading the same BMP, plus one write of the car block.
#include "AnsweringModalUi.h"
#include "BenchApplication.h"
#include "SyntheticRom.h"
#include "app/EditorState.h"
#include "app/Unit1.h"
#include "colour/MdColor.h"
#include "colour/PalettePresets.h"
#include "interchange/SpriteSheet.h"
#include "rom/CarBlock.h"
#include "vcl/Exception.h"
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QSaveFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

namespace {

constexpr std::int64_t romSize = 4 * 1024 * 1024;
constexpr std::int32_t benchCar = 3;

// A synthetic ROM chosen in the real main window, car slot benchCar, the palette the program starts with, and
// a sheet of that car exported by the program itself for the imports to read.
struct SheetFixture {
    SheetFixture() {
        romPath = path("synthetic.bin");
        importPath = path("import-sheet.bmp");
        exportPath = path("export-sheet.bmp");
        limitPath = path("limit-sheet.bmp");
        if (!folder.isValid() || !writeSyntheticRom(romPath, romSize, 20240611))
            qFatal("cannot write the synthetic ROM");
        position = carBlockOffset(defaultFirstCarOffset, benchCar);

        form = std::make_unique<TForm1>(*formState);
        ui.fileName = romPath;
        form->Button1Click(form->Button1); // Browse
        form->RadioGroupGFX->SetItemIndex(benchCar);
        ui.fileName = importPath;
        form->ButtonSaveAllImagesClick(form->ButtonSaveAllImages);
        if (!ui.lastError.isEmpty() || !QFile::exists(importPath))
            qFatal("the sheet export failed: %s", qPrintable(ui.lastError));

        state->romLoaded = true;
        state->romFileName = romPath;
        state->carIndex = benchCar;
        selectPalettePreset(*state, 2);
        loadCurrentSprite(*state);

        loadedSheet.LoadFromFile(importPath);
        reducedSheet.Assign(loadedSheet);
        reduceBitmapToMd(reducedSheet);
        sheetImage = reducedSheet.image();
    }
    ~SheetFixture() { form.reset(); } // the window goes before its state

    QString path(const char* name) const { return folder.filePath(QString::fromLatin1(name)); }

    QTemporaryDir folder;
    QString romPath, importPath, exportPath, limitPath;
    std::int64_t position = 0;

    AnsweringModalUi ui;
    std::unique_ptr<EditorState> formState = std::make_unique<EditorState>();
    std::unique_ptr<TForm1> form;

    std::unique_ptr<EditorState> state = std::make_unique<EditorState>();
    TBitmap loadedSheet;  // the sheet as read from its file
    TBitmap reducedSheet; // and snapped to the Mega Drive colours
    QImage sheetImage;    // the same pixels, for Qt alone to write
};

bool readBlockPlain(const QString& path, std::int64_t position, CarBlock& block) {
    std::FILE* file = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!file)
        return false;
    const bool read = std::fseek(file, static_cast<long>(position), SEEK_SET) == 0 &&
                      std::fread(block.data(), 1, block.size(), file) == block.size();
    std::fclose(file);
    return read;
}

bool writeBlockPlain(const QString& path, std::int64_t position, const CarBlock& block) {
    std::FILE* file = std::fopen(QFile::encodeName(path).constData(), "rb+");
    if (!file)
        return false;
    const bool written = std::fseek(file, static_cast<long>(position), SEEK_SET) == 0 &&
                         std::fwrite(block.data(), 1, block.size(), file) == block.size();
    return std::fclose(file) == 0 && written;
}

// Runs a handler or a step; an exception that escapes it fails the benchmark instead of ending the program.
template <class Work> bool attempt(benchmark::State& run, Work work) {
    try {
        work();
        return true;
    } catch (const std::exception& e) {
        run.SkipWithError(e.what());
        return false;
    }
}

// --- export --------------------------------------------------------------------------------------------

// The real "Save All Images": the dialog answered with exportPath.
void exportHandler(benchmark::State& run, SheetFixture& f) {
    f.ui.fileName = f.exportPath;
    f.ui.forget();
    for (auto _ : run)
        if (!attempt(run, [&] { f.form->ButtonSaveAllImagesClick(f.form->ButtonSaveAllImages); }))
            break;
    if (!f.ui.lastError.isEmpty())
        run.SkipWithError(qPrintable(f.ui.lastError));
}

// The same work without the form: one read of the block, 45 sprites decoded, rendered and drawn into the
// sheet, the sheet saved. The handler adds the refresh of the preview at its end.
void exportModel(benchmark::State& run, SheetFixture& f) {
    EditorState& state = *f.state;
    for (auto _ : run) {
        const bool ok = attempt(run, [&] {
            TBitmap sheet;
            loadCurrentSprite(state);
            drawSheetSprites(state.workImage, state.carBlock.data(), sheet);
            sheet.SaveToFile(f.exportPath);
        });
        if (!ok)
            break;
    }
}

void exportLimit(benchmark::State& run, SheetFixture& f) {
    CarBlock block;
    bool ok = true;
    for (auto _ : run) {
        ok = readBlockPlain(f.romPath, f.position, block) && ok;
        ok = f.sheetImage.save(f.limitPath, "BMP") && ok;
    }
    if (!ok)
        run.SkipWithError("the limit's file work failed");
}

// As the limit, but the picture replaces the file only once it is complete (QSaveFile), as the program
// saves every picture.
void exportLimitSafeReplace(benchmark::State& run, SheetFixture& f) {
    CarBlock block;
    bool ok = true;
    for (auto _ : run) {
        ok = readBlockPlain(f.romPath, f.position, block) && ok;
        QSaveFile file(f.limitPath);
        ok = file.open(QIODevice::WriteOnly) && QImageWriter(&file, "bmp").write(f.sheetImage) &&
             file.commit() && ok;
    }
    if (!ok)
        run.SkipWithError("the limit's file work failed");
}

// --- import --------------------------------------------------------------------------------------------

// The real "Open All Images": the dialog answered with importPath, "Done!" swallowed.
void importHandler(benchmark::State& run, SheetFixture& f) {
    f.ui.fileName = f.importPath;
    for (auto _ : run) {
        f.ui.forget();
        if (!attempt(run, [&] { f.form->Button9Click(f.form->Button9); }))
            break;
    }
    if (f.ui.lastMessage != QLatin1String("Done!"))
        run.SkipWithError(
            qPrintable(QStringLiteral("the import said: ") + f.ui.lastMessage + f.ui.lastError));
}

// The same work without the form: load, reduce, 45 cells cut, matched and encoded, one write of the block.
// The handler adds the refresh of the preview at its end.
void importModel(benchmark::State& run, SheetFixture& f) {
    EditorState& state = *f.state;
    bool written = true;
    for (auto _ : run) {
        const bool ok = attempt(run, [&] {
            TBitmap sheet;
            sheet.LoadFromFile(f.importPath);
            reduceBitmapToMd(sheet);
            encodeSheetSprites(state.workImage, sheet, state.carBlock.data());
            written = writeRomBlock(f.romPath, f.position, state.carBlock) && written;
        });
        if (!ok)
            break;
    }
    if (!written)
        run.SkipWithError("the block was not written");
}

void importLimit(benchmark::State& run, SheetFixture& f) {
    const CarBlock& block = f.state->carBlock;
    bool ok = true;
    for (auto _ : run) {
        QImage sheet;
        ok = sheet.load(f.importPath, "BMP") && ok;
        ok = writeBlockPlain(f.romPath, f.position, block) && ok;
        benchmark::DoNotOptimize(sheet.constBits());
    }
    if (!ok)
        run.SkipWithError("the limit's file work failed");
}

// --- steps ---------------------------------------------------------------------------------------------

// The sheet as loaded, snapped to the Mega Drive colours: converted to 24 bits, then every byte looked up.
void stepReduce(benchmark::State& run, SheetFixture& f) {
    TBitmap sheet;
    for (auto _ : run) {
        sheet.Assign(f.loadedSheet);
        reduceBitmapToMd(sheet);
        benchmark::DoNotOptimize(sheet.image().constBits());
    }
}

// The whole snapped sheet matched against the 16-colour palette at once.
void stepFromBitmap(benchmark::State& run, SheetFixture& f) {
    for (auto _ : run) {
        f.state->workImage.fromBitmap(f.reducedSheet, 0);
        benchmark::DoNotOptimize(f.state->workImage.pixels.data());
    }
}

void stepLoadSheet(benchmark::State& run, SheetFixture& f) {
    for (auto _ : run) {
        TBitmap sheet;
        if (!attempt(run, [&] { sheet.LoadFromFile(f.importPath); }))
            break;
        benchmark::DoNotOptimize(sheet.image().constBits());
    }
}

void stepSaveSheet(benchmark::State& run, SheetFixture& f) {
    for (auto _ : run)
        if (!attempt(run, [&] { f.reducedSheet.SaveToFile(f.exportPath); }))
            break;
}

void limitReadBmp(benchmark::State& run, SheetFixture& f) {
    for (auto _ : run) {
        QImage sheet;
        if (!sheet.load(f.importPath, "BMP")) {
            run.SkipWithError("the sheet was not read");
            break;
        }
        benchmark::DoNotOptimize(sheet.constBits());
    }
}

void limitWriteBmp(benchmark::State& run, SheetFixture& f) {
    for (auto _ : run)
        if (!f.sheetImage.save(f.limitPath, "BMP")) {
            run.SkipWithError("the sheet was not written");
            break;
        }
}

void registerAll(SheetFixture& f) {
    registerBenchmarks(f, {
                              {"Export/Limit", exportLimit},
                              {"Export/LimitSafeReplace", exportLimitSafeReplace},
                              {"Export/Handler", exportHandler},
                              {"Export/Model", exportModel},
                              {"Import/Limit", importLimit},
                              {"Import/Handler", importHandler},
                              {"Import/Model", importModel},
                              {"Sheet/ReduceToMd", stepReduce},
                              {"Sheet/FromBitmap", stepFromBitmap},
                              {"Sheet/LoadFromFile", stepLoadSheet},
                              {"Sheet/SaveToFile", stepSaveSheet},
                              {"Limit/ReadBmp", limitReadBmp},
                              {"Limit/WriteBmp", limitWriteBmp},
                          });
}

} // namespace

int main(int argc, char** argv) {
    BenchApplication application(argc, argv);
    auto fixture = std::make_unique<SheetFixture>();
    registerAll(*fixture);
    return application.run({
        {"Export/Handler", "Export/Limit", Ratio::Of, 2.0},
        {"Import/Handler", "Import/Limit", Ratio::Of, 2.0},
        {"Export/Model", "Export/Limit", Ratio::Of, 0},
        {"Import/Model", "Import/Limit", Ratio::Of, 0},
        {"Export/Handler", "Export/LimitSafeReplace", Ratio::Of, 0},
        {"Sheet/SaveToFile", "Limit/WriteBmp", Ratio::Of, 0},
        {"Sheet/LoadFromFile", "Limit/ReadBmp", Ratio::Of, 0},
    });
}
