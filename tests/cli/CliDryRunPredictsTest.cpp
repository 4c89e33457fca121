// The dry run asks each target's volume what the real run would: a bit its
// store cannot keep (ramfs keeps read-only alone), a volume mounted
// read-only. Such targets are shown failing, with the reason, the dry run
// exits 1 exactly when the real run does, and the counts agree.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <sys/mount.h>
#include <unistd.h>

#include "support/ProgramRun.h"
#include "CliRunner.h"
#include "support/SmallTmpfs.h"
#include "support/TempTree.h"

namespace nerika::test {
namespace {

using testing::HasSubstr;

// A volume of the kind a case asks for, with a.txt on it.
class Volume {
public:
    virtual ~Volume() = default;
    virtual bool ready(std::string& skip) = 0;
    virtual std::string root() const = 0;
};

class Ramfs : public Volume {
public:
    ~Ramfs() override
    {
        if (m_mounted)
            ::umount2(m_root.c_str(), MNT_DETACH);
    }
    bool ready(std::string& skip) override
    {
        m_root = m_folder.addFolder("ramfs");
        m_mounted = ::mount("none", m_root.c_str(), "ramfs", 0, "mode=0755") == 0;
        if (!m_mounted) {
            skip = std::string("no ramfs here: ") + std::strerror(errno);
            return false;
        }
        std::ofstream(m_root + "/a.txt") << "alpha";
        return true;
    }
    std::string root() const override { return m_root; }

private:
    TempTree m_folder;
    std::string m_root;
    bool m_mounted = false;
};

class ReadOnlyTmpfs : public Volume {
public:
    bool ready(std::string& skip) override
    {
        if (!m_disk.mounted()) {
            skip = m_disk.whyNot();
            return false;
        }
        std::ofstream(m_disk.path("a.txt")) << "alpha";
        if (!m_disk.makeReadOnly()) {
            skip = "no read-only tmpfs here";
            return false;
        }
        return true;
    }
    std::string root() const override { return m_disk.root(); }

private:
    SmallTmpfs m_disk{64 * 1024};
};

struct PredictCase {
    const char* name;
    bool ramfs;
    std::vector<std::string> switches;
    int exitCode;
    // The counts: would change, already as asked, would fail.
    std::string counts;
    // A part of the reason on standard error ("" when nothing fails).
    const char* reason;

    friend void PrintTo(const PredictCase& c, std::ostream* out) { *out << c.name; }
};

class CliDryRunPredictsTest : public testing::TestWithParam<PredictCase> {};

TEST_P(CliDryRunPredictsTest, TheDryRunFailsWhereTheRunWould)
{
    const PredictCase& c = GetParam();
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting needs root";
    std::unique_ptr<Volume> volume = c.ramfs ? std::unique_ptr<Volume>(new Ramfs) : std::make_unique<ReadOnlyTmpfs>();
    std::string skip;
    if (!volume->ready(skip))
        GTEST_SKIP() << skip;
    const ScopedLocale english(EnglishLocale);
    std::vector<std::string> dry{"change", "-n"};
    dry.insert(dry.end(), c.switches.begin(), c.switches.end());
    dry.push_back(volume->root());

    const CliResult preview = runProgram(NERIKA_CLI_PATH, dry);

    EXPECT_EQ(preview.exitCode, c.exitCode) << preview.err;
    EXPECT_THAT(preview.out, testing::EndsWith(c.counts));
    if (*c.reason)
        EXPECT_THAT(preview.err, HasSubstr(volume->root() + "/a.txt: cannot change the attributes of: "))
            << preview.err;
    EXPECT_THAT(preview.err, HasSubstr(c.reason));
    // The real run agrees.
    std::vector<std::string> real = dry;
    real[1] = "-y";
    EXPECT_EQ(runProgram(NERIKA_CLI_PATH, real).exitCode, c.exitCode);
}

INSTANTIATE_TEST_SUITE_P(
    Volumes, CliDryRunPredictsTest,
    testing::Values(PredictCase{"RamfsCannotKeepHidden", true, {"--set", "H"}, 1,
                                "Files that would change: 0\nFiles already as asked: 0\nFiles that would fail: 1\n",
                                "hidden"},
                    PredictCase{"RamfsKeepsReadOnly", true, {"--set", "R"}, 0,
                                "Files that would change: 1\nFiles already as asked: 0\nFiles that would fail: 0\n", ""},
                    PredictCase{"ReadOnlyVolume", false, {"--set", "H"}, 1,
                                "Files that would change: 0\nFiles already as asked: 0\nFiles that would fail: 1\n",
                                "Read-only file system"},
                    PredictCase{"ReadOnlyVolumeWithNothingToWrite", false, {"--clear", "S"}, 0,
                                "Files that would change: 0\nFiles already as asked: 1\nFiles that would fail: 0\n",
                                ""}),
    [](const testing::TestParamInfo<PredictCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace nerika::test
