/*
 * Checks lookup, listing, attribute changes, folder creation and path splitting, mostly against
 * real entries on disk. The MixedFolder tests share a tree that is built before each test body;
 * the others build a small tree of their own, use the root folder or work on path text alone. A
 * FileSystemService turns a path into a File or Folder object, and the tests then question that
 * object, sometimes after changing the disk beneath it. Symbolic links recur throughout: lookups,
 * listings and attribute changes are expected to stop at a link instead of following it.
 */
#include "platform/FileSystemService.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "PosixFileHelpers.h"
#include "platform/AttributeBits.h"
#include "platform/PathParts.h"
#include "support/TempTree.h"

namespace nerika {
namespace {

using test::TempTree;

// Keeps the order of the listing, so a comparison with the result checks the sorting as well as
// the names.
std::vector<std::string> namesOf(const std::vector<File>& files)
{
    std::vector<std::string> names;
    for (const File& file : files)
        names.push_back(file.Name());
    return names;
}

std::vector<std::string> namesOf(const std::vector<Folder>& folders)
{
    std::vector<std::string> names;
    for (const Folder& folder : folders)
        names.push_back(folder.Name());
    return names;
}

// A folder holding one of everything: regular files (one with a name that is
// not UTF-8), folders, links to a file, to a folder and to nothing, and a FIFO.
class MixedFolder : public testing::Test {
protected:
    // Link targets are relative and resolve from the folder that holds the link, so "a.txt" means
    // dir/a.txt. If mkfifo fails, the fatal assertion here keeps the test body from running on an
    // incomplete tree.
    void SetUp() override
    {
        tree.addFile("dir/b.txt", "b");
        tree.addFile("dir/a.txt", "a");
        tree.addFile("dir/B.txt", "B");
        tree.addFile("dir/caf\xe9.txt", "latin-1");
        tree.addFile("dir/sub/inner.txt");
        tree.addFolder("dir/Sub2");
        test::makeLink("a.txt", tree.path("dir/link-to-file"));
        test::makeLink("sub", tree.path("dir/link-to-folder"));
        test::makeLink("nowhere", tree.path("dir/dangling"));
        ASSERT_EQ(::mkfifo(tree.path("dir/fifo").c_str(), 0644), 0);
    }

