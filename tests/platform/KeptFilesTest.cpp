// KeptFiles: what a copy into an existing folder replaces is moved aside and
// comes back exactly, or goes, when the run ends.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <fcntl.h>
#include <unistd.h>

#include "platform/Failure.h"
#include "platform/FileSystemService.h"
#include "platform/KeptFiles.h"
#include "support/ExactTree.h"
#include "support/TempTree.h"

namespace fs = std::filesystem;

namespace nerika::test {
namespace {

using Scope = NativeFileSystem::CopyScope;

// A file that cannot be opened reads as an empty string, so comparing with non-empty text also
// proves that the file is there.
std::string contentOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Sets access and modification time alike. Without AT_SYMLINK_NOFOLLOW, dest/link.txt would pass
// its times on to a.txt and keep its own.
void setTimes(const std::string& path, long seconds, long nanoseconds)
{
    const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// The size comes from the string, so a NUL at the end of the value is stored too. Flags of 0
// create the attribute or replace it.
void setRecord(const std::string& path, const std::string& name, const std::string& value)
{
    ASSERT_EQ(::lsetxattr(path.c_str(), name.c_str(), value.data(), value.size(), 0), 0) << path;
}

// Looks at every depth, since a holding folder could lie in a subfolder; rfind with position 0
// tests for a prefix. Links to folders are not entered.
bool holdingFolderLeft(const std::string& folder)
{
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
        if (entry.path().filename().string().rfind(".nerika-kept-", 0) == 0)
            return true;
    return false;
}

// src/ is copied into dest/, which holds the user's own files: a.txt,
// link.txt and sub/c.txt have namesakes in src/ (the copy replaces them),
// sub/own.txt and sub/deep/ have none or are folders.
class KeptFilesTest : public ::testing::Test {
public:
    // The order counts: src/sub loses its write permission only after its files exist, and the
    // times are set last because creating entries updates the modification time of their folder.
    // The nanosecond part shows up a restore that keeps whole seconds only.
    void SetUp() override
    {
        tree.addFile("src/a.txt", "copy of a");
        tree.addFile("src/link.txt", "a file where dest has a link");
        tree.addFile("src/sub/c.txt", "copy of c");
        tree.addFile("src/sub/deep/d.txt", "copy of d");
        tree.addFile("src/new.txt", "only in src");

        dest = tree.path("dest");
        tree.addFile("dest/a.txt", "the user's a");
        tree.addFile("dest/sub/c.txt", "the user's c");
        tree.addFile("dest/sub/own.txt", "the user's own");
        tree.addFolder("dest/sub/deep");
        fs::create_symlink("a.txt", tree.path("dest/link.txt"));
        setRecord(tree.path("dest/a.txt"), "user.DOSATTRIB", std::string("0x22\0", 5));
        setRecord(tree.path("dest/a.txt"), "user.note", "kept");
        ::chmod(tree.path("dest/a.txt").c_str(), 0640);
        ::chmod(tree.path("dest/sub/c.txt").c_str(), 0444);
        setRecord(tree.path("dest/sub"), "user.DOSATTRIB", std::string("0x10\0", 5));
        ::chmod(tree.path("dest/sub").c_str(), 0750);
        ::chmod(tree.path("src/sub").c_str(), 0555);
        for (const char* path : {"dest/a.txt", "dest/sub/c.txt", "dest/link.txt", "dest/sub/own.txt", "dest/sub/deep",
                                 "dest/sub", "dest"})
            setTimes(tree.path(path), 1'000'000'000, 123'456'789);
    }

    // An ordinary user cannot remove entries from a folder of mode 0555, so src/sub becomes
    // writable again before the fixture's members are destroyed.
    void TearDown() override { ::chmod(tree.path("src/sub").c_str(), 0755); }

    void copy() const { FileSystemService().copyfolder(tree.path("src"), dest); }

    // Public, as is copy(), because expectUndoneCopyGetsEverythingBack is a free function that
    // reaches them through a reference to the fixture.
    TempTree tree;
    std::string dest;
};

// The copy leaves dest/sub read-only (as src/sub is): putting c.txt back
// needs the owner's rights lifted and the folder's mode set back after.
void expectUndoneCopyGetsEverythingBack(const KeptFilesTest& t);

// Shares its body with the next test, which insists on an ordinary user because only there do the
// folder modes restrict anything.
TEST_F(KeptFilesTest, UndoneCopyGetsEveryReplacedFileBackExactly)
{
    expectUndoneCopyGetsEverythingBack(*this);
}

TEST_F(KeptFilesTest, UndoneCopyGetsEveryReplacedFileBackExactlyAsOrdinaryUser)
{
    if (!runningAsOrdinaryUser())
        GTEST_SKIP() << "root enters and writes read-only folders anyway";
    expectUndoneCopyGetsEverythingBack(*this);
}

void expectUndoneCopyGetsEverythingBack(const KeptFilesTest& t)
{
    const TempTree& tree = t.tree;
    const std::string& dest = t.dest;
    const ExactTree before = snapshotExactly(dest);
    KeptFiles kept(dest);
    // Must run before the copy, while the user's files are still in place to be moved.
    kept.keepWhatACopyReplaces(tree.path("src"), Scope::WholeContent);
    // The three are a.txt, link.txt and sub/c.txt. new.txt has no namesake in dest, and sub/deep
    // is a folder on both sides.
    EXPECT_EQ(kept.size(), 3u);
    t.copy();
    ASSERT_EQ(contentOf(tree.path("dest/a.txt")), "copy of a");

    const std::vector<Failure> problems = kept.restoreAll();

    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty vector.
    EXPECT_TRUE(problems.empty()) << problems.front().text();
    ExactTree after = snapshotExactly(dest);
    // The copy's new files stay (the run says so); everything that was there
    // is as it was, folders' modes, records and times included.
    EXPECT_TRUE(after.count("new.txt"));
    EXPECT_TRUE(after.count("sub/deep/d.txt"));
    after.erase("new.txt");
    after.erase("sub/deep/d.txt");
    EXPECT_EQ(after, before) << differences(before, after);
    EXPECT_FALSE(holdingFolderLeft(dest));
}

TEST_F(KeptFilesTest, ConfirmedCopyLosesOnlyTheReplacedFiles)
{
    const ExactTree before = snapshotExactly(dest);
    KeptFiles kept(dest);
    kept.keepWhatACopyReplaces(tree.path("src"), Scope::WholeContent);
    copy();

    const std::vector<Failure> problems = kept.discardAll();

    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(contentOf(tree.path("dest/a.txt")), "copy of a");
    EXPECT_EQ(contentOf(tree.path("dest/sub/c.txt")), "copy of c");
    EXPECT_FALSE(fs::is_symlink(tree.path("dest/link.txt")));
    const ExactTree after = snapshotExactly(dest);
    // Only own.txt is compared with its earlier state, since the copy changes the folder around
    // it.
    EXPECT_EQ(after.at("sub/own.txt"), before.at("sub/own.txt"));
    // src holds 7 entries: a.txt, link.txt, new.txt, sub, sub/c.txt, sub/deep and sub/deep/d.txt.
    // With sub/own.txt, dest must hold 8.
    EXPECT_FALSE(holdingFolderLeft(dest));
    // Nothing else is kept anywhere: the destination holds the copy and the user's own file.
    EXPECT_EQ(after.size(), snapshotExactly(tree.path("src")).size() + 1) << differences(before, after);
}

TEST_F(KeptFilesTest, RootScopeKeepsNothingDirectlyInTheFolder)
{
    // A root as source copies only its folders: a.txt is not replaced.
    KeptFiles kept(dest);
    kept.keepWhatACopyReplaces(tree.path("src"), Scope::FoldersOnly);
    // Only sub/c.txt counts; a.txt and link.txt lie directly in the folder and stay where they
    // are.
    EXPECT_EQ(kept.size(), 1u);
    EXPECT_EQ(contentOf(tree.path("dest/a.txt")), "the user's a");
    EXPECT_FALSE(fs::exists(tree.path("dest/sub/c.txt")));
    EXPECT_TRUE(kept.restoreAll().empty());
    EXPECT_EQ(contentOf(tree.path("dest/sub/c.txt")), "the user's c");
}

TEST_F(KeptFilesTest, FolderSwappedForALinkKeepsItsFileAsideAndGoesNowhereElse)
{
    tree.addFile("outside/c.txt", "not to be touched");
    const ExactTree outside = snapshotExactly(tree.path("outside"));
    KeptFiles kept(dest);
    kept.keepWhatACopyReplaces(tree.path("src"), Scope::WholeContent);
    copy();
    ::chmod(tree.path("dest/sub").c_str(), 0755);
    // The real folder moves away and a link to outside/ takes its name, so a restore that followed
    // the path would overwrite outside/c.txt.
    fs::rename(tree.path("dest/sub"), tree.path("dest/sub.moved"));
    fs::create_directory_symlink(tree.path("outside"), tree.path("dest/sub"));

    const std::vector<Failure> problems = kept.restoreAll();

    // sub/c.txt, then the folders sub/deep and sub, whose modes, records and
    // times cannot be set back either.
    ASSERT_EQ(problems.size(), 3u);
    EXPECT_EQ(problems[1].path(), tree.path("dest/sub/deep"));
    EXPECT_EQ(problems[2].path(), tree.path("dest/sub"));
    EXPECT_EQ(problems[0].path(), tree.path("dest/sub/c.txt"));
    // This is the text for ENOTDIR: the link is not accepted as a folder even though it leads to
    // one.
    EXPECT_NE(problems[0].systemError().find("Not a directory"), std::string::npos) << problems[0].text();
    // A file that cannot go back is not lost: keptAt() names the place where its content still
    // lies. The failure does not stop a.txt from being restored.
    EXPECT_EQ(contentOf(problems[0].keptAt()), "the user's c");
    EXPECT_EQ(contentOf(tree.path("dest/a.txt")), "the user's a");
    EXPECT_EQ(snapshotExactly(tree.path("outside")), outside);
}

TEST_F(KeptFilesTest, RefusesFoldersAndPathsOutOfTheFolder)
{
    KeptFiles kept(dest);
    EXPECT_THROW(kept.moveAside("sub/deep"), Failure);
    // The file exists, so it is the way out of dest that is refused. The link "through" below
    // tries the same without any ".." in the path.
    EXPECT_THROW(kept.moveAside("../src/a.txt"), Failure);
    EXPECT_THROW(kept.moveAside("missing.txt"), Failure);
    fs::create_directory_symlink(tree.path("src/sub"), tree.path("dest/through"));
    EXPECT_THROW(kept.moveAside("through/c.txt"), Failure);
    EXPECT_EQ(kept.size(), 0u);
    EXPECT_EQ(contentOf(tree.path("src/sub/c.txt")), "copy of c");
    // An ordinary file is still accepted after the refusals, which must neither count as kept nor
    // spoil the object.
    kept.moveAside("sub/own.txt");
    EXPECT_EQ(kept.size(), 1u);
}

TEST_F(KeptFilesTest, GoingWithoutAnEndingPutsEverythingBack)
{
    const ExactTree before = snapshotExactly(dest);
    {
        KeptFiles kept(dest);
        kept.keepWhatACopyReplaces(tree.path("src"), Scope::WholeContent);
        ASSERT_FALSE(fs::exists(tree.path("dest/a.txt")));
    }
    const ExactTree after = snapshotExactly(dest);
    EXPECT_EQ(after, before) << differences(before, after);
}

} // namespace
} // namespace nerika::test
