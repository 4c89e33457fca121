// The copy of a tree on several threads against the same copy on one: the
// destination, the files counted, the entries left out and, when a system call
// fails on the way, the failure that ends the copy must be the same, and no
// file may be left half-copied under its name.

#include "platform/FileSystemService.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "../PosixFileHelpers.h"
#include "platform/Failure.h"
#include "platform/posix/SystemCalls.h"
#include "support/CaseName.h"
#include "support/ExactTree.h"
#include "support/TempTree.h"

namespace nerika {
namespace {

using posix::ScopedSystemCall;
using posix::SystemCalls;
using posix::realSystemCalls;
using test::TempTree;

const std::string BigContent = [] {
    std::string content(200 * 1024 + 5, '\0');
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 13 >> 3);
    return content;
}();

void setTime(const std::string& path, long seconds)
{
    const timespec times[2] = {{seconds, 0}, {seconds, 123456789}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// src/ holds three files, a/ b/ c/ with twelve files each (records, a big
// file, a read-only file), b/deep/ with three more, a FIFO in a/, b/deep/ and
// c/, links in a/, an empty folder, and a read-only c/; every entry has a
// time of its own. dest/b/f05.bin exists already, with "old" in it.
void buildTree(const TempTree& tree)
{
    long time = 1'600'000'000;
    for (int i = 0; i < 3; ++i)
        setTime(tree.addFile("src/top" + std::to_string(i) + ".txt", std::string(i + 1, 't')), time++);
    for (const char* folder : {"a", "b", "c"}) {
        for (int i = 0; i < 12; ++i) {
            const std::string name = std::string("src/") + folder + "/f" + (i < 10 ? "0" : "") + std::to_string(i)
                + ".bin";
            const std::string content = std::string(folder) == "b" && i == 5
                ? BigContent
                : std::string(static_cast<std::size_t>(100 * i + 1), static_cast<char>('a' + i));
            const std::string path = tree.addFile(name, content);
            if (i % 4 == 2)
                test::setRecord(path, "0x" + std::to_string(i % 8));
            if (i == 7)
                test::setMode(path, 0440);
            setTime(path, time++);
        }
        ASSERT_EQ(::mkfifo(tree.path(std::string("src/") + folder + "/fifo").c_str(), 0644), 0);
    }
    for (int i = 0; i < 3; ++i)
        setTime(tree.addFile("src/b/deep/g" + std::to_string(i) + ".txt", "deep"), time++);
    ASSERT_EQ(::mkfifo(tree.path("src/b/deep/fifo").c_str(), 0644), 0);
    test::makeLink("f00.bin", tree.path("src/a/link"));
    test::makeLink("../b", tree.path("src/a/link-dir"));
    tree.addFolder("src/empty");
    test::setRecord(tree.path("src/b"), "0x12");
    for (const char* folder : {"src/a", "src/b", "src/b/deep", "src/c", "src/empty"})
        setTime(tree.path(folder), time++);
    test::setMode(tree.path("src/c"), 0555);
    tree.addFile("dest/b/f05.bin", "old");
}

// The threads in this process, from /proc.
int threadsRunning()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Threads:", 0) == 0)
            return std::stoi(line.substr(8));
    return -1;
}

// The names of temporary files left in the tree.
std::vector<std::string> temporaryFiles(const std::string& folder)
{
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.path().filename().string().rfind(".nerika-copy-", 0) == 0)
            found.push_back(entry.path().string());
    return found;
}

// Everything a copy shows: the destination, the files counted (on which
// threads), the entries left out, and the failure that ended it.
struct Copied {
    test::ExactTree destination;
    int filesCounted = 0;
    bool countedOnTheCopyingThread = true;
    CopyReport report;
    std::optional<Failure> failure;
    int threadsAfter = 0;
};

// Threads on which the data of the files were copied.
std::mutex copierThreadsLock;
std::set<std::thread::id> copierThreads;

ssize_t recordingCopyFileRange(int in, int out, std::size_t size)
{
    {
        const std::lock_guard lock(copierThreadsLock);
        copierThreads.insert(std::this_thread::get_id());
    }
    // Slow enough that the copying thread is through the folders before the
    // files are done.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return realSystemCalls().copyFileRange(in, out, size);
}

Copied copy(const TempTree& tree, unsigned threads)
{
    Copied result;
    const int threadsBefore = threadsRunning();
    const std::thread::id caller = std::this_thread::get_id();
    const std::function<void()> fileCopied = [&] {
        ++result.filesCounted;
        result.countedOnTheCopyingThread = result.countedOnTheCopyingThread && std::this_thread::get_id() == caller;
    };
    try {
        FileSystemService().copyfolder(tree.path("src"), tree.path("dest"), &result.report, fileCopied, threads);
    } catch (const Failure& error) {
        result.failure = error;
    }
    // A joined thread may still be counted for a moment while the kernel
    // ends it; one that runs on is counted for good.
    for (int wait = 0; wait < 2000 && threadsRunning() > threadsBefore; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    result.threadsAfter = threadsRunning() - threadsBefore;
    result.destination = test::snapshotExactly(tree.path("dest"));
    // The destination itself is the caller's; the copy does not set its times.
    result.destination.erase(".");
    return result;
}

class ParallelCopy : public testing::TestWithParam<unsigned> {};

TEST_P(ParallelCopy, CopiesTheSameAsOneThreadAndCountsEachFileOnTheCopyingThread)
{
    TempTree one;
    buildTree(one);
    TempTree many;
    buildTree(many);
    copierThreads.clear();
    const ScopedSystemCall recording(&SystemCalls::copyFileRange, recordingCopyFileRange);

    const Copied reference = copy(one, 1);
    ASSERT_FALSE(reference.failure) << reference.failure->what();
    EXPECT_EQ(copierThreads, std::set<std::thread::id>{std::this_thread::get_id()});
    copierThreads.clear();
    const Copied copied = copy(many, GetParam());
    ASSERT_FALSE(copied.failure) << copied.failure->what();
    EXPECT_GT(copierThreads.size(), 1u) << "the files were copied on one thread";
    EXPECT_LE(copierThreads.size(), GetParam());

    EXPECT_EQ(copied.destination, reference.destination)
        << test::differences(reference.destination, copied.destination);
    // The copy is the source, without its FIFOs.
    test::ExactTree source = test::snapshotExactly(many.path("src"));
    source.erase(".");
    for (const char* fifo : {"a/fifo", "b/fifo", "c/fifo", "b/deep/fifo"})
        EXPECT_EQ(source.erase(fifo), 1u) << fifo;
    EXPECT_EQ(copied.destination, source) << test::differences(source, copied.destination);

    EXPECT_EQ(reference.filesCounted, 42);
    EXPECT_EQ(copied.filesCounted, 42);
    EXPECT_TRUE(copied.countedOnTheCopyingThread);
    ASSERT_EQ(copied.report.leftOut.size(), 4u);
    for (std::size_t i = 0; i < copied.report.leftOut.size(); ++i)
        EXPECT_EQ(copied.report.leftOut[i].substr(many.path("").size()), reference.report.leftOut[i].substr(one.path("").size()));
    EXPECT_EQ(copied.threadsAfter, 0);
}

INSTANTIATE_TEST_SUITE_P(Threads, ParallelCopy, testing::Values(2u, 4u, 16u),
                         [](const testing::TestParamInfo<unsigned>& param) {
                             return std::to_string(param.param) + "Threads";
                         });

// ---- failures ---------------------------------------------------------------

std::string pathOfDescriptor(int fd)
{
    std::error_code error;
    return std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), error).string();
}

