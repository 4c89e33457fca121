// The change run over 32,700 files against the bare ChangeFileAttributes loop
// over the same files, in the same run; the ratios are printed at the end.
// Every iteration flips the hidden bit of every file (set, then clear), so
// that each file gets one write in every iteration of every benchmark. With
// the timer paused, every file is read back from the disk after the first
// and the last iteration, and every 100th after the others.
//
//   build/.../bench/change_run/change_run_benchmark --benchmark_enable_random_interleaving=true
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
#include "ReadBack.h"
#include "attribute_change/FileAttributesChangeModule.h"
#include "change_run/ChangeRun.h"
#include "change_run/ChangeRunHost.h"
#include "platform/AttributeBits.h"
#include "support/TempTree.h"

namespace {

constexpr int FileCount = 32700;
// Every 100th file is read back after the iterations between the first and the last.
constexpr std::size_t SampleStride = 100;
constexpr std::uint32_t Hidden = nerika::AttributeBits::Hidden;

// The scratch folder and its files, made once for the whole run.
std::unique_ptr<nerika::test::TempTree> scratch;
std::vector<std::string> paths;

// Answers OK at once and shows nothing.
class SilentHost : public nerika::ChangeRunHost {
public:
    void showMessage(nerika::ChangeRunMessage::Kind, const nerika::Failure&) override {}
    Answer confirmTargets(nerika::PathArrayView targets, const std::string&) override
    {
        listed = targets.size();
        return Answer::Ok;
    }
    void beginPhase(Phase, int) override {}
    void setProgressValue(int value) override { benchmark::DoNotOptimize(value); }
    void endPhase() override {}
    void freezeInput(bool) override {}
    void setPointer(Pointer) override {}
    std::size_t listed = 0;
};

// Iteration k sets the hidden bit when k is even and clears it when k is odd.
std::array<int, 8> flipSwitches(std::int64_t k)
{
    return k % 2 == 0 ? std::array<int, 8>{0, 1, 0, 0, 0, 0, 0, 0} : std::array<int, 8>{0, 0, 0, 0, 0, 1, 0, 0};
}

// The hidden bit that iteration k leaves on every file.
std::uint32_t hiddenAfter(std::int64_t k)
{
    return k % 2 == 0 ? Hidden : 0;
}

// How many of every `stride`-th file, read back, lack the hidden bit that
// iteration k should have left.
std::size_t unchangedFiles(std::int64_t k, std::size_t stride)
{
    return nerika::bench::countAttributesDiffering(paths, Hidden, hiddenAfter(k), stride);
}

// Skips the benchmark when `unchanged` is not 0; false then.
bool changedEveryFile(benchmark::State& state, std::size_t unchanged)
{
    if (unchanged == 0)
        return true;
    const std::string message = "the run did not change every file: " + std::to_string(unchanged) +
                                " of the files read back keep their old hidden bit";
    state.SkipWithError(message.c_str());
    return false;
}

void BM_BareChangeLoop(benchmark::State& state)
{
    std::int64_t k = 0;
    for (auto _ : state) {
        const bool set = k % 2 == 0;
        const std::uint32_t on = set ? Hidden : 0;
        const std::uint32_t off = set ? 0 : Hidden;
        for (const std::string& path : paths)
            benchmark::DoNotOptimize(nerika::ChangeFileAttributes(path, {on, off, true}));
        state.PauseTiming();
        const std::size_t unchanged = unchangedFiles(k, k == 0 ? 1 : SampleStride);
        ++k;
        state.ResumeTiming();
        if (!changedEveryFile(state, unchanged))
            return;
    }
    if (k > 0)
        changedEveryFile(state, unchangedFiles(k - 1, 1));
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
        request.change = nerika::AttributeChange::fromSwitches(flipSwitches(k));
        const nerika::ChangeRunResult result =
            nerika::ChangeRun(host, tables.TargetFiles, tables.FolderList, tables.collector).run(request);
        if (result.outcome != nerika::ChangeRunOutcome::Changed || host.listed != paths.size()) {
            state.SkipWithError("the run did not list and change every file");
            return;
        }
        state.PauseTiming();
        const std::size_t unchanged = unchangedFiles(k, k == 0 ? 1 : SampleStride);
        ++k;
        state.ResumeTiming();
        if (!changedEveryFile(state, unchanged))
            return;
    }
    if (k > 0)
        changedEveryFile(state, unchangedFiles(k - 1, 1));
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
