/*
 * Collects the times of finished benchmarks and prints how measured ones compare with their
 * baselines. ReportRuns files each usable run under its name while the normal console report goes
 * on; Finalize then looks both names of each ratio up through secondsPerIteration. Ratios must
 * therefore be added before runWithRatios starts the benchmarks, and their names must match the
 * keys that keyOf builds.
 */
#include "RatioReporter.h"

#include <cstdio>

namespace nerika::bench {

namespace {

// The name a ratio uses for the run: the function, and its arguments if any.
std::string keyOf(const benchmark::BenchmarkReporter::Run& run)
{
    // Only the function name and arguments go into the key; settings such as a minimum time or a
    // repetition count are left out, so addRatio names need not carry them.
    const auto& name = run.run_name;
    return name.args.empty() ? name.function_name : name.function_name + "/" + name.args;
}

} // namespace

void RatioReporter::addRatio(std::string measured, std::string baseline, double goal)
{
    m_ratios.push_back({std::move(measured), std::move(baseline), goal});
}

void RatioReporter::ReportRuns(const std::vector<Run>& reports)
{
    for (const Run& run : reports) {
        if (run.error_occurred || run.iterations == 0)
            continue;
        if (run.run_type == Run::RT_Iteration) {
            // Repetitions share one key and add up: 1 s for 100 iterations and 2 s for 100 more
            // give 3 s over 200, or 0.015 s each.
            Total& total = m_totals[keyOf(run)];
            total.seconds += run.real_accumulated_time;
            total.iterations += static_cast<double>(run.iterations);
        } else if (run.aggregate_name == "median") {
            // Every repetition ran the same number of iterations.
            m_medians[keyOf(run)] = run.real_accumulated_time / static_cast<double>(run.iterations);
        }
    }
    ConsoleReporter::ReportRuns(reports);
}

double RatioReporter::secondsPerIteration(const std::string& name) const
{
    // A median is preferred to the total, since one slow repetition would pull the total up.
    if (const auto median = m_medians.find(name); median != m_medians.end())
        return median->second;
    const auto total = m_totals.find(name);
    if (total == m_totals.end() || total->second.iterations <= 0)
        return 0;
    return total->second.seconds / total->second.iterations;
}

void RatioReporter::Finalize()
{
    ConsoleReporter::Finalize();
    std::printf("\nRatios to the baseline of the same run (wall-clock time per iteration):\n");
    for (const Ratio& ratio : m_ratios) {
        const double measuredTime = secondsPerIteration(ratio.measured);
        const double baselineTime = secondsPerIteration(ratio.baseline);
        // A filter on the command line may have left out either side; skipping the pair also keeps
        // a zero out of the division below.
        if (measuredTime <= 0 || baselineTime <= 0)
            continue;
        // 3 s against 2 s gives 1.50x, which still meets a goal of 1.50.
        const double value = measuredTime / baselineTime;
        if (ratio.goal > 0)
            std::printf("  %-28s / %-28s = %5.2fx (goal %.2fx: %s)\n", ratio.measured.c_str(),
                        ratio.baseline.c_str(), value, ratio.goal, value <= ratio.goal ? "met" : "missed");
        else
            std::printf("  %-28s / %-28s = %5.2fx\n", ratio.measured.c_str(), ratio.baseline.c_str(), value);
    }
    std::fflush(stdout);
}

int runWithRatios(int argc, char** argv, RatioReporter& reporter, const std::function<bool()>& prepare)
{
    benchmark::Initialize(&argc, argv);
    // Initialize has taken out the options it knows, so whatever remains is an error, found before
    // prepare spends time on making files.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (prepare && !prepare()) {
        benchmark::Shutdown();
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

} // namespace nerika::bench