bool endsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool isSourceOpen(int dirFd, const char* name, int flags, const char* folder, const char* file)
{
    return (flags & O_CREAT) == 0 && std::strcmp(name, file) == 0 && endsWith(pathOfDescriptor(dirFd), folder);
}

// The disk fills in the middle of src/b/f05.bin: its first 64 KiB are copied.
ssize_t diskFillingInBigFile(int in, int out, std::size_t size)
{
    if (endsWith(pathOfDescriptor(in), "/src/b/f05.bin")) {
        if (realSystemCalls().lseek(out, 0, SEEK_CUR) != 0) {
            errno = ENOSPC;
            return -1;
        }
        size = std::min<std::size_t>(size, 64 * 1024);
    }
    return realSystemCalls().copyFileRange(in, out, size);
}

int deniedReadingOneFile(int dirFd, const char* name, int flags, mode_t mode)
{
    if (isSourceOpen(dirFd, name, flags, "/src/a", "f03.bin")) {
        errno = EACCES;
        return -1;
    }
    return realSystemCalls().openat(dirFd, name, flags, mode);
}

// src/c/f09.bin goes away between the listing and its copy.
int vanishingFile(int dirFd, const char* name, int flags, mode_t mode)
{
    if (isSourceOpen(dirFd, name, flags, "/src/c", "f09.bin"))
        realSystemCalls().unlinkat(dirFd, name, 0);
    return realSystemCalls().openat(dirFd, name, flags, mode);
}

