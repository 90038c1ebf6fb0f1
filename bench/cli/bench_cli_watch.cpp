// watch as people leave it running, a process on a 4 MiB synthetic ROM, against import-sheet run alone:
//   Watch/SaveToRom    a complete sheet renamed into the folder, to the ROM replaced on disk (seen through
//                      inotify on the ROM's folder); one iteration a save, sheets of two cars' blocks by
//                      turns
//   ImportSheet/Alone  vortigan-cars-cli import-sheet of the same sheets, from start to exit: the floor
//   Watch/Idle         watch with nothing changing: its processor time (user and system) over the idle time
// Each reports the median and the 95th percentile of its saves (median_ms, p95_ms), or idle_cpu_ms, and a
// summary against the goals follows the table. Own flags, before Google Benchmark's:
//   --saves=N          saves timed in each of the first two (default 50)
//   --idle-seconds=S   how long Watch/Idle watches (default 60)
// Run from a Release build, for example:
//   build/bench/cli/bench_cli_watch
//   build/bench/cli/bench_cli_watch --idle-seconds=5 --saves=20     (a quick look)
#include "BenchApplication.h"
#include "SyntheticRom.h"
#include "cli/SheetWatcher.h"
#include "editor/CarEditor.h"
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <functional>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::int64_t romSize = 4 * 1024 * 1024;

struct Settings {
    int saves = 50;
    int idleSeconds = 60;
};

struct Figures {
    double median = 0;
    double p95 = 0;
};

// The figures of a list of times in seconds.
Figures figuresOf(std::vector<double> seconds) {
    std::sort(seconds.begin(), seconds.end());
    if (seconds.empty())
        return {};
    return {seconds[seconds.size() / 2], seconds[std::min(seconds.size() - 1, seconds.size() * 95 / 100)]};
}

struct WatchFixture {
    explicit WatchFixture(Settings given) : settings(given) {
        if (!folder.isValid() || !writeSyntheticRom(rom, romSize, 20240611) || !QDir().mkpath(sheets))
            qFatal("cannot write the synthetic ROM");
        // Two sheets, of two cars of the ROM, so that every save changes the ROM.
        vortigan::CarEditor editor;
        editor.openRom(rom);
        for (int i = 0; i < 2; ++i) {
            editor.chooseCar(i + 2);
            const QString file = folder.filePath(QStringLiteral("sheet-%1.png").arg(i));
            if (!editor.saveSpriteSheet(file).isDone())
                qFatal("cannot save a sheet");
            QFile sheet(file);
            if (!sheet.open(QIODevice::ReadOnly))
                qFatal("cannot read a sheet");
            sheetBytes[i] = sheet.readAll();
            sheetFiles[i] = file;
        }
    }

    Settings settings;
    QTemporaryDir folder;
    const QString rom = folder.filePath(QStringLiteral("synthetic.bin"));
    const QString sheets = folder.filePath(QStringLiteral("sheets"));
    const QString sheet = QDir(sheets).filePath(QStringLiteral("01-kestrane.png"));
    QByteArray sheetBytes[2];
    QString sheetFiles[2];
    Figures watchFigures, floorFigures;
    double idleCpuMs = -1;
};

// watch on the fixture's ROM and folder, started and waited for until it says what it watches.
class WatchProcess {
  public:
    explicit WatchProcess(const WatchFixture& fixture) {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral(CLI_PROGRAM), {QStringLiteral("watch"), fixture.rom, fixture.sheets});
        while (process_.waitForReadyRead(-1))
            if (process_.readAll().contains("watching"))
                return;
    }
    ~WatchProcess() {
        process_.terminate();
        process_.waitForFinished(-1);
    }
    bool running() const { return process_.state() == QProcess::Running; }
    // User and system time so far, in milliseconds, from /proc.
    double cpuMs() const {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(process_.processId()));
        if (!stat.open(QIODevice::ReadOnly))
            return -1;
        const QByteArray line = stat.readAll();
        // The fields after the command name in brackets, which may hold spaces: utime and stime are the 12th
        // and 13th of them.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 13)
            return -1;
        return double(fields[11].toLongLong() + fields[12].toLongLong()) * 1000.0 /
               double(sysconf(_SC_CLK_TCK));
    }

  private:
    QProcess process_;
};

