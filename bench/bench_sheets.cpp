// The sprite sheet export (from the ROM file to a 432 x 240 BMP file) and the sheet import (from the BMP file
// back into the ROM), end to end through the editor's own operations, with their steps alone, in the same
// run as the file work that no implementation can avoid:
//   Export/Limit  Qt writing the same 432 x 240 BMP, plus one read of the car block;
//   Import/Limit  Qt reading the same BMP, plus one durable write of the ROM of the same kind as the
//                 program's: the whole ROM written beside itself, synced, and renamed over it.
#include "BenchApplication.h"
#include "PlainFileWork.h"
#include "SyntheticRom.h"
#include "core/files/RomFile.h"
#include "core/files/WholeFile.h"
#include "core/formats/PictureFile.h"
#include "core/model/CarBlock.h"
#include "core/model/IndexedImage.h"
#include "core/model/MdColour.h"
#include "core/model/SpriteSheet.h"
#include "editor/CarEditor.h"
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QSaveFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

using namespace vortigan;

namespace {

constexpr std::int64_t romSize = 4 * 1024 * 1024;
constexpr int benchCar = 3;

// A synthetic ROM chosen in an editor, car slot benchCar, the palette the program starts with, and a sheet of
// that car exported by the editor itself for the imports to read.
struct SheetFixture {
    SheetFixture() {
        romPath = path("synthetic.bin");
        importPath = path("import-sheet.bmp");
        exportPath = path("export-sheet.bmp");
        limitPath = path("limit-sheet.bmp");
        limitRomPath = path("limit-rom.bin");
        if (!folder.isValid() || !writeSyntheticRom(romPath, romSize, 20240611) ||
            !writeSyntheticRom(limitRomPath, romSize, 20240611))
            qFatal("cannot write the synthetic ROM");
        position = carBlockOffset(defaultFirstCarOffset, benchCar);
        editor->openRom(romPath);
        editor->chooseCar(benchCar);
        const Outcome saved = editor->saveSpriteSheet(importPath);
        if (!saved.isDone())
            qFatal("the sheet export failed: %s", qPrintable(saved.reason));
        if (!readRomBlock(romPath, position, *block))
            qFatal("cannot read the synthetic ROM");
        loadedSheet = *readPicture(importPath);
        sheetImage = sheetOfBlock(*block).render(editor->palette());
    }

    QString path(const char* name) const { return folder.filePath(QString::fromLatin1(name)); }