// The copying thread's own step fails: b/deep cannot be made.
int deniedMakingDeep(int dirFd, const char* name, mode_t mode)
{
    if (std::strcmp(name, "deep") == 0) {
        errno = EACCES;
        return -1;
    }
    return realSystemCalls().mkdirat(dirFd, name, mode);
}

template <typename Function>
std::shared_ptr<void> swapCall(Function SystemCalls::*entry, Function fake)
{
    return std::make_shared<ScopedSystemCall<Function>>(entry, fake);
}

struct FaultCase {
    const char* name;
    std::function<std::vector<std::shared_ptr<void>>()> inject;
    // The failing path relative to the tree, and its error; null: whichever
    // failure comes first in the order of a copy in one thread.
    const char* path;
    int error;
};

const FaultCase FaultCases[] = {
    {"DiskFillingInTheMiddleOfABigFile",
     [] { return std::vector{swapCall(&SystemCalls::copyFileRange, diskFillingInBigFile)}; }, "src/b/f05.bin",
     ENOSPC},
    {"OneFileDenied", [] { return std::vector{swapCall(&SystemCalls::openat, deniedReadingOneFile)}; },
     "src/a/f03.bin", EACCES},
    {"FileVanishingBeforeItsCopy", [] { return std::vector{swapCall(&SystemCalls::openat, vanishingFile)}; },
     "src/c/f09.bin", ENOENT},
    {"FolderThatCannotBeMade", [] { return std::vector{swapCall(&SystemCalls::mkdirat, deniedMakingDeep)}; },
     "dest/b/deep", EACCES},
    // b/f05.bin and b/deep come in the order that b/ lists them: a file's
    // failure on a worker and a folder's on the copying thread race.
    {"FileAndFolderFailingInTheSameFolder",
     [] {
         return std::vector{swapCall(&SystemCalls::copyFileRange, diskFillingInBigFile),
                            swapCall(&SystemCalls::mkdirat, deniedMakingDeep)};
     },
     nullptr, 0},
    {"FailuresInEveryFolder",
     [] {
         return std::vector{swapCall(&SystemCalls::copyFileRange, diskFillingInBigFile),
                            swapCall(&SystemCalls::openat, +[](int dirFd, const char* name, int flags, mode_t mode) {
                                if (isSourceOpen(dirFd, name, flags, "/src/c", "f09.bin")) {
                                    errno = EACCES;
                                    return -1;
                                }
                                return deniedReadingOneFile(dirFd, name, flags, mode);
                            })};
     },
     nullptr, 0},
};

class ParallelCopyFault : public testing::TestWithParam<FaultCase> {};

