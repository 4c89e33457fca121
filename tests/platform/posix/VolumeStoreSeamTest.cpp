// The FAT and SMB-mount stores through the system-call seam: this kernel has
// neither vfat nor cifs, so the volume's type, its ioctls and its extended
// attributes are answered here, and the exact calls are recorded.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <linux/msdos_fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>

#include "../PosixFileHelpers.h"
#include "platform/AttributeBits.h"
#include "platform/FileSystemService.h"
#include "platform/posix/AttributeStore.h"
#include "platform/posix/SystemCalls.h"
#include "support/TempTree.h"

namespace nerika {
namespace {

namespace Bits = AttributeBits;
using posix::ScopedSystemCall;
using posix::SystemCalls;

constexpr unsigned long MsdosMagic = 0x4d44;
constexpr unsigned long CifsMagic = 0xff534d42;

// What the pretended volume holds and what was asked of it.
struct Volume {
    // The f_type that fakeFstatfs reports. Each test sets it before asking for a file.
    unsigned long type = 0;
    // The one attribute word behind both the FAT ioctls and the SMB extended attribute. A set that
    // is refused leaves it alone, so a test can read it afterwards to prove that nothing was
    // stored.
    std::uint32_t word = 0;
    // The errno with which the set calls fail, or 0 to let them succeed. The get calls pay no heed
    // to it.
    int setError = 0;
    // The calls in the order they came, refused sets included. Tests compare the whole list, so an
    // extra, missing or reordered call fails them.
    std::vector<std::string> calls;
};
// The fakes are plain functions passed by address and can carry no state of their own, so they
// share this object. SetUp resets it for each test.
Volume volume;

int fakeFstatfs(int fd, struct statfs* fs)
{
    // The real call fills in the structure first, so that everything but the type describes the
    // true file system.
    const int result = posix::realSystemCalls().fstatfs(fd, fs);
    // The width and sign of f_type differ between architectures, hence the cast to whatever type
    // the field has.
    fs->f_type = static_cast<decltype(fs->f_type)>(volume.type);
    return result;
}

int fakeIoctl(int, unsigned long request, void* argument)
{
    auto* word = static_cast<std::uint32_t*>(argument);
    if (request == FAT_IOCTL_GET_ATTRIBUTES) {
        volume.calls.push_back("FAT_IOCTL_GET_ATTRIBUTES");
        *word = volume.word;
        return 0;
    }
    if (request == FAT_IOCTL_SET_ATTRIBUTES) {
        // Recorded before the refusal is decided, with the word in decimal: hidden and system
        // together (2 | 4) give "6".
        volume.calls.push_back("FAT_IOCTL_SET_ATTRIBUTES " + std::to_string(*word));
        if (volume.setError != 0) {
            errno = volume.setError;
            return -1;
        }
        volume.word = *word;
        return 0;
    }
    // ENOTTY is what Linux answers for an ioctl that a file does not support.
    errno = ENOTTY;
    return -1;
}

// user.cifs.dosattrib answered as cifs does (a little-endian u32); every
// other name is absent.
ssize_t answerGet(const char* name, void* value, std::size_t size)
{
    // Absent names return before anything is recorded, so looking for another attribute leaves no
    // trace in the calls. ENODATA is the Linux answer for a missing attribute.
    if (std::strcmp(name, posix::SmbWordName) != 0) {
        errno = ENODATA;
        return -1;
    }
    volume.calls.push_back(std::string("get ") + name);
    // A size of 0 asks only for the length, and value is not touched. The question is still
    // recorded as a get.
    if (size == 0)
        return 4;
    if (size < 4) {
        errno = ERANGE;
        return -1;
    }
    auto* bytes = static_cast<unsigned char*>(value);
    // Lowest byte first: the word 0x2021 goes out as 0x21, 0x20, 0, 0.
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<unsigned char>(volume.word >> (8 * i));
    return 4;
}

int answerSet(const char* name, const void* value, std::size_t size)
{
    // The bytes are recorded one by one in decimal rather than as a word, so that the test also
    // pins down their number and order.
    std::string call = std::string("set ") + name;
    const auto* bytes = static_cast<const unsigned char*>(value);
    for (std::size_t i = 0; i < size; ++i)
        call += " " + std::to_string(bytes[i]);
    volume.calls.push_back(call);
    if (volume.setError != 0) {
        errno = volume.setError;
        return -1;
    }
    // Rebuilt from nothing, so a value shorter than four bytes leaves the upper bits zero. Bytes
    // past the fourth are recorded but not stored.
    volume.word = 0;
    for (std::size_t i = 0; i < size && i < 4; ++i)
        volume.word |= static_cast<std::uint32_t>(bytes[i]) << (8 * i);
    return 0;
}

ssize_t fakeFgetxattr(int, const char* name, void* value, std::size_t size) { return answerGet(name, value, size); }
ssize_t fakeGetxattr(const char*, const char* name, void* value, std::size_t size)
{
    return answerGet(name, value, size);
}
// By descriptor, by path or relative to a folder, each read ends in answerGet. The record
// therefore does not tell which of the three was used.
ssize_t fakeGetxattrat(int, const char*, const char* name, void* value, std::size_t size)
{
    return answerGet(name, value, size);
}
int fakeFsetxattr(int, const char* name, const void* value, std::size_t size, int)
{
    return answerSet(name, value, size);
}
int fakeSetxattr(const char*, const char* name, const void* value, std::size_t size, int)
{
    return answerSet(name, value, size);
}
// Records the mode in decimal and changes nothing. A permission change made this way shows up as
// an extra entry in the expected calls.
int fakeFchmod(int, mode_t mode)
{
    volume.calls.push_back("fchmod " + std::to_string(mode));
    return 0;
}

class VolumeStoreSeam : public testing::Test {
protected:
    void SetUp() override
    {
        volume = Volume{};
        posix::forgetStoreKinds();
    }
    // Runs while the guards below still exist, since the fixture's members are destroyed only
    // after TearDown.
    void TearDown() override { posix::forgetStoreKinds(); }

