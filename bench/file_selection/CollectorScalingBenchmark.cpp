// How a whole-tree collection grows with the tree: 10,000, 100,000 and
// 1,000,000 files (100 a folder, one in ten *.txt, one in ten hidden), each
// against `find <tree> -type f -name '*.txt'` and against the least that an
// attribute filter needs, a single-threaded loop of lstat + lgetxattr, and the
// same loop with the calls relative to each folder's descriptor that the
// platform makes (fstatat + getxattrat), all in the same run. The trees are built once and kept (see keptSizedTree), so only
// the first run pays for them; leave out the 1,000,000-file cases with
// --benchmark_filter='/(10|100)000/'.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include "BenchTrees.h"
#include "CollectionTables.h"
#include "RatioReporter.h"
#include "platform/AttributeBits.h"

namespace {

using namespace nerika;

const int Sizes[] = {10000, 100000, 1000000};

const std::string& treeOf(int files)
{
    static std::map<int, std::string> trees;
    auto found = trees.find(files);
    if (found == trees.end())
        found = trees.emplace(files, bench::keptSizedTree(files)).first;
    return found->second;
}

// Runs the command and counts the lines it prints.
long linesOf(const std::string& command)
{
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    long lines = 0;
    char buffer[1 << 16];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        for (std::size_t i = 0; i < n; ++i)
            lines += buffer[i] == '\n';
    }
    ::pclose(pipe);
    return lines;
}

void BM_FindTxt(benchmark::State& state)
{
    const int files = static_cast<int>(state.range(0));
    const std::string command = "find '" + treeOf(files) + "' -type f -name '*.txt'";
    for (auto _ : state) {
        if (linesOf(command) != bench::sizedTreeShape(files).txtFiles) {
            state.SkipWithError("find listed an unexpected number of files");
            break;
        }
    }
}

// The floor of an attribute filter in one thread: readdir through the tree,
// then lstat and lgetxattr of user.DOSATTRIB for each file, by path.
void walkAndReadAttributes(const std::string& folder, long& files)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    std::vector<std::string> subfolders;
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        std::string path = folder + "/" + name;
        if (entry->d_type == DT_DIR) {
            subfolders.push_back(std::move(path));
        } else if (entry->d_type == DT_REG) {
            struct stat st;
            char record[64];
            if (::lstat(path.c_str(), &st) == 0) {
                benchmark::DoNotOptimize(::lgetxattr(path.c_str(), "user.DOSATTRIB", record, sizeof record));
                ++files;
            }
        }
    }
    ::closedir(dir);
    for (const std::string& subfolder : subfolders)
        walkAndReadAttributes(subfolder, files);
}

void BM_FloorLstatGetxattr(benchmark::State& state)
{
    const int files = static_cast<int>(state.range(0));
    const std::string& tree = treeOf(files);
    for (auto _ : state) {
        long found = 0;
        walkAndReadAttributes(tree, found);
        if (found != files) {
            state.SkipWithError("the walk found an unexpected number of files");
            break;
        }
    }
}

// The floor of the calls that the platform makes now, in one thread: each
// folder opened once, and for each file fstatat and getxattrat relative to
// the folder's descriptor (no path walked per file). Where the kernel has no
// getxattrat, fgetxattr on an O_PATH descriptor is not the same floor, so the
// benchmark says so and stops.
long readRelative(int dirFd, const char* name, char* record, std::size_t size)
{
    struct {
        unsigned long long value;
        unsigned int size;
        unsigned int flags;
    } arguments{reinterpret_cast<unsigned long long>(record), static_cast<unsigned int>(size), 0};
    return ::syscall(464, dirFd, name, AT_SYMLINK_NOFOLLOW, "user.DOSATTRIB", &arguments, sizeof arguments);
}

bool walkAndReadRelative(const std::string& folder, long& files)
{
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return true;
    DIR* dir = ::fdopendir(dirFd);
    std::vector<std::string> subfolders;
    bool kernelHasIt = true;
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        if (entry->d_type == DT_DIR) {
            subfolders.push_back(folder + "/" + name);
        } else if (entry->d_type == DT_REG) {
            struct stat st;
            char record[64];
            if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
                if (readRelative(dirFd, name, record, sizeof record) < 0 && errno == ENOSYS)
                    kernelHasIt = false;
                ++files;
            }
        }
    }
    ::closedir(dir);
    for (const std::string& subfolder : subfolders)
        kernelHasIt = walkAndReadRelative(subfolder, files) && kernelHasIt;
    return kernelHasIt;
}