TEST_P(ParallelCopyFault, EndsWithTheFailureOfOneThreadAndLeavesNoPart)
{
    const FaultCase& c = GetParam();
    TempTree one;
    buildTree(one);
    TempTree many;
    buildTree(many);
    Copied reference;
    Copied copied;
    {
        const auto faults = c.inject();
        reference = copy(one, 1);
        copied = copy(many, 4);
    }
    ASSERT_TRUE(reference.failure);
    ASSERT_TRUE(copied.failure);
    if (c.path) {
        EXPECT_EQ(reference.failure->path(), one.path(c.path));
        EXPECT_EQ(reference.failure->errorCode(), c.error);
    }
    EXPECT_EQ(copied.failure->path().substr(many.path("").size()),
              reference.failure->path().substr(one.path("").size()));
    EXPECT_EQ(copied.failure->operation(), reference.failure->operation());
    EXPECT_EQ(copied.failure->errorCode(), reference.failure->errorCode());
    EXPECT_EQ(copied.failure->reason(), reference.failure->reason());

    EXPECT_EQ(copied.filesCounted, reference.filesCounted);
    ASSERT_EQ(copied.report.leftOut.size(), reference.report.leftOut.size());
    for (std::size_t i = 0; i < copied.report.leftOut.size(); ++i)
        EXPECT_EQ(copied.report.leftOut[i].substr(many.path("").size()), reference.report.leftOut[i].substr(one.path("").size()));
    EXPECT_EQ(copied.threadsAfter, 0);

    // Nothing is left half-copied: not under a temporary name, not under the
    // name of the file that failed, and not in place of the file that a copy
    // would have replaced; the originals are whole.
    const std::string failed = reference.failure->path().substr(one.path("").size());
    const std::string failedInCopy = "dest/" + failed.substr(failed.find('/') + 1);
    for (const TempTree* tree : {&one, &many}) {
        EXPECT_EQ(temporaryFiles(tree->path("dest")), std::vector<std::string>{});
        const std::string replaced = test::contentOf(tree->path("dest/b/f05.bin"));
        if (failedInCopy == "dest/b/f05.bin") {
            EXPECT_EQ(replaced, "old");
        } else {
            EXPECT_FALSE(test::exists(tree->path(failedInCopy))) << failedInCopy;
            EXPECT_TRUE(replaced == "old" || replaced == BigContent) << "dest/b/f05.bin is neither old nor new";
        }
        EXPECT_EQ(test::contentOf(tree->path("src/b/f05.bin")), BigContent);
    }
    // Each file that the threads copied besides is whole.
    const test::ExactTree source = test::snapshotExactly(many.path("src"));
    for (const auto& [path, description] : copied.destination) {
        if (description.rfind("file ", 0) == 0 && path != "b/f05.bin") {
            const auto original = source.find(path);
            ASSERT_NE(original, source.end()) << path;
            EXPECT_EQ(description, original->second) << path;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Seam, ParallelCopyFault, testing::ValuesIn(FaultCases), test::CaseName());

// Each time src/part is opened, the caches are forgotten, as when a volume is
// mounted anywhere on the machine or another thread starts a run: a copy of a
// file walks to its source folder afresh, and the caches are forgotten again
// before it walks to its destination folder.
int forgettingWhileInSourceFolder(int dirFd, const char* name, int flags, mode_t mode)
{
    const int fd = realSystemCalls().openat(dirFd, name, flags, mode);
    if (fd >= 0 && (flags & O_DIRECTORY) != 0 && std::strcmp(name, "part") == 0
        && endsWith(pathOfDescriptor(dirFd), "/src"))
        FileSystemService::forgetCaches();
    return fd;
}

class CopyWhileCachesAreForgotten : public testing::TestWithParam<unsigned> {};

TEST_P(CopyWhileCachesAreForgotten, CopiesEveryFileFromTheFolderItWalkedTo)
{
    constexpr int Files = 12;
    TempTree tree;
    for (int i = 0; i < Files; ++i)
        tree.addFile("src/part/f" + std::to_string(i) + ".txt", std::string(static_cast<std::size_t>(i + 1), 'p'));
    tree.addFolder("dest");
    Copied copied;
    {
        const ScopedSystemCall forgetting(&SystemCalls::openat, forgettingWhileInSourceFolder);
        copied = copy(tree, GetParam());
    }
    ASSERT_FALSE(copied.failure) << copied.failure->what();
    EXPECT_EQ(copied.filesCounted, Files);
    for (int i = 0; i < Files; ++i) {
        const std::string name = "part/f" + std::to_string(i) + ".txt";
        std::ifstream file(tree.path("dest/" + name));
        const std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_EQ(content, std::string(static_cast<std::size_t>(i + 1), 'p')) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Threads, CopyWhileCachesAreForgotten, testing::Values(1u, 4u),
                         [](const testing::TestParamInfo<unsigned>& param) { return std::to_string(param.param) + "Threads"; });

} // namespace
} // namespace nerika
