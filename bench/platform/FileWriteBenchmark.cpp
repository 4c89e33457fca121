// The platform's own write of an attribute word over 32,700 files, against
// the floor in plain C calls on whole paths (lgetxattr of the record, and
// lsetxattr where it changes), in the same run: File::setAttributes on File
// objects made beforehand, and getfile(path).setAttributes — the examination
// of the path and the change one after the other, file by file. Every file
// holds no attribute but every 100th, which gets hidden and archive again
// (with the timer paused) before each iteration; the write of 0 must take
// them away, which is read back from the disk after the loop.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BenchTrees.h"
#include "FloorCalls.h"
#include "RatioReporter.h"
#include "ReadBack.h"
#include "platform/AttributeBits.h"
#include "platform/FileSystemService.h"

namespace {

using namespace nerika;

constexpr int TargetCount = 32700;
constexpr std::size_t SampleStride = 100;
constexpr std::uint32_t SeededWord = AttributeBits::Hidden | AttributeBits::Archive;

bench::FlatFileSet flat;
std::vector<std::string>& paths = flat.paths;
std::vector<File>& files = flat.files;

void seedFiles(benchmark::State& state)
{
    state.PauseTiming();
    for (std::size_t i = 0; i < files.size(); i += SampleStride)
        files[i].setAttributes(SeededWord);
    state.ResumeTiming();
}

void readBack(benchmark::State& state)
{
    const std::size_t wrong = bench::countAttributesDiffering(paths, AttributeBits::All, 0);
    if (wrong != 0) {
        const std::string message = std::to_string(wrong) + " of the files read back keep attributes";
        state.SkipWithError(message.c_str());
    }
}

void BM_FloorWriteZero(benchmark::State& state)
{
    for (auto _ : state) {
        seedFiles(state);
        for (const std::string& path : paths) {
            if (bench::floorRead(path) != 0)
                benchmark::DoNotOptimize(bench::floorWrite(path, 0));
        }
    }
    readBack(state);
}

void BM_FileWriteZero(benchmark::State& state)
{
    for (auto _ : state) {
        seedFiles(state);
        for (const File& file : files)
            file.setAttributes(0);
    }
    readBack(state);
}

void BM_GetfileWriteZero(benchmark::State& state)
{
    const FileSystemService fileSystem;
    for (auto _ : state) {
        seedFiles(state);
        for (const std::string& path : paths)
            fileSystem.getfile(path).setAttributes(0);
    }
    readBack(state);
}

BENCHMARK(BM_FloorWriteZero)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_FileWriteZero)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_GetfileWriteZero)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

bool makeFiles()
{
    return flat.make(TargetCount);
}

} // namespace

int main(int argc, char** argv)
{
    bench::RatioReporter reporter;
    reporter.addRatio("BM_FileWriteZero", "BM_FloorWriteZero", 0);
    reporter.addRatio("BM_GetfileWriteZero", "BM_FloorWriteZero", 0);
    reporter.addRatio("BM_GetfileWriteZero", "BM_FileWriteZero", 0);
    const int result = bench::runWithRatios(argc, argv, reporter, makeFiles);
    flat.clear();
    return result;
}
