#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

namespace nerika::bench {

// The console report, followed by the ratio of each measured benchmark's time
// to its baseline's, both taken in the same run (wall-clock time per iteration).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // `measured` and `baseline` are benchmark function names (BM_...); a goal
    // of 0 reports the ratio without one.
    void addRatio(std::string measured, std::string baseline, double goal);

    void ReportRuns(const std::vector<Run>& reports) override;
    void Finalize() override;

private:
    struct Ratio {
        std::string measured;
        std::string baseline;
        double goal;
    };
    struct Total {
        double seconds = 0;
        double iterations = 0;
    };
    std::vector<Ratio> m_ratios;
    std::map<std::string, Total> m_totals;
};

// Runs the registered benchmarks with the reporter; for main().
int runWithRatios(int argc, char** argv, RatioReporter& reporter);

} // namespace nerika::bench