    test::TempTree tree;
    // The guards are built before SetUp and destroyed after TearDown, in reverse order, so they
    // cover the whole test body. The tree is declared before them and so outlives them.
    ScopedSystemCall<decltype(SystemCalls::fstatfs)> statfsGuard{&SystemCalls::fstatfs, &fakeFstatfs};
    ScopedSystemCall<decltype(SystemCalls::ioctl)> ioctlGuard{&SystemCalls::ioctl, &fakeIoctl};
    ScopedSystemCall<decltype(SystemCalls::fgetxattr)> fgetGuard{&SystemCalls::fgetxattr, &fakeFgetxattr};
    ScopedSystemCall<decltype(SystemCalls::getxattr)> getGuard{&SystemCalls::getxattr, &fakeGetxattr};
    ScopedSystemCall<decltype(SystemCalls::getxattrat)> getatGuard{&SystemCalls::getxattrat, &fakeGetxattrat};
    ScopedSystemCall<decltype(SystemCalls::fsetxattr)> fsetGuard{&SystemCalls::fsetxattr, &fakeFsetxattr};
    ScopedSystemCall<decltype(SystemCalls::setxattr)> setGuard{&SystemCalls::setxattr, &fakeSetxattr};
    ScopedSystemCall<decltype(SystemCalls::fchmod)> fchmodGuard{&SystemCalls::fchmod, &fakeFchmod};
};

using Calls = std::vector<std::string>;

TEST_F(VolumeStoreSeam, FatReadsAndWritesTheDirectoryEntryThroughTheIoctls)
{
    volume.type = MsdosMagic;
    volume.word = Bits::ReadOnly | Bits::Archive;
    const std::string path = tree.addFile("f.txt");
    const File file = FileSystemService().getfile(path);
    EXPECT_EQ(file.Attributes(), Bits::ReadOnly | Bits::Archive);
    // Getting the file costs a single read, and Attributes() adds none.
    EXPECT_EQ(volume.calls, (Calls{"FAT_IOCTL_GET_ATTRIBUTES"}));

    volume.calls.clear();
    file.setAttributes(Bits::Hidden | Bits::System);
    // One read, one write of the whole byte and its read back; no record,
    // no permission.
    EXPECT_EQ(volume.calls,
              (Calls{"FAT_IOCTL_GET_ATTRIBUTES", "FAT_IOCTL_SET_ATTRIBUTES 6", "FAT_IOCTL_GET_ATTRIBUTES"}));
    EXPECT_FALSE(test::recordOf(path));

    // The word already holds the wanted bits, so the one read settles it, with no write and no
    // read back.
    volume.calls.clear();
    file.setAttributes(Bits::Hidden | Bits::System);
    EXPECT_EQ(volume.calls, (Calls{"FAT_IOCTL_GET_ATTRIBUTES"}));
}

TEST_F(VolumeStoreSeam, FatRefusalCarriesTheSystemsReason)
{
    volume.type = MsdosMagic;
    volume.word = Bits::System;
    volume.setError = EPERM; // sys_immutable without CAP_LINUX_IMMUTABLE
    const std::string path = tree.addFile("f.txt");
    try {
        FileSystemService().getfile(path).setAttributes(Bits::Hidden);
        // Reached only when nothing was thrown. ADD_FAILURE records the failure without throwing,
        // so the handler below does not run in that case.
        ADD_FAILURE() << "the change was taken";
    } catch (const Failure& error) {
        EXPECT_EQ(error.path(), path);
        EXPECT_EQ(error.errorCode(), EPERM);
    }
    EXPECT_EQ(volume.word, Bits::System);
}

TEST_F(VolumeStoreSeam, SmbMountKeepsTheServersWordWithItsOtherBits)
{
    volume.type = CifsMagic;
    // Read-only archive, with "not content indexed" (0x2000) from the server.
    volume.word = 0x2021;
    const std::string path = tree.addFile("f.txt");
    const mode_t mode = test::modeOf(path);
    const File file = FileSystemService().getfile(path);
    // The word comes through whole, 0x2000 included, not cut down to the four bits that have names
    // here.
    EXPECT_EQ(file.Attributes(), 0x2021u);

    volume.calls.clear();
    // Drops read-only and archive, adds hidden and keeps 0x2000. The new word 0x2002 is written
    // lowest byte first, as 2 32 0 0.
    file.setAttributes(0x2000 | Bits::Hidden);
    EXPECT_EQ(volume.calls,
              (Calls{"get user.cifs.dosattrib", "set user.cifs.dosattrib 2 32 0 0", "get user.cifs.dosattrib"}));
    EXPECT_EQ(volume.word, 0x2002u);
    // The server enforces read-only: the permission is not touched.
    EXPECT_EQ(test::modeOf(path), mode);
}

TEST_F(VolumeStoreSeam, SmbMountRefusalLeavesTheWord)
{
    volume.type = CifsMagic;
    volume.word = Bits::Archive;
    volume.setError = EACCES;
    const std::string path = tree.addFile("f.txt");
    EXPECT_THROW(FileSystemService().getfile(path).setAttributes(Bits::ReadOnly), Failure);
    // The fake refuses before it stores, so archive must still be there and read-only must not.
    EXPECT_EQ(volume.word, Bits::Archive);
}

} // namespace
} // namespace nerika
