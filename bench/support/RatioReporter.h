#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

namespace nerika::bench {

// The console report, followed by the ratio of each measured benchmark's time
// to its baseline's, both taken in the same run (wall-clock time per
// iteration; for a benchmark run with repetitions, the median of them).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // `measured` and `baseline` are benchmark function names (BM_...), with
    // the arguments after a "/" for a benchmark that takes them
    // ("BM_Drop/1000"); a goal of 0 reports the ratio without one.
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
    // Seconds per iteration of the benchmark `name`; 0 when it did not run.
    double secondsPerIteration(const std::string& name) const;

    std::vector<Ratio> m_ratios;
    std::map<std::string, Total> m_totals;
    std::map<std::string, double> m_medians;
};

// Runs the registered benchmarks with the reporter; for main(). `prepare`
// (when given) makes what they run on, once the command line has been read
// and before the first of them starts; when it returns false, nothing runs
// and the result is 1.
int runWithRatios(int argc, char** argv, RatioReporter& reporter, const std::function<bool()>& prepare = {});

} // namespace nerika::bench