// inotify on a folder, for files renamed into it.
class RenameWatch {
  public:
    explicit RenameWatch(const QString& folder) : fd_(inotify_init1(IN_CLOEXEC)) {
        if (fd_ < 0 || inotify_add_watch(fd_, QFile::encodeName(folder).constData(), IN_MOVED_TO) < 0)
            qFatal("cannot watch %s", qPrintable(folder));
    }
    ~RenameWatch() { close(fd_); }
    // Waits until name is renamed into the folder; false after ten seconds without.
    bool waitFor(const QByteArray& name) {
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            pollfd ready{fd_, POLLIN, 0};
            if (poll(&ready, 1, 10'000) != 1)
                return false;
            const ssize_t got = read(fd_, buffer, sizeof buffer);
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0 && name == event->name)
                    return true;
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
    }

  private:
    int fd_;
};

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

// Times each save (the two sheets by turns): prepare, untimed, then save; their figures, also as counters.
Figures timeSaves(benchmark::State& state, const std::function<bool(int turn)>& prepare,
                  const std::function<bool(int turn)>& save, const char* failure) {
    std::vector<double> seconds;
    int turn = 0;
    for (auto _ : state) {
        if (!prepare(turn)) {
            state.SkipWithError("cannot write the sheet");
            break;
        }
        QElapsedTimer clock;
        clock.start();
        if (!save(turn)) {
            state.SkipWithError(failure);
            break;
        }
        seconds.push_back(double(clock.nsecsElapsed()) / 1e9);
        state.SetIterationTime(seconds.back());
        turn = 1 - turn;
    }
    const Figures figures = figuresOf(seconds);
    state.counters["median_ms"] = figures.median * 1e3;
    state.counters["p95_ms"] = figures.p95 * 1e3;
    return figures;
}

void saveToRom(benchmark::State& state, WatchFixture& fixture) {
    WatchProcess watch(fixture);
    if (!watch.running()) {
        state.SkipWithError("watch did not start");
        return;
    }
    RenameWatch romFolder(fixture.folder.path());
    const QByteArray romName = QFile::encodeName(QFileInfo(fixture.rom).fileName());
    const QString temporary = QDir(fixture.sheets).filePath(QStringLiteral(".saving.tmp"));
    fixture.watchFigures = timeSaves(
        state, [&](int turn) { return writeFile(temporary, fixture.sheetBytes[turn]); },
        [&](int) {
            return std::rename(QFile::encodeName(temporary), QFile::encodeName(fixture.sheet)) == 0 &&
                   romFolder.waitFor(romName);
        },
        "the ROM was not replaced");
}

void importSheetAlone(benchmark::State& state, WatchFixture& fixture) {
    fixture.floorFigures = timeSaves(
        state, [](int) { return true; },
        [&](int turn) {
            QProcess process;
            process.setProcessChannelMode(QProcess::ForwardedChannels);
            process.start(QStringLiteral(CLI_PROGRAM), {QStringLiteral("import-sheet"), fixture.rom,
                                                        QStringLiteral("1"), fixture.sheetFiles[turn]});
            return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit &&
                   process.exitCode() == 0;
        },
        "import-sheet failed");
}

void idle(benchmark::State& state, WatchFixture& fixture) {
    for (auto _ : state) {
        WatchProcess watch(fixture);
        const double before = watch.cpuMs();
        QElapsedTimer clock;
        clock.start();
        // Nothing at all happens meanwhile; the sleep is the measurement.
        ::sleep(unsigned(fixture.settings.idleSeconds));
        fixture.idleCpuMs = watch.cpuMs() - before;
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        if (!watch.running() || before < 0)
            state.SkipWithError("watch did not run");
    }
    state.counters["idle_cpu_ms"] = fixture.idleCpuMs;
}

// Takes this program's own flags out of argv, before Google Benchmark sees them.
Settings takeSettings(int& argc, char** argv) {
    Settings settings;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--saves=", 8) == 0)
            settings.saves = std::max(1, std::atoi(argv[i] + 8));
        else if (std::strncmp(argv[i], "--idle-seconds=", 15) == 0)
            settings.idleSeconds = std::max(0, std::atoi(argv[i] + 15));
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;
    return settings;
}

} // namespace

int main(int argc, char** argv) {
    const Settings settings = takeSettings(argc, argv);
    BenchApplication application(argc, argv);
    WatchFixture fixture(settings);
    const auto add = [&](const char* name, void (*body)(benchmark::State&, WatchFixture&), int iterations) {
        benchmark::RegisterBenchmark(name,
                                     [&fixture, body](benchmark::State& state) { body(state, fixture); })
            ->UseManualTime()
            ->Iterations(iterations)
            ->Unit(benchmark::kMillisecond);
    };
    add("Watch/SaveToRom", saveToRom, settings.saves);
    add("ImportSheet/Alone", importSheetAlone, settings.saves);
    add("Watch/Idle", idle, 1);
    const int status = application.run({{"Watch/SaveToRom", "ImportSheet/Alone", Ratio::Of, 0}});

    const double settleMs = double(vortigan::cli::SheetWatcher::settleTime.count());
    const double limitMs = 1.5 * fixture.floorFigures.median * 1e3 + settleMs;
    std::printf("\nSave to ROM replaced: median %.1f ms, 95th percentile %.1f ms (goal <= 100 ms each)\n"
                "import-sheet alone: median %.1f ms, 95th percentile %.1f ms; 1.5 x its median + the %.0f ms "
                "settle time = %.1f ms (goal: the median save within it: %s)\n"
                "Idle: %.0f ms of processor time in %d s (goal <= 10 ms)\n",
                fixture.watchFigures.median * 1e3, fixture.watchFigures.p95 * 1e3,
                fixture.floorFigures.median * 1e3, fixture.floorFigures.p95 * 1e3, settleMs, limitMs,
                fixture.watchFigures.median * 1e3 <= limitMs ? "yes" : "no", fixture.idleCpuMs,
                settings.idleSeconds);
    return status;
}
