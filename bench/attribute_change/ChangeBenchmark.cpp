// ChangeFileAttributes over 32,700 files against a baseline that makes only
// the reads and writes that the change needs, on the same files' File
// objects, in the same run.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BenchTrees.h"
#include "RatioReporter.h"
#include "attribute_change/FileAttributesChangeModule.h"
#include "platform/AttributeBits.h"
#include "platform/FileSystemService.h"
#include "support/TempTree.h"

namespace {

using namespace nerika;

constexpr int TargetCount = 32700;
constexpr std::uint32_t Hidden = AttributeBits::Hidden;

std::unique_ptr<test::TempTree> scratch;
std::vector<std::string> paths;
std::vector<File> files;

// Every file without any attribute, before a benchmark starts timing.
void resetFiles()
{
    for (const File& file : files)
        file.setAttributes(0);
}

// Each iteration sets hidden on every file, the next clears it again, so that
// every iteration changes one bit of every file: two reads and one write each.
void BM_BaselineToggleHidden(benchmark::State& state)
{
    resetFiles();
    bool set = true;
    for (auto _ : state) {
        for (const File& file : files) {
            if (set) {
                if ((file.Attributes() & Hidden) == 0)
                    file.setAttributes(file.Attributes() | Hidden);
            } else {
                if ((file.Attributes() & Hidden) != 0)
                    file.setAttributes(file.Attributes() & ~Hidden);
            }
        }
        set = !set;
    }
}

void BM_ChangeToggleHidden(benchmark::State& state)
{
    resetFiles();
    bool set = true;
    for (auto _ : state) {
        for (const std::string& path : paths) {
            const bool ok = ChangeFileAttributes(path, set ? Hidden : 0, set ? 0 : Hidden, true);
            benchmark::DoNotOptimize(ok);
        }
        set = !set;
    }
}

// Nothing ticked and no keep: one write of 0 per file.
void BM_BaselineWriteZero(benchmark::State& state)
{
    resetFiles();
    for (auto _ : state) {
        for (const File& file : files)
            file.setAttributes(0);
    }
}

// The same writes after a getfile of each path, as the change itself makes:
// the part of the change's time that is not the getfile.
void BM_BaselineGetfileWriteZero(benchmark::State& state)
{
    resetFiles();
    for (auto _ : state) {
        const FileSystemService fileSystem;
        for (const std::string& path : paths)
            fileSystem.getfile(path).setAttributes(0);
    }
}

void BM_ChangeWriteZero(benchmark::State& state)
{
    resetFiles();
    for (auto _ : state) {
        for (const std::string& path : paths) {
            const bool ok = ChangeFileAttributes(path, 0, 0, false);
            benchmark::DoNotOptimize(ok);
        }
    }
}

// Clear read-only, keeping the rest, on files that are not read-only: one read per file.
void BM_BaselineNothingToClear(benchmark::State& state)
{
    resetFiles();
    for (auto _ : state) {
        for (const File& file : files)
            benchmark::DoNotOptimize(file.Attributes() & AttributeBits::ReadOnly);
    }
}

void BM_ChangeNothingToClear(benchmark::State& state)
{
    resetFiles();
    for (auto _ : state) {
        for (const std::string& path : paths) {
            const bool ok = ChangeFileAttributes(path, 0, AttributeBits::ReadOnly, true);
            benchmark::DoNotOptimize(ok);
        }
    }
}

BENCHMARK(BM_BaselineToggleHidden)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_ChangeToggleHidden)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_BaselineWriteZero)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_BaselineGetfileWriteZero)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_ChangeWriteZero)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_BaselineNothingToClear)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_ChangeNothingToClear)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

bool makeFiles()
{
    scratch = std::make_unique<test::TempTree>();
    paths = bench::makeFlatFiles(scratch->root(), TargetCount);
    files = FileSystemService().getfolder(scratch->root()).Files();
    if (files.size() != paths.size()) {
        std::fprintf(stderr, "the scratch folder does not hold the %d files\n", TargetCount);
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    bench::RatioReporter reporter;
    reporter.addRatio("BM_ChangeToggleHidden", "BM_BaselineToggleHidden", 1.3);
    reporter.addRatio("BM_ChangeWriteZero", "BM_BaselineWriteZero", 1.3);
    reporter.addRatio("BM_ChangeNothingToClear", "BM_BaselineNothingToClear", 1.3);
    // No goal: the getfile that every change starts with, taken out.
    reporter.addRatio("BM_ChangeWriteZero", "BM_BaselineGetfileWriteZero", 0);
    reporter.addRatio("BM_BaselineGetfileWriteZero", "BM_BaselineWriteZero", 0);
    const int result = bench::runWithRatios(argc, argv, reporter, makeFiles);
    files.clear();
    scratch.reset();
    return result;
}
