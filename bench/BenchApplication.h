#pragma once
#include "RatioReporter.h"
#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <utility>
#include <vector>

// The frame of a benchmark program: Google Benchmark's flags, then a Qt application without widgets (the
// benchmarks call the editor library directly). Make the benchmarks' fixtures after it and let them go
// before it.
class BenchApplication {
  public:
    BenchApplication(int& argc, char** argv);

    // Runs the benchmarks chosen by the flags and prints the ratios; the program's exit code.
    int run(std::vector<Ratio> ratios);

  private:
    int& argc_;
    char** argv_;
    QCoreApplication application_;
};

// Marks the run as failed, with what went wrong, unless ok.
inline void failUnless(benchmark::State& run, bool ok, const char* what) {
    if (!ok)
        run.SkipWithError(what);
}

// Registers each named benchmark body to run on fixture, timed in real time and reported in microseconds.
template <class Fixture>
void registerBenchmarks(
    Fixture& fixture, std::vector<std::pair<const char*, void (*)(benchmark::State&, Fixture&)>> benchmarks) {
    for (const auto& [name, body] : benchmarks)
        benchmark::RegisterBenchmark(name,
                                     [&fixture, body = body](benchmark::State& run) { body(run, fixture); })
            ->UseRealTime()
            ->Unit(benchmark::kMicrosecond);
}
