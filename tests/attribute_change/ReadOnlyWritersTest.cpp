// Clearing read-only gives write back to every writer the file had before
// read-only was set; the creation mask decides only for files that had no
// writer beside their owner to tell of.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/xattr.h>

#include "attribute_change/FileAttributesChangeModule.h"
#include "platform/AttributeBits.h"
#include "platform/Failure.h"
#include "platform/posix/PosixFileSystem.h"
#include "../platform/PosixFileHelpers.h"
#include "support/CaseName.h"
#include "support/TempTree.h"

namespace nerika {
namespace {

constexpr std::uint32_t R = AttributeBits::ReadOnly;

using test::modeOf;
using test::writersNoteOf;

struct Step {
    enum Kind { SetReadOnly, ClearReadOnly, ChmodOutside, ClearedOutside };
    Kind kind;
    // The creation mask of the run, or the mode that another program sets.
    // ClearedOutside: another program (Samba, Wine) clears read-only its own
    // way, a record without it and this mode, leaving our note where it is.
    mode_t value;
};

Step setR(mode_t mask = 022)
{
    return {Step::SetReadOnly, mask};
}
Step clearR(mode_t mask = 022)
{
    return {Step::ClearReadOnly, mask};
}
Step chmodTo(mode_t mode)
{
    return {Step::ChmodOutside, mode};
}
Step clearedOutsideTo(mode_t mode)
{
    return {Step::ClearedOutside, mode};
}

struct WritersCase {
    const char* name;
    mode_t start;
    std::vector<Step> steps;
    // The note that the first step (setting read-only) leaves, if any.
    std::optional<std::string> note;
    // The mode after the last step (clearing read-only, which leaves no note).
    mode_t end;
};

const WritersCase WritersCases[] = {
    {"GroupWriter", 0664, {setR(), clearR()}, "0220 0444", 0664},
    {"EveryoneWrites", 0666, {setR(), clearR()}, "0222 0444", 0666},
    // What the mask gives back is what was taken: no note, no call for it.
    {"OwnerAlone", 0644, {setR(), clearR()}, std::nullopt, 0644},
    {"OwnerAloneAndPrivate", 0600, {setR(), clearR()}, std::nullopt, 0600},
    {"GroupWritesWithoutReading", 0620, {setR(), clearR()}, "0220 0400", 0620},
    // The owner could not write, its group could: the owner gets write too,
    // or read-only would not be cleared.
    {"OwnerLockedOutGroupWriter", 0464, {setR(), clearR()}, "0020 0444", 0664},
    // The mask of the clearing run does not take back what the note names.
    {"StricterMaskWhenCleared", 0664, {setR(022), clearR(077)}, "0220 0444", 0664},
    // Under an open mask the rule would give the group write it never had.
    {"OwnerAloneUnderAnOpenMask", 0644, {setR(002), clearR(002)}, "0200 0444", 0644},
    // Changed by someone else since: the note is stale, the mask decides.
    {"PermissionChangedSince", 0664, {setR(), chmodTo(0440), clearR()}, "0220 0444", 0640},
    {"MadeWritableAndReadOnlyAgain", 0664, {setR(), chmodTo(0644), setR(), clearR()}, "0220 0444", 0644},
    // Read-only cleared by another program, record and permission alike,
    // then set again: the group, which could not write by then, stays out.
    {"ClearedElsewhereAndReadOnlyAgain", 0664, {setR(), clearedOutsideTo(0644), setR(), clearR()}, "0220 0444", 0644},
    // Read-only by its permission alone (chmod a-w, Wine): no writer to tell of.
    {"NoWriterToBeginWith", 0444, {clearR(002)}, std::nullopt, 0664},
};

class ReadOnlyWriters : public testing::TestWithParam<WritersCase> {
protected:
    void TearDown() override
    {
        ::umask(m_mask);
        posix::forgetCreationMask();
    }

    void run()
    {
        const WritersCase& c = GetParam();
        test::TempTree tree;
        const std::string path = tree.addFile("shared/notes.txt", "notes");
        ASSERT_EQ(::chmod(path.c_str(), c.start), 0);
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const Step& step = c.steps[i];
            SCOPED_TRACE("step " + std::to_string(i + 1));
            if (step.kind == Step::ChmodOutside || step.kind == Step::ClearedOutside) {
                ASSERT_EQ(::chmod(path.c_str(), step.value), 0);
                if (step.kind == Step::ClearedOutside)
                    ASSERT_EQ(::setxattr(path.c_str(), "user.DOSATTRIB", "0x20", 4, 0), 0);
                continue;
            }
            ::umask(step.value);
            posix::forgetCreationMask();
            const bool setting = step.kind == Step::SetReadOnly;
            Failure failure;
            ASSERT_TRUE(ChangeFileAttributes(path, {setting ? R : 0, setting ? 0 : R, true}, failure))
                << failure.text();
            if (setting) {
                EXPECT_EQ(modeOf(path) & 0222, 0u);
                if (i == 0) {
                    EXPECT_EQ(writersNoteOf(path), c.note);
                }
            } else {
                EXPECT_NE(modeOf(path) & S_IWUSR, 0u);
                EXPECT_EQ(writersNoteOf(path), std::nullopt);
            }
        }
        EXPECT_EQ(modeOf(path), c.end);
        EXPECT_EQ(test::contentOf(path), "notes");
    }

private:
    const mode_t m_mask = ::umask(022);
};

TEST_P(ReadOnlyWriters, ClearingReadOnlyGivesBackTheWritersItTook)
{
    run();
}

// An ordinary user may write no user.* attribute of a file that it cannot
// write: the note is written before the write permission goes and removed
// after it is back.
TEST_P(ReadOnlyWriters, ClearingReadOnlyGivesBackTheWritersItTookAsOrdinaryUser)
{
    if (!test::runningAsOrdinaryUser())
        GTEST_SKIP() << "needs an ordinary user";
    run();
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadOnlyWriters, testing::ValuesIn(WritersCases), test::CaseName());

} // namespace
} // namespace nerika