    TempTree tree;
    FileSystemService fs;
};

TEST_F(MixedFolder, FilesListsOnlyRegularFilesInByteOrder)
{
    const Folder folder = fs.getfolder(tree.path("dir"));
    const std::vector<File> files = folder.Files();
    // Byte order puts capitals first: B is 0x42, a is 0x61, b is 0x62. A locale's order could
    // place B.txt beside b.txt. The links and the FIFO in dir must not appear.
    EXPECT_EQ(namesOf(files), (std::vector<std::string>{"B.txt", "a.txt", "b.txt", "caf\xe9.txt"}));
    for (const File& file : files)
        EXPECT_EQ(file.Path(), tree.path("dir/" + file.Name()));
}

TEST_F(MixedFolder, SubfoldersListsOnlyRealFoldersInByteOrder)
{
    const std::vector<Folder> folders = fs.getfolder(tree.path("dir")).subfolders();
    EXPECT_EQ(namesOf(folders), (std::vector<std::string>{"Sub2", "sub"}));
    // Index 1 is "sub", because S (0x53) sorts before s (0x73). The listed object must be usable
    // for a further listing without another getfolder call.
    EXPECT_EQ(folders.at(1).Path(), tree.path("dir/sub"));
    EXPECT_EQ(namesOf(folders.at(1).Files()), (std::vector<std::string>{"inner.txt"}));
}

TEST_F(MixedFolder, ExistsIsTrueOnlyForTheRealKind)
{
    struct Case {
        const char* relative;
        bool file;
        bool folder;
    };
    // The trailing slash matters for links: the system resolves "link-to-folder/" to the folder
    // behind it, yet the answer must still be false. "dir/a.txt/x" uses a file as a folder, which
    // has to give a plain false and no exception.
    for (const Case& c : {Case{"dir/a.txt", true, false}, Case{"dir/caf\xe9.txt", true, false},
                          Case{"dir/sub", false, true}, Case{"dir/sub/", false, true},
                          Case{"dir/link-to-file", false, false}, Case{"dir/link-to-folder", false, false},
                          Case{"dir/link-to-folder/", false, false}, Case{"dir/dangling", false, false},
                          Case{"dir/fifo", false, false}, Case{"dir/missing", false, false},
                          Case{"dir/a.txt/x", false, false}}) {
        const std::string path = tree.path(c.relative);
        EXPECT_EQ(fs.fileexists(path), c.file) << c.relative;
        EXPECT_EQ(fs.folderexists(path), c.folder) << c.relative;
    }
    EXPECT_FALSE(fs.fileexists(""));
    EXPECT_FALSE(fs.folderexists(""));
}

TEST_F(MixedFolder, GetfileFailsWithAReasonForAnythingButARegularFile)
{
    struct Case {
        const char* relative;
        const char* reason;
    };
    // A link is reported as a link whatever it leads to, even when it dangles, so the target must
    // not decide the reason. Only the missing file carries the system's own error text.
    for (const Case& c : {Case{"dir/missing.txt", std::strerror(ENOENT)}, Case{"dir/sub", "is a folder"},
                          Case{"dir/link-to-file", "is a symbolic link"},
                          Case{"dir/link-to-folder", "is a symbolic link"}, Case{"dir/dangling", "is a symbolic link"},
                          Case{"dir/fifo", "is not a regular file"}}) {
        try {
            fs.getfile(tree.path(c.relative));
            // A non-fatal failure, so the remaining cases still run when one path is wrongly
            // accepted.
            ADD_FAILURE() << c.relative << " was accepted";
        } catch (const Failure& error) {
            EXPECT_EQ(error.systemError(), c.reason) << c.relative;
            EXPECT_EQ(error.path(), tree.path(c.relative));
            EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos);
        }
    }
}

TEST_F(MixedFolder, GetfolderFailsForAnythingButARealFolder)
{
    for (const char* relative : {"dir/missing", "dir/a.txt", "dir/link-to-folder", "dir/link-to-folder/", "dir/fifo"})
        EXPECT_THROW(fs.getfolder(tree.path(relative)), Failure) << relative;
}

TEST_F(MixedFolder, AttributesOfALinkAreNeitherReadNorWritten)
{
    // A File object whose path was a regular file and is now a link.
    const File file = fs.getfile(tree.path("dir/b.txt"));
    // The File object keeps only its path's meaning from before; the entry is replaced underneath
    // it to show that the kind is checked again on each attribute call.
    ASSERT_EQ(::unlink(file.Path().c_str()), 0);
    test::makeLink("a.txt", file.Path());
    EXPECT_THROW(file.Attributes(), Failure);
    EXPECT_THROW(file.setAttributes(AttributeBits::Hidden | AttributeBits::ReadOnly), Failure);
    // Hidden would leave a record and ReadOnly would take away write permission, so asking for
    // both reveals either one leaking through the link into a.txt.
    EXPECT_EQ(test::recordOf(tree.path("dir/a.txt")), std::nullopt);
    EXPECT_EQ(test::modeOf(tree.path("dir/a.txt")) & S_IWUSR, S_IWUSR);
}

TEST_F(MixedFolder, NameThatIsNotUtf8IsChangedLikeAnyOther)
{
    const File file = fs.getfile(tree.path("dir/caf\xe9.txt"));
    EXPECT_EQ(file.Name(), "caf\xe9.txt");
    file.setAttributes(AttributeBits::Hidden | AttributeBits::Archive);
    EXPECT_EQ(file.Attributes(), AttributeBits::Hidden | AttributeBits::Archive);
    // The record is the hexadecimal text of the combined bits: Hidden 0x02 and Archive 0x20 give
    // 0x22.
    EXPECT_EQ(test::recordOf(file.Path()), "0x22");
}

TEST_F(MixedFolder, FolderRemovedAfterGetfolderFailsToList)
{
    const Folder folder = fs.getfolder(tree.path("dir/Sub2"));
    ASSERT_EQ(::rmdir(folder.Path().c_str()), 0);
    // A vanished folder must raise a failure, since an empty list would look like a folder without
    // entries.
    EXPECT_THROW(folder.Files(), Failure);
    EXPECT_THROW(folder.subfolders(), Failure);
}

TEST(FileSystemServiceLinks, LinkLoopIsNeverEntered)
{
    TempTree tree;
    tree.addFile("top/a/x.txt");
    tree.addFile("top/a/b/y.txt");
    // Two ways back up: "up" is relative and leads to top/a, while "again" is absolute and leads
    // to top.
    test::makeLink("..", tree.path("top/a/b/up"));
    test::makeLink(tree.path("top"), tree.path("top/a/again"));
    FileSystemService fs;

    std::set<std::string> seen;
    std::vector<Folder> pending{fs.getfolder(tree.path("top"))};
    while (!pending.empty()) {
        // Copied before pop_back, which destroys the element; the pushes below may also reallocate
        // the vector.
        const Folder folder = pending.back();
        pending.pop_back();
        ASSERT_TRUE(seen.insert(folder.Path()).second) << folder.Path() << " visited twice";
        // Following a link would produce ever longer paths, such as top/a/again/a/again, that
        // never repeat and so pass the check above. This limit ends such a walk.
        ASSERT_LT(seen.size(), 10u);
        for (const Folder& sub : folder.subfolders())
            pending.push_back(sub);
    }
    EXPECT_EQ(seen, (std::set<std::string>{tree.path("top"), tree.path("top/a"), tree.path("top/a/b")}));
}

TEST(FileSystemServicePaths, FolderGivenWithTrailingSeparatorHasFolderListForm)
{
    TempTree tree;
    tree.addFile("dir/x.txt");
    FileSystemService fs;
    const Folder folder = fs.getfolder(tree.path("dir") + "//");
    // The slashes are dropped when the folder is looked up, so paths of its files are joined with
    // exactly one separator and ParentFolder matches the folder's own path.
    EXPECT_EQ(folder.Path(), tree.path("dir"));
    EXPECT_EQ(folder.Name(), "dir");
    ASSERT_EQ(folder.Files().size(), 1u);
    EXPECT_EQ(folder.Files()[0].Path(), tree.path("dir/x.txt"));
    EXPECT_EQ(folder.Files()[0].ParentFolder(), tree.path("dir"));
}

TEST(FileSystemServicePaths, RootKeepsItsSeparatorAndHasNoName)
{
    FileSystemService fs;
    const Folder root = fs.getfolder("/");
    EXPECT_EQ(root.Path(), "/");
    EXPECT_EQ(root.Name(), "");
    for (const Folder& sub : root.subfolders()) {
        // Joining must not add a second separator after the root's own, which would give "//name".
        // The names come from whatever the machine's root holds.
        EXPECT_EQ(sub.Path(), "/" + sub.Name());
        EXPECT_EQ(sub.Path().find("//"), std::string::npos);
    }
}

TEST(FileSystemServicePaths, PathPieces)
{
    struct Case {
        const char* path;
        const char* parent;
        const char* folderForm;
        const char* last;
    };
    // parentFolder cuts at the last separator without normalizing first, so "/a/b/" gives "/a/b"
    // and not "/a". It drops every slash at the cut, turning "/a//b.txt" into "/a", while
    // normalizeFolder trims only the end and leaves inner double slashes. A bare name has "." as
    // its parent.
    for (const Case& c : {Case{"/x.txt", "/", "/x.txt", "x.txt"}, Case{"/a/b.txt", "/a", "/a/b.txt", "b.txt"},
                          Case{"/a//b.txt", "/a", "/a//b.txt", "b.txt"}, Case{"/a/b/", "/a/b", "/a/b", "b"},
                          Case{"/", "/", "/", ""}, Case{"//", "/", "/", ""}, Case{"x.txt", ".", "x.txt", "x.txt"}}) {
        EXPECT_EQ(PathParts::parentFolder(c.path), c.parent) << c.path;
        EXPECT_EQ(PathParts::normalizeFolder(c.path), c.folderForm) << c.path;
        EXPECT_EQ(PathParts::lastComponent(PathParts::normalizeFolder(c.path)), c.last) << c.path;
    }
    EXPECT_TRUE(PathParts::isRoot("/"));
    EXPECT_TRUE(PathParts::isRoot("//"));
    EXPECT_FALSE(PathParts::isRoot("/a"));
    EXPECT_FALSE(PathParts::isRoot(""));
}

TEST(FileSystemServiceFolders, CreatefolderMakesOneFolderAndFailsWithoutParent)
{
    TempTree tree;
    FileSystemService fs;
    fs.createfolder(tree.path("new"));
    EXPECT_TRUE(fs.folderexists(tree.path("new")));
    // An existing folder counts as a failure, not as success with nothing to do.
    EXPECT_THROW(fs.createfolder(tree.path("new")), Failure);
    EXPECT_THROW(fs.createfolder(tree.path("missing/child")), Failure);
    // The failed call must not leave the missing parent behind as a side effect.
    EXPECT_FALSE(test::exists(tree.path("missing")));
}

} // namespace
} // namespace nerika
