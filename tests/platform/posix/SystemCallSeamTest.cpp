// The error branches of the POSIX backend, reached through its table of
// system calls: each row swaps one or two calls for a fake that fails the way
// a real file system does at the worst moment, runs one operation on a small
// real tree, and checks the failure's reason and what is left on disk.

#include "platform/posix/SystemCalls.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "../PosixFileHelpers.h"
#include "platform/AttributeBits.h"
#include "platform/FileAttributeHandle.h"
#include "platform/FileSystemService.h"
#include "support/CaseName.h"
#include "support/TempTree.h"

namespace nerika {
namespace {

using posix::ScopedSystemCall;
using posix::SystemCalls;
using posix::realSystemCalls;
using test::TempTree;
namespace Bits = AttributeBits;

template <typename Function>
std::shared_ptr<void> swapCall(Function SystemCalls::*entry, Function fake)
{
    return std::make_shared<ScopedSystemCall<Function>>(entry, fake);
}

std::shared_ptr<void> both(std::shared_ptr<void> first, std::shared_ptr<void> second)
{
    using Pair = std::pair<std::shared_ptr<void>, std::shared_ptr<void>>;
    return std::make_shared<Pair>(std::move(first), std::move(second));
}

// Counters the fakes share; reset before every case.
int calls = 0;

// ---- fakes --------------------------------------------------------------

// The record grows after each size query: the first two reads find the
// buffer too small, then the real call answers.
ssize_t growingFgetxattr(int fd, const char* name, void* value, std::size_t size)
{
    if (size != 0 && ++calls <= 2) {
        errno = ERANGE;
        return -1;
    }
    return realSystemCalls().fgetxattr(fd, name, value, size);
}
ssize_t growingGetxattrat(int dirFd, const char* name, const char* attribute, void* value, std::size_t size)
{
    if (size != 0 && ++calls <= 2) {
        errno = ERANGE;
        return -1;
    }
    return realSystemCalls().getxattrat(dirFd, name, attribute, value, size);
}

ssize_t unsupportedFgetxattr(int, const char*, void*, std::size_t)
{
    errno = ENOTSUP;
    return -1;
}
int permissionDeniedFsetxattr(int, const char*, const void*, std::size_t, int)
{
    errno = EACCES;
    return -1;
}
int notOwnerFchmod(int, mode_t)
{
    errno = EPERM;
    return -1;
}
// A volume that has room for the attribute record but not for the note of
// the writers that setting read-only takes.
int noRoomForTheWritersNote(int fd, const char* name, const void* value, std::size_t size, int flags)
{
    if (std::string_view(name) == "user.nerika.writers") {
        errno = ENOSPC;
        return -1;
    }
    return realSystemCalls().fsetxattr(fd, name, value, size, flags);
}

// A disk that fills during a copy: the first chunk is written, the next
// finds no space.
ssize_t fillingCopyFileRange(int in, int out, std::size_t size)
{
    if (++calls == 1)
        return realSystemCalls().copyFileRange(in, out, std::min<std::size_t>(size, 64 * 1024));
    errno = ENOSPC;
    return -1;
}
ssize_t noCopyFileRange(int, int, std::size_t)
{
    errno = EXDEV;
    return -1;
}
ssize_t fillingWrite(int fd, const void* buffer, std::size_t size)
{
    if (++calls == 1)
        return realSystemCalls().write(fd, buffer, std::min<std::size_t>(size, 4096));
    errno = ENOSPC;
    return -1;
}

// Out of descriptors for the copy of big.bin (other files and folders open).
int noDescriptorForNewFiles(int dirFd, const char* name, int flags, mode_t mode)
{
    if ((flags & O_CREAT) != 0 && std::strcmp(name, "big.bin") == 0) {
        errno = EMFILE;
        return -1;
    }
    return realSystemCalls().openat(dirFd, name, flags, mode);
}
// Out of descriptors once: the walk gives back what it keeps and tries again.
int noDescriptorOnce(int dirFd, const char* name, int flags, mode_t mode)
{
    if (++calls == 1) {
        errno = EMFILE;
        return -1;
    }
    return realSystemCalls().openat(dirFd, name, flags, mode);
}
int noDescriptorAtAll(int, const char*, int, mode_t)
{
    errno = EMFILE;
    return -1;
}
int crossDeviceRename(int, const char*, int, const char*)
{
    errno = EXDEV;
    return -1;
}

// ---- the table ------------------------------------------------------------

const std::string BigContent = [] {
    std::string content(200 * 1024 + 3, '\0');
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 31 >> 2);
    return content;
}();

// src/big.bin, src/sub/f.txt (hidden, in a text record), dest/ with an older
// dest/keep.txt.
struct Fixture {
    TempTree tree;
    FileSystemService fs;
    Fixture()
    {
        tree.addFile("src/big.bin", BigContent);
        test::setRecord(tree.addFile("src/sub/f.txt", "f"), "0x2");
        tree.addFile("dest/keep.txt", "kept");
    }
    void copy() const { fs.copyfolder(tree.path("src"), tree.path("dest")); }
};

// A file that its group and the others write without reading it (no
// creation mask gives that back) is made read-only: the note of its writers
// goes with the record, and a failure takes both back.
void setReadOnlyOverOtherWriters(Fixture& f)
{
    ::chmod(f.tree.path("src/sub/f.txt").c_str(), 0622);
    FileAttributeHandle(f.tree.path("src/sub/f.txt")).write(Bits::ReadOnly | Bits::System);
}

void expectOtherWritersUntouched(Fixture& f)
{
    EXPECT_EQ(test::recordOf(f.tree.path("src/sub/f.txt")), "0x2");
    EXPECT_EQ(test::writersNoteOf(f.tree.path("src/sub/f.txt")), std::nullopt);
    EXPECT_EQ(test::modeOf(f.tree.path("src/sub/f.txt")), 0622u);
}

// Putting back a read-only file's record and writers' note: the record is
// refused until the owner's write is lifted for it, then the volume has no
// room for the note.
int recordDeniedOnceThenNoRoomForTheNote(int fd, const char* name, const void* value, std::size_t size, int flags)
{
    if (std::string_view(name) == "user.nerika.writers") {
        errno = ENOSPC;
        return -1;
    }
    if (++calls == 1) {
        errno = EACCES;
        return -1;
    }
    return realSystemCalls().fsetxattr(fd, name, value, size, flags);
}

void restoreRecordAndNoteOfAReadOnlyFile(Fixture& f)
{
    const std::string path = f.tree.path("src/sub/f.txt");
    ::chmod(path.c_str(), 0444);
    FileState state = FileAttributeHandle(path).state();
    state.records = {{"user.DOSATTRIB", "0x21"}, {"user.nerika.writers", "0220 0444"}};
    FileAttributeHandle(path).restore(state);
}

struct FaultCase {
    const char* name;
    std::function<std::shared_ptr<void>()> inject;
    std::function<void(Fixture&)> act;
    // 0: the operation succeeds in spite of the fault.
    int error;
    const char* operation;
    // The failing path, relative to the tree.
    const char* path;
    std::function<void(Fixture&)> check;
    // The failure's reason where it is the program's own, not the system's
    // text for `error`.
    const char* reason = nullptr;
};

void expectCopyLeftNoPart(Fixture& f)
{
    EXPECT_EQ(test::contentOf(f.tree.path("src/big.bin")), BigContent);
    EXPECT_FALSE(test::exists(f.tree.path("dest/big.bin")));
    EXPECT_EQ(test::contentOf(f.tree.path("dest/keep.txt")), "kept");
}

void expectCompleteCopy(Fixture& f)
{
    EXPECT_EQ(test::contentOf(f.tree.path("dest/big.bin")), BigContent);
    EXPECT_EQ(test::recordOf(f.tree.path("dest/sub/f.txt")), "0x2");
}

std::uint32_t readThroughHandle(Fixture& f)
{
    FileAttributeHandle handle(f.tree.path("src/sub/f.txt"));
    return handle.read();
}

const FaultCase FaultCases[] = {
    {"RecordGrowingBetweenSizeAndReadIsReadWhole",
     [] { return swapCall(&SystemCalls::fgetxattr, growingFgetxattr); },
     [](Fixture& f) { EXPECT_EQ(readThroughHandle(f), Bits::Hidden); }, 0, "", "",
     [](Fixture&) { EXPECT_EQ(calls, 3); }},
    {"RecordGrowingWhileListedIsReadWhole",
     [] { return swapCall(&SystemCalls::getxattrat, growingGetxattrat); },
     [](Fixture& f) { EXPECT_EQ(f.fs.getfile(f.tree.path("src/sub/f.txt")).Attributes(), Bits::Hidden); }, 0,
     "", "", nullptr},
    {"NoRecordsOnTheVolumeRefusesHidden",
     [] { return swapCall(&SystemCalls::fgetxattr, unsupportedFgetxattr); },
     [](Fixture& f) { FileAttributeHandle(f.tree.path("src/sub/f.txt")).write(Bits::Hidden | Bits::System); },
     ENOTSUP, "cannot change the attributes of", "src/sub/f.txt",
     [](Fixture& f) { EXPECT_EQ(test::recordOf(f.tree.path("src/sub/f.txt")), "0x2"); },
     "this file system cannot keep the hidden attribute"},
    {"NoRecordsOnTheVolumeStillKeepsReadOnly",
     [] { return swapCall(&SystemCalls::fgetxattr, unsupportedFgetxattr); },
     [](Fixture& f) { FileAttributeHandle(f.tree.path("src/sub/f.txt")).write(Bits::ReadOnly); }, 0, "", "",
     [](Fixture& f) { EXPECT_EQ(test::modeOf(f.tree.path("src/sub/f.txt")) & 0222, 0u); }},
    {"RecordWriteDenied",
     [] { return swapCall(&SystemCalls::fsetxattr, permissionDeniedFsetxattr); },
     [](Fixture& f) { FileAttributeHandle(f.tree.path("src/sub/f.txt")).write(0); }, EACCES,
     "cannot change the attributes of", "src/sub/f.txt",
     [](Fixture& f) { EXPECT_EQ(test::recordOf(f.tree.path("src/sub/f.txt")), "0x2"); }},
    {"NotTheOwnerPutsTheRecordBack",
     [] { return swapCall(&SystemCalls::fchmod, notOwnerFchmod); },
     [](Fixture& f) { FileAttributeHandle(f.tree.path("src/sub/f.txt")).write(Bits::ReadOnly | Bits::System); },
     EPERM, "cannot change the attributes of", "src/sub/f.txt",
     [](Fixture& f) {
         EXPECT_EQ(test::recordOf(f.tree.path("src/sub/f.txt")), "0x2");
         EXPECT_NE(test::modeOf(f.tree.path("src/sub/f.txt")) & S_IWUSR, 0u);
     },
     "Operation not permitted; what was written to the file was put back"},
    {"NotTheOwnerPutsTheRecordAndTheWritersNoteBack",
     [] { return swapCall(&SystemCalls::fchmod, notOwnerFchmod); },
     setReadOnlyOverOtherWriters,
     EPERM, "cannot change the attributes of", "src/sub/f.txt",
     expectOtherWritersUntouched,
     "Operation not permitted; what was written to the file was put back"},
    {"WritersNoteRefusedPutsTheRecordBack",
     [] { return swapCall(&SystemCalls::fsetxattr, noRoomForTheWritersNote); },
     setReadOnlyOverOtherWriters,
     ENOSPC, "cannot change the attributes of", "src/sub/f.txt",
     expectOtherWritersUntouched,
     "No space left on device; what was written to the file was put back"},
    // The owner's write lifted for the record goes again when the note fails.
    {"NoteRefusedWhilePuttingBackDropsTheLiftedPermission",
     [] { return swapCall(&SystemCalls::fsetxattr, recordDeniedOnceThenNoRoomForTheNote); },
     restoreRecordAndNoteOfAReadOnlyFile, ENOSPC, "cannot restore the state of", "src/sub/f.txt",
     [](Fixture& f) { EXPECT_EQ(test::modeOf(f.tree.path("src/sub/f.txt")), 0444u); }},
    // The record of a file without write permission is written after the
    // permission is lifted for a moment: when it fails even so, the
    // permission is put back.
    {"RecordRefusedAfterThePermissionWasLiftedPutsThePermissionBack",
     [] { return swapCall(&SystemCalls::fsetxattr, permissionDeniedFsetxattr); },
     [](Fixture& f) {
         ::chmod(f.tree.path("src/sub/f.txt").c_str(), 0444);
         FileAttributeHandle(f.tree.path("src/sub/f.txt")).write(Bits::ReadOnly | Bits::System);
     },
     EACCES, "cannot change the attributes of", "src/sub/f.txt",
     [](Fixture& f) {
         EXPECT_EQ(test::recordOf(f.tree.path("src/sub/f.txt")), "0x2");
         EXPECT_EQ(test::modeOf(f.tree.path("src/sub/f.txt")), 0444u);
     },
     "Permission denied; what was written to the file was put back"},
    {"DiskFillingDuringTheCopy",
     [] { return swapCall(&SystemCalls::copyFileRange, fillingCopyFileRange); }, [](Fixture& f) { f.copy(); },
     ENOSPC, "cannot copy", "src/big.bin", expectCopyLeftNoPart},
    {"DiskFillingDuringACopyByReadAndWrite",
     [] {
         return both(swapCall(&SystemCalls::copyFileRange, noCopyFileRange),
                     swapCall(&SystemCalls::write, fillingWrite));
     },
     [](Fixture& f) { f.copy(); }, ENOSPC, "cannot copy", "src/big.bin", expectCopyLeftNoPart},
    {"CrossDeviceCopyFallsBackToReadAndWrite",
     [] { return swapCall(&SystemCalls::copyFileRange, noCopyFileRange); }, [](Fixture& f) { f.copy(); }, 0, "",
     "", expectCompleteCopy},
    {"CrossDeviceRenameKeepsTheFileItWouldReplace",
     [] { return swapCall(&SystemCalls::renameat, crossDeviceRename); },
     [](Fixture& f) {
         f.tree.addFile("dest/big.bin", "old");
         f.copy();
     },
     EXDEV, "cannot copy", "dest/big.bin",
     [](Fixture& f) {
         EXPECT_EQ(test::contentOf(f.tree.path("dest/big.bin")), "old");
         EXPECT_EQ(test::contentOf(f.tree.path("dest/keep.txt")), "kept");
     }},
    {"OutOfDescriptorsDuringTheCopy",
     [] { return swapCall(&SystemCalls::openat, noDescriptorForNewFiles); }, [](Fixture& f) { f.copy(); }, EMFILE,
     "cannot copy", "dest/big.bin", expectCopyLeftNoPart},
    {"OutOfDescriptorsWhileListing",
     [] { return swapCall(&SystemCalls::openat, noDescriptorAtAll); },
     [](Fixture& f) { f.fs.getfolder(f.tree.path("src")).subfolders(); }, EMFILE, "getfolder", "src", nullptr},
    {"OutOfDescriptorsOnceMakesRoomAndGoesOn",
     [] { return swapCall(&SystemCalls::openat, noDescriptorOnce); },
     [](Fixture& f) { EXPECT_EQ(f.fs.getfolder(f.tree.path("src")).Files().size(), 1u); }, 0, "", "", nullptr},
};

class SystemCallFault : public testing::TestWithParam<FaultCase> {};

TEST_P(SystemCallFault, FailsWithItsReasonAndLosesNothing)
{
    const FaultCase& c = GetParam();
    Fixture fixture;
    calls = 0;
    {
        const std::shared_ptr<void> fault = c.inject();
        if (c.error == 0) {
            EXPECT_NO_THROW(c.act(fixture));
        } else {
            try {
                c.act(fixture);
                ADD_FAILURE() << "no failure";
            } catch (const Failure& error) {
                EXPECT_EQ(error.errorCode(), c.error);
                EXPECT_EQ(error.systemError(), c.reason ? c.reason : std::strerror(c.error));
                EXPECT_EQ(Failure::englishWords().operation(error.operation()), c.operation);
                const std::string expectedPath = *c.path ? fixture.tree.path(c.path) : std::string();
                EXPECT_EQ(error.path(), expectedPath);
                EXPECT_NE(std::string(error.what()).find(error.systemError()), std::string::npos);
            }
        }
    }
    if (c.check)
        c.check(fixture);
}

INSTANTIATE_TEST_SUITE_P(Seam, SystemCallFault, testing::ValuesIn(FaultCases), test::CaseName());

TEST(SystemCallTable, GuardPutsTheRealCallBack)
{
    {
        const ScopedSystemCall guard(&SystemCalls::openat, noDescriptorAtAll);
        EXPECT_NE(posix::systemCalls().openat, realSystemCalls().openat);
    }
    EXPECT_EQ(posix::systemCalls().openat, realSystemCalls().openat);
}

} // namespace
} // namespace nerika
