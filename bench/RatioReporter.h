#pragma once
#include <benchmark/benchmark.h>
#include <map>
#include <string>
#include <vector>

// A ratio of two benchmarks of the same run, printed after the results.
struct Ratio {
    enum Kind {
        Of,     // subject / reference; a goal is an upper bound
        Faster, // reference / subject, how many times faster the subject is; a goal is a lower bound
    };
    std::string subject; // benchmark names as registered
    std::string reference;
    Kind kind = Of;
    double goal = 0; // 0: shown for information
};

// The console table, followed by the ratios asked for. Each benchmark counts with the median of its
// repetitions when there are several, and with its one measurement otherwise. Goals are judged on real
// (wall-clock) time, since file work that waits on the system is part of what a user waits for; the ratio of
// CPU time (of the benchmark's own thread) is shown beside it.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    explicit RatioReporter(std::vector<Ratio> ratios);

    void ReportRuns(const std::vector<Run>& reports) override;
    void Finalize() override;

  private:
    bool measured(const Ratio& ratio) const;
    void printRatio(const Ratio& ratio);

    std::vector<Ratio> ratios_;
    struct Seconds {
        double real;
        double cpu;
    };
    std::map<std::string, Seconds> secondsByName_;
};
