// The whole-tree collection of 100,000 files in 1,000 folders, with and
// without the filters, against `find <tree> -type f -name '*.txt'` on the
// same tree in the same run.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include "BenchTrees.h"
#include "CollectionTables.h"
#include "RatioReporter.h"
#include "platform/AttributeBits.h"
#include "support/TempTree.h"

namespace {

using namespace nerika;

// One tree serves every benchmark: buildTree fills this pointer, the walks and collections only
// read below its root, and main resets it after the run. Nothing may use it before buildTree has
// run.
std::unique_ptr<test::TempTree> scratch;

// Runs the command and counts the lines it prints.
long linesOf(const std::string& command)
{
    FILE* pipe = ::popen(command.c_str(), "r");
    // No expected count is negative, so -1 makes runFind's comparison fail and the benchmark is
    // skipped with an error.
    if (!pipe)
        return -1;
    long lines = 0;
    char buffer[1 << 16];
    std::size_t n;
    // Only newline bytes are counted, so a path split between two 64 KiB reads still counts once.
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        for (std::size_t i = 0; i < n; ++i)
            lines += buffer[i] == '\n';
    }
    ::pclose(pipe);
    return lines;
}

// Each iteration times the whole command: starting the shell and find, the walk, and reading the
// output through the pipe. The line count shows that find saw the expected tree.
void runFind(benchmark::State& state, const std::string& arguments, long expected)
{
    // The single quotes keep the shell from splitting the root, which therefore must not contain a
    // single quote itself.
    const std::string command = "find '" + scratch->root() + "' " + arguments;
    for (auto _ : state) {
        const long lines = linesOf(command);
        if (lines != expected) {
            state.SkipWithError("find listed an unexpected number of files");
            break;
        }
    }
}

void BM_FindTxt(benchmark::State& state)
{
    // The quoted pattern reaches find unexpanded; bare, the shell could replace it with matching
    // names from the current directory.
    runFind(state, "-type f -name '*.txt'", bench::CollectionTreeTxtFiles);
}

void BM_FindAll(benchmark::State& state)
{
    runFind(state, "-type f", bench::CollectionTreeFiles);
}

// The least that an attribute filter has to do without the service: walk the
// tree with readdir and read each file's status and user.DOSATTRIB by path.
void walkAndReadAttributes(const std::string& folder, long& files)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    // Subfolders are collected first and walked after closedir, so only one directory stream is
    // open at a time, however deep the tree is.
    std::vector<std::string> subfolders;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        // Following either entry would make the recursion endless.
        if (name == "." || name == "..")
            continue;
        const std::string path = folder + "/" + name;
        // The type comes from readdir alone, so symbolic links match neither branch and are not
        // followed. A file system that reports DT_UNKNOWN would leave the count short, and
        // BM_RawReadAttributes would then stop.
        if (entry->d_type == DT_DIR) {
            subfolders.push_back(path);
        } else if (entry->d_type == DT_REG) {
            struct stat st;
            char record[64];
            if (::lstat(path.c_str(), &st) == 0) {
                // A file without the record still counts, as only lstat decides that;
                // DoNotOptimize keeps the otherwise unused result alive.
                benchmark::DoNotOptimize(::lgetxattr(path.c_str(), "user.DOSATTRIB", record, sizeof record));
                ++files;
            }
        }
    }
    ::closedir(dir);
    for (const std::string& subfolder : subfolders)
        walkAndReadAttributes(subfolder, files);
}

void BM_RawReadAttributes(benchmark::State& state)
{
    for (auto _ : state) {
        // The walk adds to this counter through all its recursion, so it starts from 0 in each
        // iteration.
        long files = 0;
        walkAndReadAttributes(scratch->root(), files);
        if (files != bench::CollectionTreeFiles) {
            state.SkipWithError("the walk found an unexpected number of files");
            break;
        }
    }
}

void runCollector(benchmark::State& state, const std::string& extension, std::int16_t filterMask, bool exact,
                  int expected)
{
    // The tables are built once, outside the timing, and reused by every iteration; the reference
    // below shows the counts of the latest collect.
    bench::CollectionTables tables;
    const GetSelectedFileModule& collector = tables.collector;
    for (auto _ : state) {
        const bool ok = tables.collect(scratch->root(), extension, filterMask, true, exact);
        // The folder count must be that of the whole tree even when a filter drops files, because
        // filters apply to files and not to the folders walked.
        if (!ok || collector.FileCount != expected || collector.FolderCount != bench::CollectionTreeFolders) {
            state.SkipWithError("the collection went wrong");
            break;
        }
    }
}

void BM_CollectTreeTxt(benchmark::State& state)
{
    runCollector(state, "txt", 0, false, bench::CollectionTreeTxtFiles);
}

void BM_CollectTreeNoFilter(benchmark::State& state)
{
    runCollector(state, "", 0, false, bench::CollectionTreeFiles);
}

// Partial match on hidden: every file's attributes are read.
void BM_CollectTreeHidden(benchmark::State& state)
{
    runCollector(state, "", AttributeBits::Hidden, false, bench::CollectionTreeHiddenFiles);
}

// Both filters: the attributes of the *.txt files only are read.
void BM_CollectTreeTxtHidden(benchmark::State& state)
{
    // The expected count is the same as without the extension filter, which holds only while every
    // hidden file in the tree is a *.txt file.
    runCollector(state, "txt", AttributeBits::Hidden, false, bench::CollectionTreeHiddenFiles);
}

// Wall-clock time is needed here, since find works in a child process whose CPU time is not this
// process's own.
BENCHMARK(BM_FindTxt)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_FindAll)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_RawReadAttributes)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_CollectTreeTxt)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_CollectTreeNoFilter)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_CollectTreeHidden)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_CollectTreeTxtHidden)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

bool buildTree()
{
    scratch = std::make_unique<test::TempTree>();
    std::fprintf(stderr, "building %d files in %d folders under %s\n", bench::CollectionTreeFiles,
                 bench::CollectionTreeFolders, scratch->root().c_str());
    bench::makeCollectionTree(scratch->root());
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    bench::RatioReporter reporter;
    // The last argument is the goal for the ratio: if find took 200 ms, 1.5 would allow the
    // collection 300 ms.
    reporter.addRatio("BM_CollectTreeTxt", "BM_FindTxt", 1.5);
    reporter.addRatio("BM_CollectTreeNoFilter", "BM_FindTxt", 1.5);
    reporter.addRatio("BM_CollectTreeHidden", "BM_FindTxt", 1.5);
    reporter.addRatio("BM_CollectTreeTxtHidden", "BM_FindTxt", 1.5);
    // Without a filter the collection returns every file, so it is also held against the find that
    // prints every file.
    reporter.addRatio("BM_CollectTreeNoFilter", "BM_FindAll", 1.5);
    // No goal: how far the attribute filter is from the bare system calls it needs.
    reporter.addRatio("BM_CollectTreeHidden", "BM_RawReadAttributes", 0);
    const int result = bench::runWithRatios(argc, argv, reporter, buildTree);
    scratch.reset();
    return result;
}
