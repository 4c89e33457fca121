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

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "attribute_change/FileAttributesChangeModule.h"
#include "file_selection/GetSelectedFileModule.h"
#include "file_selection/PathArray.h"
#include "main_window/ChangeRun.h"
#include "main_window/ChangeRunHost.h"
#include "platform/AttributeBits.h"

namespace fs = std::filesystem;

namespace {

constexpr int FileCount = 32700;

// The scratch folder with its files, made once for the whole run.
struct Files {
    Files()
    {
        const char* tmp = std::getenv("TMPDIR");
        const fs::path base = tmp && *tmp ? fs::path(tmp) : fs::temp_directory_path();
        root = base / ("nerika-bench-" + std::to_string(std::random_device()()));
        fs::create_directories(root / "many");
        for (int i = 0; i < FileCount; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "f%05d.txt", i);
            const fs::path file = root / "many" / name;
            std::ofstream(file) << "x";
            paths.push_back(file.string());
        }
    }
    ~Files()
    {
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    fs::path root;
    std::vector<std::string> paths;
};

std::unique_ptr<Files> files;

// Answers OK at once and shows nothing.
class SilentHost : public nerika::ChangeRunHost {
public:
    void showMessage(const std::string&) override {}
    bool confirmTargets(std::span<const std::string> targets, const std::string&) override
    {
        listed = targets.size();
        return false;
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
        for (const std::string& path : files->paths)
            benchmark::DoNotOptimize(nerika::ChangeFileAttributes(path, on, off, true));
    }
}

void runChange(benchmark::State& state, bool wholeTree)
{
    nerika::PathArray TargetFiles = nerika::makePathArray();
    nerika::PathArray FolderList = nerika::makePathArray();
    nerika::GetSelectedFileModule collector;
    SilentHost host;
    nerika::ChangeRunOptions options;
    options.currentFolder = (files->root / "many").string();
    options.wholeTree = wholeTree;
    options.IncludeSubfolders = wholeTree;
    if (!wholeTree)
        options.selectedPaths = files->paths;
    std::int64_t k = 0;
    for (auto _ : state) {
        options.attributeSwitches = flipSwitches(k++);
        const nerika::ChangeRunResult result = nerika::ChangeRun(host, TargetFiles, FolderList, collector).run(options);
        if (result.outcome != nerika::ChangeRunOutcome::Changed || host.listed != files->paths.size())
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

// Keeps the median of every benchmark for the ratios.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    MedianReporter()
        : ConsoleReporter(OO_None)
    {
    }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.aggregate_name == "median")
                medians[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> medians;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    files = std::make_unique<Files>();
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto baseline = reporter.medians.find("BM_BareChangeLoop");
    if (baseline != reporter.medians.end() && baseline->second > 0) {
        for (const auto& [name, median] : reporter.medians) {
            if (name != baseline->first)
                std::cout << name << " / BM_BareChangeLoop (medians): " << median / baseline->second << "x\n";
        }
    }
    benchmark::Shutdown();
    files.reset();
    return 0;
}
