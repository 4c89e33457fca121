/*
 * Sums wall-clock seconds and iterations per benchmark function as results arrive, then divides
 * the averages of each registered pair once the normal console report is done. Pairs must be added
 * before runWithRatios, since the ratios are printed while it runs. A pair with a name that has no
 * counted run is left out silently.
 */
#include "RatioReporter.h"

#include <cstdio>

namespace nerika::bench {

void RatioReporter::addRatio(std::string measured, std::string baseline, double goal)
{
    m_ratios.push_back({std::move(measured), std::move(baseline), goal});
}

void RatioReporter::ReportRuns(const std::vector<Run>& reports)
{
    for (const Run& run : reports) {
        // Aggregate rows such as means and medians would count the repetitions again; skipping
        // zero iterations also keeps the divisors in Finalize above zero.
        if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0)
            continue;
        Total& total = m_totals[run.run_name.function_name];
        total.seconds += run.real_accumulated_time;
        total.iterations += static_cast<double>(run.iterations);
    }
    ConsoleReporter::ReportRuns(reports);
}

void RatioReporter::Finalize()
{
    ConsoleReporter::Finalize();
    std::printf("\nRatios to the baseline of the same run (wall-clock time per iteration):\n");
    for (const Ratio& ratio : m_ratios) {
        const auto measured = m_totals.find(ratio.measured);
        const auto baseline = m_totals.find(ratio.baseline);
        if (measured == m_totals.end() || baseline == m_totals.end() || baseline->second.seconds <= 0)
            continue;
        // Weighted by iterations: runs of 2 s over 4 and 1 s over 1 give 3 / 5 = 0.6 s, not 0.75
        // s, the mean of their averages.
        const double measuredTime = measured->second.seconds / measured->second.iterations;
        const double baselineTime = baseline->second.seconds / baseline->second.iterations;
        const double value = measuredTime / baselineTime;
        if (ratio.goal > 0)
            std::printf("  %-28s / %-28s = %5.2fx (goal %.2fx: %s)\n", ratio.measured.c_str(),
                        ratio.baseline.c_str(), value, ratio.goal, value <= ratio.goal ? "met" : "missed");
        else
            std::printf("  %-28s / %-28s = %5.2fx\n", ratio.measured.c_str(), ratio.baseline.c_str(), value);
    }
    std::fflush(stdout);
}

int runWithRatios(int argc, char** argv, RatioReporter& reporter)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

} // namespace nerika::bench
