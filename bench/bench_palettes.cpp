// find-palettes on a 64 MiB ROM (the largest the program reads), through the editor's own operation, in the
// same run as the file work no implementation can avoid:
//   FindPalettes/Limit  reading the file once, start to end, into a buffer made beforehand (C stdio).
// The ROM is random bytes with a few hundred planted palettes and a zero-filled MiB, so that every path of
// the scan is taken; the goal is 1.5 times the limit.
#include "BenchApplication.h"
#include "SyntheticRom.h"
#include "core/model/PaletteFinder.h"
#include "editor/CarEditor.h"
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <vector>

using namespace vortigan;

namespace {

constexpr std::int64_t romSize = 64 * 1024 * 1024;
constexpr int plantedPalettes = 300;

struct PaletteFixture {
    PaletteFixture() {
        romPath = folder.filePath(QStringLiteral("synthetic.bin"));
        if (!folder.isValid() || !writeSyntheticRom(romPath, romSize, 20240611))
            qFatal("cannot write the synthetic ROM");
        QFile file(romPath);
        if (!file.open(QIODevice::ReadWrite))
            qFatal("cannot open the synthetic ROM");
        bytes = file.readAll();
        bytes.replace(32 * 1024 * 1024, 1024 * 1024, QByteArray(1024 * 1024, '\0'));
        for (int i = 0; i < plantedPalettes; ++i) {
            const qint64 offset = 0x200000 + qint64(i) * 0x30000; // clear of the car blocks
            bytes.replace(offset - 2, 2, QByteArray("\xFF\xFF", 2));
            for (int w = 0; w < paletteSize; ++w) {
                const int word = ((w + i) & 7) << 9 | ((w / 2) & 7) << 5 | ((w * 3) & 7) << 1;
                bytes[offset + w * 2] = char(word >> 8);
                bytes[offset + w * 2 + 1] = char(word & 0xFF);
            }
            bytes.replace(offset + 32, 2, QByteArray("\xFF\xFF", 2));
        }
        if (!file.seek(0) || file.write(bytes) != bytes.size() || !file.flush())
            qFatal("cannot write the synthetic ROM");
        editor->openRom(romPath);
        buffer.resize(std::size_t(romSize));
    }

    QTemporaryDir folder;
    QString romPath;
    QByteArray bytes; // the ROM in memory
    std::unique_ptr<CarEditor> editor = std::make_unique<CarEditor>();
    std::vector<char> buffer;
};

void findPalettes(benchmark::State& run, PaletteFixture& f) {
    std::vector<FoundPalette> found;
    Outcome outcome;
    for (auto _ : run) {
        outcome = f.editor->findPalettes(found);
        benchmark::DoNotOptimize(found.data());
    }
    if (!outcome.isDone() || found.size() < std::size_t(plantedPalettes))
        run.SkipWithError("the planted palettes were not all found");
    run.counters["found"] = double(found.size());
}

void readOnce(benchmark::State& run, PaletteFixture& f) {
    bool ok = true;
    for (auto _ : run) {
        std::FILE* file = std::fopen(QFile::encodeName(f.romPath).constData(), "rb");
        ok = file && std::fread(f.buffer.data(), 1, f.buffer.size(), file) == f.buffer.size() && ok;
        if (file)
            std::fclose(file);
        benchmark::DoNotOptimize(f.buffer.data());
    }
    if (!ok)
        run.SkipWithError("cannot read the ROM");
}

// The scan alone, over the ROM already in memory.
void scanInMemory(benchmark::State& run, PaletteFixture& f) {
    for (auto _ : run) {
        PaletteFinder finder(PaletteFinder::defaultMinColours, 0, 0);
        finder.scan(reinterpret_cast<const std::uint8_t*>(f.bytes.constData()), std::size_t(f.bytes.size()));
        finder.finish();
        benchmark::DoNotOptimize(finder.found().data());
    }
}

// The obvious way: the whole file in memory with QFile::readAll, then the scan.
void readAllThenScan(benchmark::State& run, PaletteFixture& f) {
    for (auto _ : run) {
        QFile file(f.romPath);
        if (!file.open(QIODevice::ReadOnly))
            run.SkipWithError("cannot read the ROM");
        const QByteArray all = file.readAll();
        PaletteFinder finder(PaletteFinder::defaultMinColours, 0, 0);
        finder.scan(reinterpret_cast<const std::uint8_t*>(all.constData()), std::size_t(all.size()));
        finder.finish();
        benchmark::DoNotOptimize(finder.found().data());
    }
}

} // namespace

int main(int argc, char** argv) {
    BenchApplication application(argc, argv);
    auto fixture = std::make_unique<PaletteFixture>();
    registerBenchmarks<PaletteFixture>(*fixture, {
                                                     {"FindPalettes/Editor", findPalettes},
                                                     {"FindPalettes/Limit", readOnce},
                                                     {"FindPalettes/ScanInMemory", scanInMemory},
                                                     {"FindPalettes/ReadAllThenScan", readAllThenScan},
                                                 });
    return application.run({
        {"FindPalettes/Editor", "FindPalettes/Limit", Ratio::Of, 1.5},
        {"FindPalettes/ScanInMemory", "FindPalettes/Limit", Ratio::Of, 0},
        {"FindPalettes/Editor", "FindPalettes/ReadAllThenScan", Ratio::Of, 0},
    });
}
