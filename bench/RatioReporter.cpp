/*
 * Gathers each benchmark's seconds while the console table is printed, then prints the requested
 * ratios at the end. ReportRuns fills secondsByName_, and Finalize reads it, so ratios can pair
 * benchmarks reported in any order. measured must accept a ratio before printRatio looks up and
 * divides its times.
 */
#include "RatioReporter.h"
#include <cstdio>
#include <ostream>
#include <utility>

namespace {

// A time in the unit that suits it best.
std::string formatSeconds(double seconds) {
    char text[32];
    // 0.0025 gives "2.500 ms"; 0.0005 falls below the limit and gives "500.00 us".
    if (seconds >= 1e-3)
        std::snprintf(text, sizeof text, "%.3f ms", seconds * 1e3);
    else
        std::snprintf(text, sizeof text, "%.2f us", seconds * 1e6);
    return text;
}

} // namespace

RatioReporter::RatioReporter(std::vector<Ratio> ratios)
    : ConsoleReporter(OO_Tabular), ratios_(std::move(ratios)) {}

void RatioReporter::ReportRuns(const std::vector<Run>& reports) {
    ConsoleReporter::ReportRuns(reports);
    for (const Run& run : reports) {
        if (run.error_occurred)
            continue;
        const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
        // Repeated runs report repetitions above 1, so their single measurements are skipped and
        // the median stands for them.
        const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
        if (!median && !single)
            continue;
        // Adjusted times are per iteration in the run's own unit; dividing makes them comparable:
        // 2.5 ms / 1e3 = 0.0025 s.
        const double unit = benchmark::GetTimeUnitMultiplier(run.time_unit);
        secondsByName_[run.run_name.function_name] = {run.GetAdjustedRealTime() / unit,
                                                      run.GetAdjustedCPUTime() / unit};
    }
}

void RatioReporter::Finalize() {
    ConsoleReporter::Finalize();
    std::ostream& out = GetOutputStream();
    bool headed = false;
    for (const Ratio& ratio : ratios_) {
        if (!measured(ratio))
            continue; // filtered out, or failed
        // The heading waits for the first printable ratio, so a run without one prints none.
        if (!headed)
            out << "\nRatios (real time; CPU time in brackets):\n";
        headed = true;
        printRatio(ratio);
    }
    out.flush();
}

bool RatioReporter::measured(const Ratio& ratio) const {
    const auto subject = secondsByName_.find(ratio.subject);
    const auto reference = secondsByName_.find(ratio.reference);
    // Either side can be the divisor, so zero times are refused too.
    return subject != secondsByName_.end() && reference != secondsByName_.end() && subject->second.real > 0 &&
           reference->second.real > 0 && subject->second.cpu > 0 && reference->second.cpu > 0;
}

void RatioReporter::printRatio(const Ratio& ratio) {
    const Seconds s = secondsByName_.at(ratio.subject), r = secondsByName_.at(ratio.reference);
    const bool faster = ratio.kind == Ratio::Faster;
    // With subject 2 ms and reference 3 ms, Faster gives 1.50x and Of gives 0.67x.
    const double times = faster ? r.real / s.real : s.real / r.real;
    const double cpuTimes = faster ? r.cpu / s.cpu : s.cpu / r.cpu;
    char line[320];
    std::snprintf(line, sizeof line, "  %-22s %10s  %6.2fx [%6.2fx] %-11s %-24s %10s", ratio.subject.c_str(),
                  formatSeconds(s.real).c_str(), times, cpuTimes, faster ? "faster than" : "of",
                  ratio.reference.c_str(), formatSeconds(r.real).c_str());
    std::ostream& out = GetOutputStream();
    out << line;
    if (ratio.goal > 0) {
        const bool met = faster ? times >= ratio.goal : times <= ratio.goal;
        std::snprintf(line, sizeof line, "   goal %s %.1fx: %s", faster ? ">=" : "<=", ratio.goal,
                      met ? "met" : "NOT met");
        out << line;
    }
    out << '\n';
}
