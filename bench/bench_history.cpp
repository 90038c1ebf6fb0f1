// What keeping the ROM's history costs, against the same work without it:
//   Import/History    a sheet import ("Open All Images") that appends its record to a history already holding
//                     a hundred imports;
//   Import/NoHistory  the same import with the history turned off;
//   Revert/ToFirst    revert to the ROM before its first change, after 1,000 recorded changes;
//   Listing/Pictures  the window's History dialog's listing of those 1,000 changes with the sprites each
//                     rewrote, before and after (one walk backward over the ROM);
//   Limit/WriteRom    one durable write of the ROM (read whole, block changed, QSaveFile).
// Imports alternate between two sheets so that each one changes the ROM.
#include "BenchApplication.h"
#include "PlainFileWork.h"
#include "SyntheticRom.h"
#include "core/files/HistoryFile.h"
#include "core/files/RomDifference.h"
#include "core/files/RomFile.h"
#include "core/model/CarBlock.h"
#include "editor/CarEditor.h"
#include "editor/HistoryPictures.h"
#include "editor/RomHistory.h"
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>
#include <random>

using namespace vortigan;

namespace {

constexpr std::int64_t romSize = 4 * 1024 * 1024;
constexpr int benchCar = 3;
constexpr int earlierImports = 100;
constexpr int changesBeforeRevert = 1000;

bool copyOver(const QString& from, const QString& to) {
    QFile::remove(to);
    return QFile::copy(from, to);
}

struct HistoryFixture {
    HistoryFixture() {
        if (!folder.isValid() || !writeSyntheticRom(path("history.bin"), romSize, 20240611) ||
            !writeSyntheticRom(path("plain.bin"), romSize, 20240611) ||
            !writeSyntheticRom(path("limit.bin"), romSize, 20240611))
            qFatal("cannot write the synthetic ROMs");
        withHistory->openRom(path("history.bin"));
        withoutHistory->openRom(path("plain.bin"));
        withoutHistory->keepHistory(false);
        // Two sheets that differ: this car's and the next one's.
        for (int i = 0; i < 2; ++i) {
            withHistory->chooseCar(benchCar + i);
            if (!withHistory->saveSpriteSheet(sheets[i]).isDone())
                qFatal("cannot export the sheets");
        }
        withHistory->chooseCar(benchCar);
        withoutHistory->chooseCar(benchCar);
        for (int i = 0; i < earlierImports; ++i)
            if (!importNext(*withHistory).isDone())
                qFatal("cannot make the earlier imports");
        if (!readRomBlock(path("limit.bin"), carBlockOffset(defaultFirstCarOffset, benchCar), *block))
            qFatal("cannot read the block");
        makeRevertHistory();
    }

    QString path(const char* name) const { return folder.filePath(QString::fromLatin1(name)); }

    Outcome importNext(CarEditor& editor) {
        next = 1 - next;
        return editor.openSpriteSheet(sheets[next]);
    }

    // A ROM and its history of changesBeforeRevert changes, each one sprite's bytes rewritten somewhere in
    // the car blocks, kept as a pristine pair that each revert starts from.
    void makeRevertHistory() {
        const QString pristine = path("revert-pristine.bin");
        if (!writeSyntheticRom(pristine, romSize, 7))
            qFatal("cannot write the ROM");
        QFile file(pristine);
        if (!file.open(QIODevice::ReadOnly))
            qFatal("cannot read the ROM");
        QByteArray rom = file.readAll();
        file.close();
        std::mt19937 random(99);
        std::vector<HistoryRecord> records;
        QByteArray digest = historyDigest(rom);
        for (int i = 0; i < changesBeforeRevert; ++i) {
            HistoryRecord record;
            record.time = QDateTime::currentMSecsSinceEpoch();
            record.description = QStringLiteral("Draw on a sprite");
            record.sizeBefore = record.sizeAfter = rom.size();
            record.digestBefore = digest;
            const QByteArray before = rom;
            const std::int64_t at = carBlockOffset(defaultFirstCarOffset, int(random() % 10)) +
                                    std::int64_t(random() % 45) * 1152;
            for (int b = 0; b < 1152; ++b)
                rom[qsizetype(at + b)] = char(random());
            record.changes = changedBytes(before, rom);
            digest = historyDigest(rom);
            record.digestAfter = digest;
            records.push_back(std::move(record));
        }
        QFile after(path("revert-pristine-after.bin"));
        QString error;
        if (!after.open(QIODevice::WriteOnly) || after.write(rom) != rom.size() ||
            !appendHistoryRecords(historyPathFor(after.fileName()), 0, records, historyFormatVersion, &error))
            qFatal("cannot write the history: %s", qPrintable(error));
    }

