// FileSystemService::copyfolder of 1 GiB in 10,000 files (100 folders of 100
// files), on the machine's threads and on one, against `cp -a` of the same
// tree in the same run; the ratios are printed at the end. Each iteration copies into a fresh destination; making
// and removing it is not timed, nor is the check after each copy that the
// destination holds every file with its size, and every 100th with its bytes.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "BenchTrees.h"
#include "RatioReporter.h"
#include "ReadBack.h"
#include "platform/FileSystemService.h"
#include "support/TempTree.h"

namespace {

constexpr int FolderCount = 100;
constexpr int FilesPerFolder = 100;
constexpr std::size_t FileSize = (std::size_t{1} << 30) / (FolderCount * FilesPerFolder);

std::unique_ptr<nerika::test::TempTree> tree;

bool buildTree()
{
    tree = std::make_unique<nerika::test::TempTree>();
    std::string content(FileSize, '\0');
    unsigned seed = 12345;
    for (int f = 0; f < FolderCount; ++f) {
        const std::string folder = "src/folder" + std::to_string(f);
        for (int i = 0; i < FilesPerFolder; ++i) {
            for (char& c : content) {
                seed = seed * 1103515245u + 12345u;
                c = static_cast<char>(seed >> 24);
            }
            tree->addFile(folder + "/file" + std::to_string(i) + ".bin", content);
        }
    }
    return true;
}

void freshDestination()
{
    std::filesystem::remove_all(tree->path("dest"));
    std::filesystem::create_directory(tree->path("dest"));
}

// Compares the destination with the source, with the timer paused; skips the
// benchmark when the copy is not whole.
bool copiedEverything(benchmark::State& state)
{
    state.PauseTiming();
    const std::string difference = nerika::bench::differenceOfCopy(tree->path("src"), tree->path("dest"), 100);
    state.ResumeTiming();
    if (difference.empty())
        return true;
    state.SkipWithError(("the copy is not whole: " + difference).c_str());
    return false;
}

void BM_CpA(benchmark::State& state)
{
    const std::string command = "cp -a '" + tree->path("src") + "/.' '" + tree->path("dest") + "'";
    for (auto _ : state) {
        state.PauseTiming();
        freshDestination();
        state.ResumeTiming();
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("cp -a failed");
            return;
        }
        if (!copiedEverything(state))
            return;
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(FileSize) * FolderCount * FilesPerFolder);
}
BENCHMARK(BM_CpA)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Argument: the threads (0: as many as the machine runs, at most 16).
void BM_CopyFolder(benchmark::State& state)
{
    const auto threads = static_cast<unsigned>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        freshDestination();
        state.ResumeTiming();
        nerika::FileSystemService().copyfolder(tree->path("src"), tree->path("dest"), nullptr, {}, threads);
        if (!copiedEverything(state))
            return;
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(FileSize) * FolderCount * FilesPerFolder);
}
BENCHMARK(BM_CopyFolder)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    nerika::bench::RatioReporter reporter;
    reporter.addRatio("BM_CopyFolder/0", "BM_CpA", 0);
    reporter.addRatio("BM_CopyFolder/1", "BM_CpA", 0);
    reporter.addRatio("BM_CopyFolder/0", "BM_CopyFolder/1", 0);
    const int result = nerika::bench::runWithRatios(argc, argv, reporter, buildTree);
    tree.reset();
    return result;
}
