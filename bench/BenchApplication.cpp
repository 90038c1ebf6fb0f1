/*
 * Takes the benchmark flags out before Qt reads the arguments, which relies on argc_ being
 * declared before application_. An argument still unrecognized in run gives 1 before a benchmark
 * starts.
 */
#include "BenchApplication.h"
#include <benchmark/benchmark.h>

namespace {

int& takeBenchmarkFlags(int& argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    return argc;
}

} // namespace

BenchApplication::BenchApplication(int& argc, char** argv)
    : argc_(takeBenchmarkFlags(argc, argv)), argv_(argv), application_(argc_, argv_) {}

int BenchApplication::run(std::vector<Ratio> ratios) {
    if (benchmark::ReportUnrecognizedArguments(argc_, argv_))
        return 1;
    RatioReporter reporter(std::move(ratios));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
