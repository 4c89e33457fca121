#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <span>
#include <string>
#include <thread>

#include "change_run/KeptRunJournal.h"
#include "change_run/RunJournals.h"
#include "platform/AttributeBits.h"
#include "support/TempTree.h"

namespace nerika::test {
namespace {

using namespace AttributeBits;

// A kept run in a state folder that holds an older run of `oldBytes` bytes.
struct PruneCase {
    const char* name;
    std::uintmax_t oldBytes;
    // Whether the run notes a file at all, and whether on a thread other
    // than the one that began it (a run with workers).
    bool notes;
    bool notedOnAWorker;
    bool oldKept;
};

class KeptRunPrune : public ::testing::TestWithParam<PruneCase> {};

// The older run goes exactly when the two take more than the room kept and
// this run is kept; a run that noted nothing leaves the older one alone,
// though its workers started.
TEST_P(KeptRunPrune, OlderRunsGoOnlyOnceThisRunIsKept)
{
    const PruneCase& c = GetParam();
    TempTree tree;
    tree.addFile("folder/a.txt", "a");
    const std::string state = tree.path("state");
    std::filesystem::create_directories(state);
    std::filesystem::permissions(state, std::filesystem::perms::owner_all);
    const std::string old = state + "/run-20200101T000000.000000000Z-1.jsonl";
    {
        std::ofstream out(old);
        out << "{\"journal\": \"nerika-cli\", \"version\": 2, \"start\": \"" << tree.path("folder")
            << "\", \"set\": \"H\", \"clear\": \"\", \"keep\": true, \"umask\": \"0022\"}\n";
    }
    std::filesystem::permissions(old, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // Its bytes count, whatever they hold.
    std::filesystem::resize_file(old, c.oldBytes);

    std::string newest;
    {
        KeptRunJournal kept{RunJournals(state)};
        ASSERT_TRUE(kept.begin(tree.path("folder"), AttributeChange{Hidden, 0, true}));
        newest = kept.path();
        FileState before;
        before.permissions = 0644;
        const std::string path = tree.path("folder/a.txt");
        const ChangeRecorder::FileToChange entry{path, before, Hidden};
        const auto note = [&] {
            if (c.notes)
                kept.record(std::span(&entry, 1));
        };
        if (c.notedOnAWorker) {
            std::thread worker(note);
            worker.join();
        } else {
            note();
        }
    }

    std::set<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(state))
        left.insert(entry.path().string());
    EXPECT_EQ(left.count(old), c.oldKept ? 1u : 0u);
    EXPECT_EQ(left.count(newest), c.notes ? 1u : 0u);
}

constexpr std::uintmax_t Large = RunJournals::KeptBytes + 1;

INSTANTIATE_TEST_SUITE_P(
    Runs, KeptRunPrune,
    testing::Values(PruneCase{"LargeOldRunNotedOnAWorker", Large, true, true, false},
                    PruneCase{"LargeOldRunNotedOnOneThread", Large, true, false, false},
                    PruneCase{"LargeOldRunNothingNoted", Large, false, true, true},
                    PruneCase{"SmallOldRunNotedOnAWorker", 4096, true, true, true}),
    [](const testing::TestParamInfo<PruneCase>& param) { return std::string(param.param.name); });

} // namespace
} // namespace nerika::test
