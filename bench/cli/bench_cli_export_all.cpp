// export-all as people run it, a whole process from start to exit, on a 4 MiB synthetic ROM, in the same run
// as minimal_export_all, which does the same reads and picture writes with plain Qt and nothing else:
//   ExportAll/Cli      vortigan-cars-cli export-all ROM DIR
//   ExportAll/Minimal  minimal_export_all ROM DIR
//   ExportAll/MinimalSaveFile  the same, each file through QSaveFile (synced to the disk, then renamed), as
//                      every file this program writes is; for information
// child_cpu is the processor time of the program run (user and system), beside the time waited for it.
// Run from a Release build, for example:
//   build/bench/cli/bench_cli_export_all --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include "BenchApplication.h"
#include "SyntheticRom.h"
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace {

constexpr std::int64_t romSize = 4 * 1024 * 1024;

struct ExportAllFixture {
    ExportAllFixture() {
        if (!folder.isValid() || !writeSyntheticRom(rom, romSize, 20240611) ||
            !QDir(folder.path()).mkdir(QStringLiteral("cli")) ||
            !QDir(folder.path()).mkdir(QStringLiteral("minimal")))
            qFatal("cannot write the synthetic ROM");
    }

    QTemporaryDir folder;
    const QString rom = folder.filePath(QStringLiteral("synthetic.bin"));
    const QString cliFolder = folder.filePath(QStringLiteral("cli"));
    const QString minimalFolder = folder.filePath(QStringLiteral("minimal"));
};

// Runs program to its end; false, with the reason in error, unless it exits with 0.
bool runToEnd(const QString& program, const QStringList& arguments, QString& error) {
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        error = QStringLiteral("%1 failed: %2 (exit %3)")
                    .arg(program, process.errorString())
                    .arg(process.exitCode());
        return false;
    }
    return true;
}

// User and system time of every child process that has ended so far.
double childSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void runProgram(benchmark::State& state, const QString& program, const QStringList& arguments) {
    QString error;
    const double before = childSeconds();
    for (auto _ : state)
        if (!runToEnd(program, arguments, error)) {
            state.SkipWithError(error.toStdString().c_str());
            break;
        }
    state.counters["child_cpu"] =
        benchmark::Counter(childSeconds() - before, benchmark::Counter::kAvgIterations);
}

void cli(benchmark::State& state, ExportAllFixture& fixture) {
    runProgram(state, QStringLiteral(CLI_PROGRAM),
               {QStringLiteral("export-all"), fixture.rom, fixture.cliFolder});
}

void minimal(benchmark::State& state, ExportAllFixture& fixture) {
    runProgram(state, QStringLiteral(MINIMAL_PROGRAM), {fixture.rom, fixture.minimalFolder});
}

void minimalSaveFile(benchmark::State& state, ExportAllFixture& fixture) {
    runProgram(state, QStringLiteral(MINIMAL_PROGRAM),
               {QStringLiteral("--save-file"), fixture.rom, fixture.minimalFolder});
}

} // namespace

int main(int argc, char** argv) {
    BenchApplication application(argc, argv);
    ExportAllFixture fixture;
    registerBenchmarks<ExportAllFixture>(fixture, {{"ExportAll/Cli", cli},
                                                   {"ExportAll/Minimal", minimal},
                                                   {"ExportAll/MinimalSaveFile", minimalSaveFile}});
    return application.run({{"ExportAll/Cli", "ExportAll/Minimal", Ratio::Of, 1.3},
                            {"ExportAll/Cli", "ExportAll/MinimalSaveFile", Ratio::Of, 0}});
}
