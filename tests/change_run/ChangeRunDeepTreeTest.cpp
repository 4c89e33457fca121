// A tree 5,000 levels deep (its paths far over the kernel's 4,096 bytes)
// under a limit of 1,024 open files: listed, changed, copied and changed
// there, and removed.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <pthread.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "ChangeRunTestSupport.h"
#include "platform/FileSystemService.h"
#include "support/TempTree.h"

namespace nerika::test {
namespace {

constexpr int Levels = 5000;
// A file every this many levels, and one at the bottom.
constexpr int FileEvery = 1000;

// Lowers the soft limit of open files for the time of a test.
class OpenFileLimit {
public:
    explicit OpenFileLimit(rlim_t soft)
    {
        ::getrlimit(RLIMIT_NOFILE, &m_saved);
        struct rlimit lowered = m_saved;
        lowered.rlim_cur = soft;
        EXPECT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
    }
    ~OpenFileLimit() { ::setrlimit(RLIMIT_NOFILE, &m_saved); }

private:
    struct rlimit m_saved {};
};

// Makes root/d/d/.../d (Levels folders) with f<level>.txt files, one level at
// a time by descriptors, as no whole path of it can be handed to the kernel.
void makeDeepTree(const std::string& root)
{
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    for (int level = 1; level <= Levels; ++level) {
        ASSERT_EQ(::mkdirat(fd, "d", 0755), 0) << level;
        const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY);
        ::close(fd);
        ASSERT_GE(next, 0) << level;
        fd = next;
        if (level % FileEvery == 0) {
            const std::string name = "f" + std::to_string(level) + ".txt";
            const int file = ::openat(fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            ASSERT_GE(file, 0);
            ASSERT_EQ(::write(file, "x", 1), 1);
            ::close(file);
        }
    }
    ::close(fd);
}

// The record of root/d/.../d/f<level>.txt, read by descriptors ("" when none).
std::string recordAt(const std::string& root, int level)
{
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY);
    for (int i = 1; i <= level && fd >= 0; ++i) {
        const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
        ::close(fd);
        fd = next;
    }
    if (fd < 0)
        return "missing folder";
    const std::string name = "f" + std::to_string(level) + ".txt";
    const int file = ::openat(fd, name.c_str(), O_RDONLY | O_NOFOLLOW);
    ::close(fd);
    if (file < 0)
        return "missing file";
    char value[64];
    const ssize_t length = ::fgetxattr(file, "user.DOSATTRIB", value, sizeof value);
    ::close(file);
    return length < 0 ? std::string() : std::string(value, static_cast<std::size_t>(length));
}

// Runs `work` on a thread of its own with a stack of `bytes`: a walk that
// recursed once per level would run out of it long before 5,000 levels.
void onSmallStack(std::size_t bytes, const std::function<void()>& work)
{
    pthread_attr_t attributes;
    ASSERT_EQ(::pthread_attr_init(&attributes), 0);
    ASSERT_EQ(::pthread_attr_setstacksize(&attributes, bytes), 0);
    pthread_t thread;
    const auto run = [](void* argument) -> void* {
        (*static_cast<const std::function<void()>*>(argument))();
        return nullptr;
    };
    ASSERT_EQ(::pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&work)), 0);
    ::pthread_join(thread, nullptr);
    ::pthread_attr_destroy(&attributes);
}

constexpr std::size_t SmallStack = 256 * 1024;

TEST(ChangeRunDeepTree, ListsChangesCopiesAndRemovesFiveThousandLevelsUnderAThousandOpenFiles)
{
    TempTree tree;
    makeDeepTree(tree.addFolder("src"));
    tree.addFolder("dest");
    const OpenFileLimit limit(1024);
    const FileSystemService fs;

    {
        RunBench bench;
        const ChangeRunResult result = bench.run(wholeTreeOptions(tree.path("src"), "txt"));
        ASSERT_EQ(result.outcome, ChangeRunOutcome::Changed) << result.reason.text();
        EXPECT_EQ(result.count, Levels / FileEvery);
        for (const RecordingHost::TargetOutcome& outcome : bench.host.outcomes)
            EXPECT_TRUE(outcome.changed) << outcome.failure.text();
        EXPECT_EQ(recordAt(tree.path("src"), Levels), "0x2");
        EXPECT_EQ(recordAt(tree.path("src"), FileEvery), "0x2");
    }
    onSmallStack(SmallStack, [&] {
        // Copy mode over the same tree, changing the copies (clearing hidden),
        // on a small stack.
        RunBench bench;
        ChangeRunRequest request = wholeTreeOptions(tree.path("src"), "txt");
        request.change = {0, AttributeBits::Hidden};
        request.copyDestination = tree.path("dest");
        const ChangeRunResult result = bench.run(request);
        EXPECT_EQ(result.outcome, ChangeRunOutcome::Changed) << result.reason.text();
        EXPECT_EQ(result.count, Levels / FileEvery);
        for (const RecordingHost::TargetOutcome& outcome : bench.host.outcomes)
            EXPECT_TRUE(outcome.changed) << outcome.failure.text();
        EXPECT_EQ(recordAt(tree.path("dest/src"), Levels), "0x0");
        EXPECT_EQ(recordAt(tree.path("src"), Levels), "0x2");
    });

    onSmallStack(SmallStack, [&] {
        fs.deletefolder(tree.path("dest/src"));
        fs.deletefolder(tree.path("src"));
    });
    EXPECT_FALSE(fs.folderexists(tree.path("src")));
    EXPECT_FALSE(fs.folderexists(tree.path("dest/src")));
}

} // namespace
} // namespace nerika::test
