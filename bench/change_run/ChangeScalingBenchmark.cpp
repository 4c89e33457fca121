// How the change of every file of a tree grows with the tree: 10,000, 100,000
// and 1,000,000 files (100 a folder), each against the least the same work
// needs, in the same run:
//
//   system (a bit of the user.DOSATTRIB record):
//     BM_FloorRecord        one thread: lgetxattr + lsetxattr of each path
//     BM_ChangeInTurn       ChangeFileAttributes of each path in one thread
//     BM_ChangePool         the change run's loop: the same on the worker pool
//     BM_ChangeRunWholeTree the whole run: collection of the tree, then the pool
//   read-only (the owner's write permission):
//     BM_FloorReadOnly      one thread: lstat + chmod of each path
//     BM_ChangePoolReadOnly the change run's loop on the pool
//
// Each iteration flips its bit on every file (set, then clear), so that every
// file gets one write. After the timed loop every file is read back, and the
// bit is cleared again. The trees are made once under
// ${NERIKA_CHANGE_TREES:-/tmp/nerika-change-trees} and kept (bench/compare-change.sh
// uses the same ones); leave out the 1,000,000-file cases with
// --benchmark_filter='/(10|100)000/'.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/xattr.h>

#include "BenchTrees.h"
#include "FloorCalls.h"
#include "CollectionTables.h"
#include "RatioReporter.h"
#include "ReadBack.h"
#include "attribute_change/FileAttributesChangeModule.h"
#include "change_run/ChangePool.h"
#include "change_run/ChangeRun.h"
#include "change_run/ChangeRunHost.h"
#include "platform/AttributeBits.h"

