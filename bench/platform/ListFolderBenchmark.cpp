// Folder::Files over 100 folders of 1,000 files each, against plain readdir
// loops over the same folders in the same run; the ratios are printed at the
// end. Each of them must find every file, or it is skipped.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <dirent.h>

#include "BenchTrees.h"
#include "RatioReporter.h"
#include "platform/FileSystemService.h"
#include "platform/NativePath.h"
#include "support/TempTree.h"

namespace {

constexpr int FolderCount = 100;
constexpr int FilesPerFolder = 1000;
constexpr std::size_t FileCount = std::size_t{FolderCount} * FilesPerFolder;

std::unique_ptr<nerika::test::TempTree> tree;
std::vector<std::string> folders;

bool buildTree()
{
    tree = std::make_unique<nerika::test::TempTree>();
    for (int f = 0; f < FolderCount; ++f) {
        const std::string folder = tree->addFolder("folder" + std::to_string(f));
        nerika::bench::makeFlatFiles(folder, FilesPerFolder);
        folders.push_back(folder);
    }
    return true;
}

// Skips the benchmark when the last iteration found another number of files.
void foundEveryFile(benchmark::State& state, std::size_t found)
{
    if (found != FileCount)
        state.SkipWithError(("found " + std::to_string(found) + " files, not " + std::to_string(FileCount)).c_str());
}

// The least a listing can do: read the entries and count the regular files.
void BM_RawReaddirCount(benchmark::State& state)
{
    std::size_t count = 0;
    for (auto _ : state) {
        count = 0;
        for (const std::string& folder : folders) {
            DIR* dir = ::opendir(folder.c_str());
            while (const dirent* entry = ::readdir(dir)) {
                if (entry->d_type == DT_REG)
                    ++count;
            }
            ::closedir(dir);
        }
        benchmark::DoNotOptimize(count);
    }
    foundEveryFile(state, count);
    state.SetItemsProcessed(state.iterations() * FolderCount * FilesPerFolder);
}
BENCHMARK(BM_RawReaddirCount)->Unit(benchmark::kMillisecond);

// What find prints: the full path of every regular file, plus a sort by name.
void BM_RawReaddirSortedPaths(benchmark::State& state)
{
    std::size_t total = 0;
    for (auto _ : state) {
        total = 0;
        for (const std::string& folder : folders) {
            std::vector<std::string> paths;
            DIR* dir = ::opendir(folder.c_str());
            while (const dirent* entry = ::readdir(dir)) {
                if (entry->d_type == DT_REG)
                    paths.push_back(nerika::NativePath::join(folder, entry->d_name));
            }
            ::closedir(dir);
            std::sort(paths.begin(), paths.end());
            total += paths.size();
        }
        benchmark::DoNotOptimize(total);
    }
    foundEveryFile(state, total);
    state.SetItemsProcessed(state.iterations() * FolderCount * FilesPerFolder);
}
BENCHMARK(BM_RawReaddirSortedPaths)->Unit(benchmark::kMillisecond);

void BM_FolderFiles(benchmark::State& state)
{
    std::size_t total = 0;
    for (auto _ : state) {
        total = 0;
        const nerika::FileSystemService fs;
        for (const std::string& folder : folders)
            total += fs.getfolder(folder).Files().size();
        benchmark::DoNotOptimize(total);
    }
    foundEveryFile(state, total);
    state.SetItemsProcessed(state.iterations() * FolderCount * FilesPerFolder);
}
BENCHMARK(BM_FolderFiles)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    nerika::bench::RatioReporter reporter;
    reporter.addRatio("BM_FolderFiles", "BM_RawReaddirSortedPaths", 0);
    reporter.addRatio("BM_FolderFiles", "BM_RawReaddirCount", 0);
    const int result = nerika::bench::runWithRatios(argc, argv, reporter, buildTree);
    tree.reset();
    return result;
}
