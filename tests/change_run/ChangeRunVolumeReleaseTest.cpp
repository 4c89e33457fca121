// A volume that the program has looked at can be unmounted once the work on it
// is over: neither a collection nor a change run leaves a folder of it open.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>

#include <sys/mount.h>
#include <sys/stat.h>

#include "ChangeRunTestSupport.h"
#include "support/CaseName.h"
#include "support/SmallTmpfs.h"

namespace nerika::test {
namespace {

struct ReleaseCase {
    const char* name;
    // The work done on the volume's tree (its root is `folder`).
    std::function<void(RunBench&, const std::string& folder)> work;
};

void collectHidden(RunBench& bench, const std::string& folder)
{
    clearPathArray(bench.TargetFiles);
    clearPathArray(bench.FolderList);
    EXPECT_TRUE(bench.collector.CollectSelectedFiles(folder, bench.TargetFiles, bench.FolderList, "",
                                                     static_cast<std::int16_t>(AttributeBits::Hidden), true,
                                                     false));
}

void changeWholeTree(RunBench& bench, const std::string& folder)
{
    bench.host.answer = ChangeRunHost::Answer::Ok;
    const ChangeRunResult result = bench.run(wholeTreeOptions(folder, "txt"));
    EXPECT_EQ(result.outcome, ChangeRunOutcome::Changed);
}

class VolumeRelease : public ::testing::TestWithParam<ReleaseCase> {};

TEST_P(VolumeRelease, TheVolumeCanBeUnmountedAfterwards)
{
    SmallTmpfs volume(1 << 20);
    if (!volume.mounted())
        GTEST_SKIP() << volume.whyNot();
    const std::string deep = volume.path("a/b/c");
    ASSERT_EQ(::mkdir(volume.path("a").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(volume.path("a/b").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(deep.c_str(), 0755), 0);
    std::ofstream(deep + "/one.txt") << "1";
    std::ofstream(volume.path("a/two.txt")) << "2";

    RunBench bench;
    GetParam().work(bench, volume.root());

    // Not a lazy unmount: it fails while any descriptor into the volume is open.
    ASSERT_EQ(::umount2(volume.root().c_str(), 0), 0) << std::strerror(errno);
}

INSTANTIATE_TEST_SUITE_P(Work, VolumeRelease,
                         ::testing::Values(ReleaseCase{"Collection", collectHidden},
                                           ReleaseCase{"ChangeRun", changeWholeTree}),
                         CaseName{});

} // namespace
} // namespace nerika::test
