// ChangeFileAttributes over 32,700 files against the floor of what the change
// must do, written here in plain C calls on whole paths: lgetxattr of the
// record (and lstat where the read-only bit is asked) and lsetxattr where the
// bit changes, in the same run. The change reaches each file by descriptors
// from the root, locks it and reads it once; the ratio is what that costs. What each benchmark should have left on the
// files is read back from the disk with the timer paused: every file after
// the first and the last iteration, every 100th after the others.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "BenchTrees.h"
#include "FloorCalls.h"
#include "RatioReporter.h"
#include "ReadBack.h"
#include "attribute_change/FileAttributesChangeModule.h"
#include "platform/AttributeBits.h"
#include "platform/FileSystemService.h"

#include <sys/stat.h>
#include <sys/xattr.h>

namespace {

using namespace nerika;

constexpr int TargetCount = 32700;
constexpr std::uint32_t Hidden = AttributeBits::Hidden;
constexpr std::size_t SampleStride = 100;

bench::FlatFileSet flat;
std::vector<std::string>& paths = flat.paths;
std::vector<File>& files = flat.files;

// Every file without any attribute, before a benchmark starts timing.
void resetFiles()
{
    for (const File& file : files)
        file.setAttributes(0);
}

// Gives every `stride`-th file the attribute word `attributes`, so that a
// write that should change it shows when it did not.
void seedFiles(std::uint32_t attributes, std::size_t stride = SampleStride)
{
    const FileSystemService fileSystem;
    for (std::size_t i = 0; i < paths.size(); i += stride)
        fileSystem.getfile(paths[i]).setAttributes(attributes);
}

// Skips the benchmark when `wrong` files were read back without the
// attributes that it should have left; false then.
bool noneWrong(benchmark::State& state, std::size_t wrong)
{
    if (wrong == 0)
        return true;
    const std::string message = std::to_string(wrong) + " of the files read back do not have the attributes "
                                "that the benchmark should have left";
    state.SkipWithError(message.c_str());
    return false;
}

// Reads back every file of `which` after the timed loop.
bool readBack(benchmark::State& state, const std::vector<std::string>& which, std::uint32_t mask,
              std::uint32_t expected)
{
    return noneWrong(state, bench::countAttributesDiffering(which, mask, expected));
}

// Reads back, inside the timed loop and with the timer paused, every file
// after the first iteration and every SampleStride-th after the others.
bool readBackSample(benchmark::State& state, std::int64_t iteration, std::uint32_t mask, std::uint32_t expected)
{
    state.PauseTiming();
    const std::size_t stride = iteration == 0 ? 1 : SampleStride;
    const std::size_t wrong = bench::countAttributesDiffering(paths, mask, expected, stride);
    state.ResumeTiming();
    return noneWrong(state, wrong);
}

using bench::floorRead;

void floorWrite(const std::string& path, std::uint32_t word)
{
    benchmark::DoNotOptimize(bench::floorWrite(path, word));
}

// Each iteration sets hidden on every file, the next clears it again, so that
// every iteration changes one bit of every file: one read and one write each.
void BM_FloorToggleHidden(benchmark::State& state)
{
    resetFiles();
    bool set = true;
    std::int64_t iteration = 0;
    for (auto _ : state) {
        for (const std::string& path : paths) {
            const std::uint32_t word = floorRead(path);
            if (set && (word & Hidden) == 0)
                floorWrite(path, word | Hidden);
            else if (!set && (word & Hidden) != 0)
                floorWrite(path, word & ~Hidden);
        }
        if (!readBackSample(state, iteration++, Hidden, set ? Hidden : 0))
            return;
        set = !set;
    }
    readBack(state, paths, Hidden, set ? 0 : Hidden);
}

void BM_ChangeToggleHidden(benchmark::State& state)
{
    resetFiles();
    bool set = true;
    std::int64_t iteration = 0;
    for (auto _ : state) {
        for (const std::string& path : paths) {
            const bool ok = ChangeFileAttributes(path, {set ? Hidden : 0, set ? 0 : Hidden, true});
            benchmark::DoNotOptimize(ok);
        }
        if (!readBackSample(state, iteration++, Hidden, set ? Hidden : 0))
            return;
        set = !set;
    }
    readBack(state, paths, Hidden, set ? 0 : Hidden);
}

// Nothing ticked and no keep: one write of 0 per file.
// Before the write-zero benchmarks every file gets hidden and archive, and
// before each of their iterations, with the timer paused, every
// SampleStride-th file again: the write must take them away.
constexpr std::uint32_t SeededWord = Hidden | AttributeBits::Archive;

// The floor reads the record first, as a file already without attributes is
// not written.
void BM_FloorWriteZero(benchmark::State& state)
{
    seedFiles(SeededWord, 1);
    std::int64_t iteration = 0;
    for (auto _ : state) {
        state.PauseTiming();
        seedFiles(SeededWord);
        state.ResumeTiming();
        for (const std::string& path : paths) {
            if (floorRead(path) != 0)
                floorWrite(path, 0);
        }
        if (!readBackSample(state, iteration++, AttributeBits::All, 0))
            return;
    }
    readBack(state, paths, AttributeBits::All, 0);
}

void BM_ChangeWriteZero(benchmark::State& state)
{
    seedFiles(SeededWord, 1);
    std::int64_t iteration = 0;
    for (auto _ : state) {
        state.PauseTiming();
        seedFiles(SeededWord);
        state.ResumeTiming();
        for (const std::string& path : paths) {
            const bool ok = ChangeFileAttributes(path, {0, 0, false});
            benchmark::DoNotOptimize(ok);
        }
        if (!readBackSample(state, iteration++, AttributeBits::All, 0))
            return;
    }
    readBack(state, paths, AttributeBits::All, 0);
}

// Clear read-only, keeping the rest, on files that are not read-only: the
// word read once (the permission and the record), nothing written.
void BM_FloorNothingToClear(benchmark::State& state)
{
    resetFiles();
    for (auto _ : state) {
        for (const std::string& path : paths) {
            struct stat st;
            benchmark::DoNotOptimize(::lstat(path.c_str(), &st));
            benchmark::DoNotOptimize(floorRead(path));
        }
    }
}

// Every SampleStride-th file is hidden and archive (still not read-only):
// after the loop, those keep both bits and every other file stays without any.
void BM_ChangeNothingToClear(benchmark::State& state)
{
    resetFiles();
    seedFiles(SeededWord);
    for (auto _ : state) {
        for (const std::string& path : paths) {
            const bool ok = ChangeFileAttributes(path, {0, AttributeBits::ReadOnly, true});
            benchmark::DoNotOptimize(ok);
        }
    }
    std::vector<std::string> sample;
    std::vector<std::string> others;
    for (std::size_t i = 0; i < paths.size(); ++i)
        (i % SampleStride == 0 ? sample : others).push_back(paths[i]);
    if (readBack(state, sample, AttributeBits::All, SeededWord))
        readBack(state, others, AttributeBits::All, 0);
}

BENCHMARK(BM_FloorToggleHidden)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_ChangeToggleHidden)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_FloorWriteZero)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_ChangeWriteZero)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_FloorNothingToClear)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_ChangeNothingToClear)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

bool makeFiles()
{
    return flat.make(TargetCount);
}

} // namespace

int main(int argc, char** argv)
{
    bench::RatioReporter reporter;
    reporter.addRatio("BM_ChangeToggleHidden", "BM_FloorToggleHidden", 1.3);
    reporter.addRatio("BM_ChangeWriteZero", "BM_FloorWriteZero", 1.3);
    reporter.addRatio("BM_ChangeNothingToClear", "BM_FloorNothingToClear", 1.3);
    const int result = bench::runWithRatios(argc, argv, reporter, makeFiles);
    flat.clear();
    return result;
}