    QTemporaryDir folder;
    const QString sheets[2] = {path("sheet-a.bmp"), path("sheet-b.bmp")};
    int next = 1;
    std::unique_ptr<CarEditor> withHistory = std::make_unique<CarEditor>();
    std::unique_ptr<CarEditor> withoutHistory = std::make_unique<CarEditor>();
    std::unique_ptr<CarBlock> block = std::make_unique<CarBlock>();
};

void importWithHistory(benchmark::State& run, HistoryFixture& f) {
    bool ok = true;
    for (auto _ : run)
        ok = f.importNext(*f.withHistory).isDone() && ok;
    failUnless(run, ok, "the sheet was not written");
}

void importWithoutHistory(benchmark::State& run, HistoryFixture& f) {
    bool ok = true;
    for (auto _ : run)
        ok = f.importNext(*f.withoutHistory).isDone() && ok;
    failUnless(run, ok, "the sheet was not written");
}

void revertToFirst(benchmark::State& run, HistoryFixture& f) {
    const QString rom = f.path("revert.bin");
    bool ok = true;
    for (auto _ : run) {
        run.PauseTiming();
        ok = copyOver(f.path("revert-pristine-after.bin"), rom) &&
             copyOver(historyPathFor(f.path("revert-pristine-after.bin")), historyPathFor(rom)) && ok;
        run.ResumeTiming();
        ok = revertRomTo(rom, 0).isDone() && ok;
    }
    failUnless(run, ok, "the ROM was not reverted");
}

void listingWithPictures(benchmark::State& run, HistoryFixture& f) {
    bool ok = true;
    for (auto _ : run) {
        HistoryListing listing;
        ok = readHistoryListing(f.path("revert-pristine-after.bin"), defaultFirstCarOffset, listing)
                 .isDone() &&
             listing.sprites.size() == std::size_t(changesBeforeRevert) && ok;
    }
    failUnless(run, ok, "the history was not listed");
}

// The steps a recorded change adds: the digest of a 4 MiB ROM, the stretches where two of them differ, and
// reading the history of the earlier imports.
void stepRomDigest(benchmark::State& run, HistoryFixture&) {
    const QByteArray rom(romSize, 'x');
    for (auto _ : run)
        benchmark::DoNotOptimize(historyDigest(rom).constData());
}

void stepChangedBytes(benchmark::State& run, HistoryFixture&) {
    const QByteArray before(romSize, 'x');
    QByteArray after = before;
    after[qsizetype(romSize / 2)] = 'y';
    for (auto _ : run)
        benchmark::DoNotOptimize(changedBytes(before, after).data());
}

void stepReadHistory(benchmark::State& run, HistoryFixture& f) {
    QFile file(f.path("history.bin"));
    if (!file.open(QIODevice::ReadOnly))
        return run.SkipWithError("cannot read the ROM");
    const QByteArray rom = file.readAll();
    QString error;
    bool ok = true;
    for (auto _ : run)
        ok = readRomHistory(f.path("history.bin"), rom, &error, HistoryChanges::Skim).has_value() && ok;
    failUnless(run, ok, "the history was not read");
}

void limitWriteRom(benchmark::State& run, HistoryFixture& f) {
    bool ok = true;
    for (auto _ : run)
        ok = writeRomDurablyWithQt(f.path("limit.bin"), carBlockOffset(defaultFirstCarOffset, benchCar),
                                   *f.block) &&
             ok;
    failUnless(run, ok, "the ROM was not written");
}

} // namespace

int main(int argc, char** argv) {
    BenchApplication application(argc, argv);
    auto fixture = std::make_unique<HistoryFixture>();
    registerBenchmarks(*fixture, {
                                     {"Import/History", importWithHistory},
                                     {"Import/NoHistory", importWithoutHistory},
                                     {"Revert/ToFirst", revertToFirst},
                                     {"Listing/Pictures", listingWithPictures},
                                     {"Step/RomDigest", stepRomDigest},
                                     {"Step/ChangedBytes", stepChangedBytes},
                                     {"Step/ReadHistory", stepReadHistory},
                                     {"Limit/WriteRom", limitWriteRom},
                                 });
    return application.run({
        {"Import/History", "Import/NoHistory", Ratio::Of, 1.1},
        {"Revert/ToFirst", "Limit/WriteRom", Ratio::Of, 2.0},
    });
}
