// The change run over 32,700 files against the bare ChangeFileAttributes loop
// over the same files, in the same run; the ratios are printed at the end.
// Every iteration flips the hidden bit of every file (set, then clear), so
// that each file gets one write in every iteration of every benchmark.
//
//   build/.../bench/main_window/change_run_benchmark --benchmark_enable_random_interleaving=true
//
// (interleaving spreads the repetitions of the three over the run, so that a
// busy machine weighs on all of them alike)

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "BenchTrees.h"
#include "CollectionTables.h"
#include "RatioReporter.h"
#include "attribute_change/FileAttributesChangeModule.h"
#include "change_run/ChangeRun.h"
#include "change_run/ChangeRunHost.h"
#include "platform/AttributeBits.h"
#include "support/TempTree.h"

namespace {

constexpr int FileCount = 32700;

// The scratch folder and its files, made once for the whole run.
std::unique_ptr<nerika::test::TempTree> scratch;
std::vector<std::string> paths;

// Answers OK at once and shows nothing.
class SilentHost : public nerika::ChangeRunHost {
public:
    void showMessage(nerika::ChangeRunMessage::Kind, const nerika::FailureReason&) override {}
    Answer confirmTargets(std::span<const std::string> targets, const std::string&) override
    {
        listed = targets.size();
        return Answer::Ok;
    }
    void setProgressVisible(bool) override {}
    void setProgressMaximum(int) override {}
    void setProgressValue(int value) override { benchmark::DoNotOptimize(value); }
    void setPointer(Pointer) override {}
    std::size_t listed = 0;
};

// Iteration k sets the hidden bit when k is even and clears it when k is odd.
std::array<int, 8> flipSwitches(std::int64_t k)
{
    return k % 2 == 0 ? std::array<int, 8>{0, 1, 0, 0, 0, 0, 0, 0} : std::array<int, 8>{0, 0, 0, 0, 0, 1, 0, 0};
}

void BM_BareChangeLoop(benchmark::State& state)
{
    std::int64_t k = 0;
    for (auto _ : state) {
        const bool set = k++ % 2 == 0;
        const auto on = static_cast<std::int16_t>(set ? nerika::AttributeBits::Hidden : 0);
        const auto off = static_cast<std::int16_t>(set ? 0 : nerika::AttributeBits::Hidden);
        for (const std::string& path : paths)
            benchmark::DoNotOptimize(nerika::ChangeFileAttributes(path, on, off, true));
    }
}

void runChange(benchmark::State& state, bool wholeTree)
{
    nerika::bench::CollectionTables tables;
    SilentHost host;
    nerika::ChangeRunRequest request;
    request.folder = scratch->root();
    if (wholeTree)
        request.filter = nerika::FileFilter{{}, 0, false, true};
    else
        request.chosenFiles = paths;
    std::int64_t k = 0;
    for (auto _ : state) {
        request.masks = nerika::AttributeMasks::fromSwitches(flipSwitches(k++));
        const nerika::ChangeRunResult result =
            nerika::ChangeRun(host, tables.TargetFiles, tables.FolderList, tables.collector).run(request);
        if (result.outcome != nerika::ChangeRunOutcome::Changed || host.listed != paths.size())
            state.SkipWithError("the run did not change every file");
    }
}

void BM_ChangeRunSelectedEntries(benchmark::State& state)
{
    runChange(state, false);
}

void BM_ChangeRunWholeTree(benchmark::State& state)
{
    runChange(state, true);
}

BENCHMARK(BM_BareChangeLoop)->Unit(benchmark::kMillisecond)->Iterations(4)->Repetitions(5)->UseRealTime();
BENCHMARK(BM_ChangeRunSelectedEntries)->Unit(benchmark::kMillisecond)->Iterations(4)->Repetitions(5)->UseRealTime();
BENCHMARK(BM_ChangeRunWholeTree)->Unit(benchmark::kMillisecond)->Iterations(4)->Repetitions(5)->UseRealTime();

bool makeFiles()
{
    scratch = std::make_unique<nerika::test::TempTree>();
    paths = nerika::bench::makeFlatFiles(scratch->root(), FileCount);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // With repetitions, the ratios are those of the medians.
    nerika::bench::RatioReporter reporter;
    reporter.addRatio("BM_ChangeRunSelectedEntries", "BM_BareChangeLoop", 0);
    reporter.addRatio("BM_ChangeRunWholeTree", "BM_BareChangeLoop", 0);
    const int result = nerika::bench::runWithRatios(argc, argv, reporter, makeFiles);
    scratch.reset();
    return result;
}