void BM_FloorAtFolder(benchmark::State& state)
{
    const int files = static_cast<int>(state.range(0));
    const std::string& tree = treeOf(files);
    for (auto _ : state) {
        long found = 0;
        if (!walkAndReadRelative(tree, found)) {
            state.SkipWithError("this kernel has no getxattrat");
            break;
        }
        if (found != files) {
            state.SkipWithError("the walk found an unexpected number of files");
            break;
        }
    }
}

void runCollector(benchmark::State& state, const std::string& extension, std::int16_t filterMask, unsigned readers,
                  int expected)
{
    const int files = static_cast<int>(state.range(0));
    const std::string& tree = treeOf(files);
    bench::CollectionTables tables;
    tables.collector.attributeReaders = readers;
    for (auto _ : state) {
        const bool ok = tables.collect(tree, extension, filterMask, true, false);
        if (!ok || tables.collector.FileCount != expected
            || tables.collector.FolderCount != bench::sizedTreeShape(files).folders) {
            state.SkipWithError("the collection went wrong");
            break;
        }
    }
}

// Partial match on hidden: every file's attributes are read, on the pool.
void BM_CollectHidden(benchmark::State& state)
{
    runCollector(state, "", AttributeBits::Hidden, 0, bench::sizedTreeShape(static_cast<int>(state.range(0))).hiddenFiles);
}

// The same, every read in the calling thread.
void BM_CollectHiddenInTurn(benchmark::State& state)
{
    runCollector(state, "", AttributeBits::Hidden, 1, bench::sizedTreeShape(static_cast<int>(state.range(0))).hiddenFiles);
}

// The filter on 100,000 files with a given number of reading threads, to
// show how the reads scale with threads.
void BM_CollectHiddenThreads(benchmark::State& state)
{
    runCollector(state, "", AttributeBits::Hidden, static_cast<unsigned>(state.range(1)),
                 bench::sizedTreeShape(static_cast<int>(state.range(0))).hiddenFiles);
}

// Names only: no attribute is read.
void BM_CollectTxt(benchmark::State& state)
{
    runCollector(state, "txt", 0, 0, bench::sizedTreeShape(static_cast<int>(state.range(0))).txtFiles);
}

void sizes(benchmark::internal::Benchmark* benchmark)
{
    for (const int files : Sizes)
        benchmark->Arg(files);
    benchmark->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
}

BENCHMARK(BM_FindTxt)->Apply(sizes);
BENCHMARK(BM_FloorLstatGetxattr)->Apply(sizes);
BENCHMARK(BM_FloorAtFolder)->Apply(sizes);
BENCHMARK(BM_CollectHidden)->Apply(sizes);
BENCHMARK(BM_CollectHiddenInTurn)->Apply(sizes);
BENCHMARK(BM_CollectTxt)->Apply(sizes);
BENCHMARK(BM_CollectHiddenThreads)
    ->ArgsProduct({{100000}, {1, 2, 4, 8, 16}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->UseRealTime();

std::string named(const char* function, int files)
{
    return std::string(function) + "/" + std::to_string(files);
}

} // namespace

int main(int argc, char** argv)
{
    bench::RatioReporter reporter;
    for (const int files : Sizes) {
        // The filter with its reads on the pool, against find's name-only walk.
        reporter.addRatio(named("BM_CollectHidden", files), named("BM_FindTxt", files), 1.5);
        reporter.addRatio(named("BM_CollectHidden", files), named("BM_FloorLstatGetxattr", files), 0);
        reporter.addRatio(named("BM_CollectHiddenInTurn", files), named("BM_FloorLstatGetxattr", files), 0);
        reporter.addRatio(named("BM_CollectHiddenInTurn", files), named("BM_FloorAtFolder", files), 0);
        reporter.addRatio(named("BM_CollectHidden", files), named("BM_FloorAtFolder", files), 0);
        reporter.addRatio(named("BM_CollectTxt", files), named("BM_FindTxt", files), 0);
    }
    for (const int threads : {2, 4, 8, 16})
        reporter.addRatio("BM_CollectHiddenThreads/100000/" + std::to_string(threads),
                          "BM_CollectHiddenThreads/100000/1", 0);
    // How each grows: the time at ten times the files over the time before.
    for (const char* function :
         {"BM_FindTxt", "BM_FloorLstatGetxattr", "BM_FloorAtFolder", "BM_CollectHidden", "BM_CollectHiddenInTurn", "BM_CollectTxt"}) {
        for (std::size_t i = 1; i < std::size(Sizes); ++i)
            reporter.addRatio(named(function, Sizes[i]), named(function, Sizes[i - 1]), 0);
    }
    return bench::runWithRatios(argc, argv, reporter);
}