    QTemporaryDir folder;
    QString romPath, importPath, exportPath, limitPath, limitRomPath;
    std::int64_t position = 0;
    std::unique_ptr<CarEditor> editor = std::make_unique<CarEditor>();
    std::unique_ptr<CarBlock> block = std::make_unique<CarBlock>();
    QImage loadedSheet; // the sheet as read from its file
    QImage sheetImage;  // the same pixels, for Qt alone to write
};

// --- export --------------------------------------------------------------------------------------------

// "Save All Images" as the window and the command line run it.
void exportSheet(benchmark::State& run, SheetFixture& f) {
    Outcome outcome;
    for (auto _ : run)
        outcome = f.editor->saveSpriteSheet(f.exportPath);
    failUnless(run, outcome.isDone(), "the sheet was not saved");
}

void exportLimit(benchmark::State& run, SheetFixture& f) {
    CarBlock block;
    bool ok = true;
    for (auto _ : run) {
        ok = readBlockPlain(f.romPath, f.position, block) && ok;
        ok = f.sheetImage.save(f.limitPath, "BMP") && ok;
    }
    failUnless(run, ok, "the limit's file work failed");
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
    failUnless(run, ok, "the limit's file work failed");
}

// --- import --------------------------------------------------------------------------------------------

// "Open All Images" as the window and the command line run it: the picture read and checked, its size
// checked, its colours snapped and matched, the block read fresh from the ROM (the undo copy), the sprites
// stored and the ROM written.
void importSheet(benchmark::State& run, SheetFixture& f) {
    Outcome outcome;
    for (auto _ : run)
        outcome = f.editor->openSpriteSheet(f.importPath);
    failUnless(run, outcome.isDone(), "the sheet was not written");
}

void importLimit(benchmark::State& run, SheetFixture& f) {
    bool ok = true;
    for (auto _ : run) {
        QImage sheet;
        ok = sheet.load(f.importPath, "BMP") && ok;
        ok = writeRomDurablyWithQt(f.limitRomPath, f.position, *f.block) && ok;
        benchmark::DoNotOptimize(sheet.constBits());
    }
    failUnless(run, ok, "the limit's file work failed");
}

// --- steps ---------------------------------------------------------------------------------------------

void stepReadPicture(benchmark::State& run, SheetFixture& f) {
    for (auto _ : run) {
        const std::optional<QImage> sheet = readPicture(f.importPath);
        benchmark::DoNotOptimize(sheet->constBits());
    }
}

// The whole sheet snapped to the console's colours and matched against the 16-colour palette.
void stepMatchColours(benchmark::State& run, SheetFixture& f) {
    const Palette palette = f.editor->palette();
    for (auto _ : run) {
        const ColourMatch match = matchColours(f.loadedSheet, palette);
        benchmark::DoNotOptimize(match.image.row(0));
    }
}

// The worst case for matching: every pixel a different colour.
void stepMatchRandomColours(benchmark::State& run, SheetFixture& f) {
    QImage noise(sheetWidth, sheetHeight, QImage::Format_RGB32);
    std::uint32_t state = 12345;
    for (int y = 0; y < sheetHeight; ++y)
        for (int x = 0; x < sheetWidth; ++x) {
            state = state * 1664525u + 1013904223u;
            noise.setPixel(x, y, qRgb(int(state >> 24), int(state >> 16) & 255, int(state >> 8) & 255));
        }
    const Palette palette = f.editor->palette();
    for (auto _ : run) {
        const ColourMatch match = matchColours(noise, palette);
        benchmark::DoNotOptimize(match.image.row(0));
    }
}

void stepWriteRom(benchmark::State& run, SheetFixture& f) {
    bool ok = true;
    for (auto _ : run)
        ok = writeRomBlock(f.romPath, f.position, *f.block) && ok;
    failUnless(run, ok, "the block was not written");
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

void limitWriteRom(benchmark::State& run, SheetFixture& f) {
    bool ok = true;
    for (auto _ : run)
        ok = writeRomDurablyWithQt(f.limitRomPath, f.position, *f.block) && ok;
    failUnless(run, ok, "the ROM was not written");
}

void registerAll(SheetFixture& f) {
    registerBenchmarks(f, {
                              {"Export/Limit", exportLimit},
                              {"Export/LimitSafeReplace", exportLimitSafeReplace},
                              {"Export/Editor", exportSheet},
                              {"Import/Limit", importLimit},
                              {"Import/Editor", importSheet},
                              {"Sheet/ReadPicture", stepReadPicture},
                              {"Sheet/MatchColours", stepMatchColours},
                              {"Sheet/MatchRandomColours", stepMatchRandomColours},
                              {"Sheet/WriteRom", stepWriteRom},
                              {"Limit/ReadBmp", limitReadBmp},
                              {"Limit/WriteRomDurably", limitWriteRom},
                          });
}

} // namespace

int main(int argc, char** argv) {
    BenchApplication application(argc, argv);
    auto fixture = std::make_unique<SheetFixture>();
    registerAll(*fixture);
    return application.run({
        {"Export/Editor", "Export/Limit", Ratio::Of, 2.0},
        {"Import/Editor", "Import/Limit", Ratio::Of, 2.0},
        {"Export/Editor", "Export/LimitSafeReplace", Ratio::Of, 0},
        {"Sheet/ReadPicture", "Limit/ReadBmp", Ratio::Of, 0},
        {"Sheet/WriteRom", "Limit/WriteRomDurably", Ratio::Of, 0},
    });
}