namespace {

using namespace nerika;
namespace fs = std::filesystem;

const int Sizes[] = {10000, 100000, 1000000};
constexpr std::uint32_t System = AttributeBits::System;
constexpr std::uint32_t ReadOnly = AttributeBits::ReadOnly;

struct Tree {
    std::string root;
    std::vector<std::string> paths; // in the collector's order
    PathArray table;                // the same, as a run hands them to the pool
};

const Tree& treeOf(int files)
{
    static std::map<int, Tree> trees;
    auto found = trees.find(files);
    if (found != trees.end())
        return found->second;
    const char* configured = std::getenv("NERIKA_CHANGE_TREES");
    const fs::path kept = configured && *configured ? fs::path(configured) : fs::path("/tmp/nerika-change-trees");
    const fs::path root = kept / std::to_string(files);
    const fs::path complete = kept / (std::to_string(files) + ".complete");
    if (!fs::exists(complete) || !fs::is_directory(root)) {
        fs::remove_all(root);
        fs::create_directories(root);
        std::fprintf(stderr, "building %d files under %s (kept for later runs)\n", files, root.c_str());
        bench::makeSizedTree(root.string(), files);
        bench::makeFile(complete.string());
    }
    Tree tree;
    tree.root = root.string();
    bench::CollectionTables tables;
    tables.collect(tree.root, "", 0, true, false);
    tables.TargetFiles.resize(static_cast<std::size_t>(tables.collector.FileCount));
    tree.paths = PathArrayView(tables.TargetFiles).strings();
    tree.table = std::move(tables.TargetFiles);
    return trees.emplace(files, std::move(tree)).first->second;
}

// Answers OK at once and shows nothing.
class SilentHost : public ChangeRunHost {
public:
    void showMessage(ChangeRunMessage::Kind, const Failure&) override {}
    Answer confirmTargets(PathArrayView targets, const std::string&) override
    {
        listed = targets.size();
        return Answer::Ok;
    }
    void beginPhase(Phase, int) override {}
    void setProgressValue(int value) override { benchmark::DoNotOptimize(value); }
    void endPhase() override {}
    void freezeInput(bool) override {}
    void setPointer(Pointer) override {}
    void targetChanged(const std::string&, bool changed, const Failure&) override { failed += changed ? 0 : 1; }
    std::size_t listed = 0;
    std::size_t failed = 0;
};

// Iteration k sets the bit when k is even and clears it when k is odd.
AttributeChange flip(std::uint32_t bit, std::int64_t k)
{
    return k % 2 == 0 ? AttributeChange{bit, 0} : AttributeChange{0, bit};
}

bool changeAll(const PathArray& paths, const AttributeChange& change, unsigned threads)
{
    ChangePool pool(paths, change, threads);
    bool all = true;
    for (std::size_t n = 0; n < paths.size(); ++n)
        all = pool.outcome(n).changed && all;
    return all;
}

// After the timed loop: every file carries what the last iteration left;
// then the bit is cleared again, so the tree is as it was.
void checkAndReset(benchmark::State& state, const Tree& tree, std::uint32_t bit, std::int64_t iterations)
{
    if (iterations == 0)
        return;
    const std::uint32_t expected = (iterations - 1) % 2 == 0 ? bit : 0;
    const std::size_t differing = bench::countAttributesDiffering(tree.paths, bit, expected, 1);
    changeAll(tree.table, AttributeChange{0, bit}, 0);
    if (differing != 0) {
        const std::string message = std::to_string(differing) + " files do not carry what the last iteration left";
        state.SkipWithError(message.c_str());
    }
}

// The least a change of the record needs: read it, write it with the bit
// flipped, by path, one file after the other (the change benchmark's floor).
void BM_FloorRecord(benchmark::State& state)
{
    const Tree& tree = treeOf(static_cast<int>(state.range(0)));
    std::int64_t k = 0;
    for (auto _ : state) {
        const bool set = k % 2 == 0;
        for (const std::string& path : tree.paths) {
            const std::uint32_t word = bench::floorRead(path);
            if (!bench::floorWrite(path, set ? (word | System) : (word & ~System))) {
                state.SkipWithError("lsetxattr failed");
                return;
            }
        }
        ++k;
    }
    checkAndReset(state, tree, System, k);
}

void BM_ChangeInTurn(benchmark::State& state)
{
    const Tree& tree = treeOf(static_cast<int>(state.range(0)));
    std::int64_t k = 0;
    for (auto _ : state) {
        const AttributeChange change = flip(System, k++);
        for (const std::string& path : tree.paths)
            benchmark::DoNotOptimize(ChangeFileAttributes(path, change));
    }
    checkAndReset(state, tree, System, k);
}

void runPool(benchmark::State& state, std::uint32_t bit)
{
    const Tree& tree = treeOf(static_cast<int>(state.range(0)));
    std::int64_t k = 0;
    for (auto _ : state) {
        if (!changeAll(tree.table, flip(bit, k++), 0)) {
            state.SkipWithError("a file could not be changed");
            return;
        }
    }
    checkAndReset(state, tree, bit, k);
}

void BM_ChangePool(benchmark::State& state)
{
    runPool(state, System);
}

void BM_ChangePoolReadOnly(benchmark::State& state)
{
    runPool(state, ReadOnly);
}

void BM_ChangeRunWholeTree(benchmark::State& state)
{
    const Tree& tree = treeOf(static_cast<int>(state.range(0)));
    bench::CollectionTables tables;
    SilentHost host;
    ChangeRunRequest request;
    request.folder = tree.root;
    request.filter = FileFilter{{}, 0, false, true};
    std::int64_t k = 0;
    for (auto _ : state) {
        request.change = flip(System, k++);
        const ChangeRunResult result = ChangeRun(host, tables.TargetFiles, tables.FolderList, tables.collector).run(request);
        if (result.outcome != ChangeRunOutcome::Changed || host.listed != tree.paths.size() || host.failed != 0) {
            state.SkipWithError("the run did not list and change every file");
            return;
        }
    }
    checkAndReset(state, tree, System, k);
}

// The least a change of read-only needs: the mode, and the mode written.
void BM_FloorReadOnly(benchmark::State& state)
{
    const Tree& tree = treeOf(static_cast<int>(state.range(0)));
    std::int64_t k = 0;
    for (auto _ : state) {
        const bool set = k++ % 2 == 0;
        for (const std::string& path : tree.paths) {
            struct stat st;
            if (::lstat(path.c_str(), &st) != 0
                || ::chmod(path.c_str(), set ? (st.st_mode & 07777 & ~0222u) : ((st.st_mode & 07777) | S_IWUSR)) != 0) {
                state.SkipWithError("lstat or chmod failed");
                return;
            }
        }
    }
    checkAndReset(state, tree, ReadOnly, k);
}

void sizes(benchmark::internal::Benchmark* benchmark)
{
    for (const int files : Sizes)
        benchmark->Arg(files);
    benchmark->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
}

BENCHMARK(BM_FloorRecord)->Apply(sizes);
BENCHMARK(BM_ChangeInTurn)->Apply(sizes);
BENCHMARK(BM_ChangePool)->Apply(sizes);
BENCHMARK(BM_ChangeRunWholeTree)->Apply(sizes);
BENCHMARK(BM_FloorReadOnly)->Apply(sizes);
BENCHMARK(BM_ChangePoolReadOnly)->Apply(sizes);

std::string named(const char* function, int files)
{
    return std::string(function) + "/" + std::to_string(files);
}

} // namespace

int main(int argc, char** argv)
{
    bench::RatioReporter reporter;
    for (const int files : Sizes) {
        reporter.addRatio(named("BM_ChangeInTurn", files), named("BM_FloorRecord", files), 0);
        reporter.addRatio(named("BM_ChangePool", files), named("BM_FloorRecord", files), 0);
        reporter.addRatio(named("BM_ChangePool", files), named("BM_ChangeInTurn", files), 0);
        reporter.addRatio(named("BM_ChangeRunWholeTree", files), named("BM_FloorRecord", files), 0);
        reporter.addRatio(named("BM_ChangePoolReadOnly", files), named("BM_FloorReadOnly", files), 0);
    }
    // How each grows: the time at ten times the files over the time before.
    for (const char* function : {"BM_FloorRecord", "BM_ChangeInTurn", "BM_ChangePool", "BM_ChangeRunWholeTree",
                                 "BM_FloorReadOnly", "BM_ChangePoolReadOnly"}) {
        for (std::size_t i = 1; i < std::size(Sizes); ++i)
            reporter.addRatio(named(function, Sizes[i]), named(function, Sizes[i - 1]), 0);
    }
    return bench::runWithRatios(argc, argv, reporter);
}
