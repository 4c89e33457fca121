/*
 * Exercises the recursive folder copy on real files: a test lays out a temporary tree, calls
 * copyfolder, then reads the disk back to compare contents, modes, extended attributes, times and
 * links. Two scenarios live in plain functions because they run twice, once under whatever user
 * runs the tests and once only for an ordinary user, since root passes permission checks that
 * would otherwise stop the copy. The rest covers refused arguments, links in the destination, a
 * destination nested in its source, and missing rights.
 */
#include "platform/FileSystemService.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "PosixFileHelpers.h"
#include "SambaRecordSamples.h"
#include "support/TempTree.h"

namespace nerika {
namespace {

using test::TempTree;

// Computed from the index alone, so a check can call this again and compare instead of keeping the
// bytes.
std::string largeContent()
{
    // 307217 bytes; the odd 17 keep the length off any round block size, so a copy that loses a
    // partial last block shows.
    std::string content(300 * 1024 + 17, '\0');
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>((i * 7919) >> 3);
    return content;
}

// Uses lstat, so for a link the time is the link's own and not its target's.
timespec modificationTime(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mtim;
}

// Compares the nanoseconds too, so a copy that carries over whole seconds only fails here.
void expectSameTime(const std::string& copy, const std::string& original)
{
    const timespec a = modificationTime(copy);
    const timespec b = modificationTime(original);
    EXPECT_TRUE(a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec) << copy;
}

// src/ holds files with and without records (one with a name that is not
// UTF-8), a read-only folder with a hidden record, an empty folder, links
// (relative, absolute, to a folder) and a FIFO; outside/ lies beside it.
constexpr const char* WritersNote = "user.nerika.writers";

// Returns void because ASSERT_EQ needs it. Rights are restricted last: a user extended attribute
// can be set only by someone who may write the file, and nothing can be added to src/sub once it
// is 0555.
void buildSource(const TempTree& tree)
{
    tree.addFile("outside/o.txt", "outside");
    tree.addFile("src/a.txt", "alpha");
    test::setRecord(tree.addFile("src/caf\xe9.txt", "latin"), "0x2");
    const std::string big = tree.addFile("src/sub/b.bin", largeContent());
    test::setRecord(big, test::Samba5HiddenSystem);
    test::setMode(big, 0444);
    test::setMode(tree.addFile("src/sub/deeper/c.txt", "c"), 0600);
    tree.addFolder("src/empty");
    test::makeLink("a.txt", tree.path("src/link-rel"));
    test::makeLink(tree.path("outside/o.txt"), tree.path("src/sub/link-abs"));
    test::makeLink("sub", tree.path("src/link-dir"));
    ASSERT_EQ(::mkfifo(tree.path("src/fifo").c_str(), 0644), 0);
    // Made read-only from 0664, and a note of that left on a file that was
    // made writable again since: the note goes with a read-only copy alone.
    for (const char* name : {"src/sub/shared.txt", "src/sub/stale.txt"}) {
        // The file's content is its own relative name.
        const std::string path = tree.addFile(name, name);
        test::setRecord(path, "0x1");
        // 9 is the length of the note without its terminating null: four digits, a space, four
        // digits.
        ASSERT_EQ(::lsetxattr(path.c_str(), WritersNote, "0220 0444", 9, 0), 0);
    }
    // Both files carry the same note and differ only in mode: 0444 for shared.txt, so its note
    // still applies, and 0644 for stale.txt, so its note is outdated.
    test::setMode(tree.path("src/sub/shared.txt"), 0444);
    test::setMode(tree.path("src/sub/stale.txt"), 0644);
    test::setRecord(tree.path("src/sub"), "0x12");
    // Has to come after everything placed under src/sub, because an ordinary user cannot create
    // entries in a 0555 folder.
    test::setMode(tree.path("src/sub"), 0555);
}

// Holds the checks for both tests of the full copy; the calling test decides whether the user
// matters.
void copyAndCheckTree()
{
    TempTree tree;
    buildSource(tree);
    const std::string destination = tree.addFolder("dest");

    CopyReport report;
    FileSystemService().copyfolder(tree.path("src"), destination, &report);

    // The FIFO is the one entry reported as left out; a copy that opened it for reading could wait
    // forever for a writer.
    EXPECT_EQ(report.leftOut, std::vector<std::string>{tree.path("src/fifo")});
    EXPECT_TRUE(report.withoutSystem.empty());
    // The contents of src land directly in dest, without a src folder in between.
    EXPECT_EQ(test::contentOf(tree.path("dest/a.txt")), "alpha");
    EXPECT_EQ(test::modeOf(tree.path("dest/a.txt")), test::modeOf(tree.path("src/a.txt")));
    // A source without a record must give a copy without one, not one with an empty or default
    // record.
    EXPECT_EQ(test::recordOf(tree.path("dest/a.txt")), std::nullopt);
    EXPECT_EQ(test::contentOf(tree.path("dest/caf\xe9.txt")), "latin");
    EXPECT_EQ(test::recordOf(tree.path("dest/caf\xe9.txt")), "0x2");

    EXPECT_EQ(test::contentOf(tree.path("dest/sub/b.bin")), largeContent());
    EXPECT_EQ(test::recordOf(tree.path("dest/sub/b.bin")), test::Samba5HiddenSystem);
    EXPECT_EQ(test::modeOf(tree.path("dest/sub/b.bin")), 0444u);
    expectSameTime(tree.path("dest/sub/b.bin"), tree.path("src/sub/b.bin"));
    EXPECT_EQ(test::modeOf(tree.path("dest/sub/deeper/c.txt")), 0600u);
    EXPECT_EQ(test::modeOf(tree.path("dest/sub/shared.txt")), 0444u);
    // The note follows the mode of the copy: 0444 keeps "0220 0444", while stale.txt at 0644
    // arrives without any note.
    EXPECT_EQ(test::writersNoteOf(tree.path("dest/sub/shared.txt")), "0220 0444");
    EXPECT_EQ(test::modeOf(tree.path("dest/sub/stale.txt")), 0644u);
    EXPECT_EQ(test::writersNoteOf(tree.path("dest/sub/stale.txt")), std::nullopt);
    EXPECT_EQ(test::modeOf(tree.path("dest/sub")), 0555u);
    EXPECT_EQ(test::recordOf(tree.path("dest/sub")), "0x12");
    // Creating entries in a folder updates its modification time, so this holds only if the
    // folder's time is set after its contents are in place.
    expectSameTime(tree.path("dest/sub"), tree.path("src/sub"));
    EXPECT_TRUE(FileSystemService().folderexists(tree.path("dest/empty")));

    for (const char* link : {"link-rel", "sub/link-abs", "link-dir"}) {
        EXPECT_TRUE(test::isLink(tree.path("dest/") + link)) << link;
        // The target text is compared as stored, so relative links stay relative and the absolute
        // one still points into the source's tree.
        EXPECT_EQ(test::linkTarget(tree.path("dest/") + link), test::linkTarget(tree.path("src/") + link)) << link;
    }
    EXPECT_FALSE(test::exists(tree.path("dest/fifo")));
    EXPECT_EQ(test::contentOf(tree.path("outside/o.txt")), "outside");

    // The source is as it was.
    EXPECT_EQ(test::modeOf(tree.path("src/sub")), 0555u);
    EXPECT_EQ(test::recordOf(tree.path("src/sub/b.bin")), test::Samba5HiddenSystem);
}

TEST(CopyFolder, CopiesTreeWithAttributesPermissionsAndLinks)
{
    copyAndCheckTree();
}

// Read-only files and folders with records show the order of the steps only
// without privileges: the record goes on before the rights are restricted.
TEST(CopyFolder, CopiesTreeWithAttributesPermissionsAndLinksAsOrdinaryUser)
{
    if (!test::runningAsOrdinaryUser())
        GTEST_SKIP() << "needs an ordinary user";
    copyAndCheckTree();
}

// A second copy-mode run into the same destination meets the folders that the
// first one left read-only (they carry their originals' rights) and must fill
// them again.
TEST(CopyFolder, CopyingAgainRefillsFoldersThatTheFirstCopyLeftReadOnlyAsOrdinaryUser)
{
    if (!test::runningAsOrdinaryUser())
        GTEST_SKIP() << "needs an ordinary user";
    TempTree tree;
    buildSource(tree);
    const std::string destination = tree.addFolder("dest");
    FileSystemService().copyfolder(tree.path("src"), destination);
    // The precondition of the test: unless the first copy left the folder read-only, the second
    // would prove nothing.
    ASSERT_EQ(test::modeOf(tree.path("dest/sub")), 0555u);
    // Possible although src/sub is 0555, since rewriting this file needs rights on the file and
    // its own folder deeper, not on src/sub.
    tree.addFile("src/sub/deeper/c.txt", "changed since the first copy");

    FileSystemService().copyfolder(tree.path("src"), destination);

    EXPECT_EQ(test::contentOf(tree.path("dest/sub/deeper/c.txt")), "changed since the first copy");
    EXPECT_EQ(test::contentOf(tree.path("dest/sub/b.bin")), largeContent());
    EXPECT_EQ(test::modeOf(tree.path("dest/sub")), 0555u);
    EXPECT_EQ(test::recordOf(tree.path("dest/sub")), "0x12");
}

// Sets an obstacle at several destination names, copies over them, and checks that the source wins
// there while unrelated files stay.
void overwriteAndCheck()
{
    TempTree tree;
    tree.addFile("src/a.txt", "new");
    tree.addFile("src/b.txt", "b");
    tree.addFile("src/sub/c.txt", "c");
    test::makeLink("a.txt", tree.path("src/link"));
    const std::string victim = tree.addFile("victim.txt", "victim");

    // The old text is longer than "new" (14 bytes against 3), so overwriting without truncating
    // would leave 11 old bytes behind.
    test::setMode(tree.addFile("dest/a.txt", "old and longer"), 0444);
    // Writing through this link would change victim.txt, so the link itself has to be replaced by
    // a regular file.
    test::makeLink(victim, tree.path("dest/b.txt"));
    tree.addFile("dest/link", "a file where the source has a link");
    test::setMode(tree.addFile("dest/sub/c.txt", "old c"), 0400);
    tree.addFile("dest/extra.txt", "extra");

    FileSystemService().copyfolder(tree.path("src"), tree.path("dest"));

    EXPECT_EQ(test::contentOf(tree.path("dest/a.txt")), "new");
    // The mode comes from the source; the 0444 of the replaced file must not survive.
    EXPECT_EQ(test::modeOf(tree.path("dest/a.txt")), test::modeOf(tree.path("src/a.txt")));
    EXPECT_FALSE(test::isLink(tree.path("dest/b.txt")));
    EXPECT_EQ(test::contentOf(tree.path("dest/b.txt")), "b");
    EXPECT_EQ(test::contentOf(victim), "victim");
    EXPECT_TRUE(test::isLink(tree.path("dest/link")));
    EXPECT_EQ(test::contentOf(tree.path("dest/sub/c.txt")), "c");
    // The copy merges into the destination: files that the source does not have are kept.
    EXPECT_EQ(test::contentOf(tree.path("dest/extra.txt")), "extra");
}

TEST(CopyFolder, ReplacesExistingFilesAndLinksInTheDestination)
{
    overwriteAndCheck();
}

TEST(CopyFolder, ReplacesExistingReadOnlyFilesAsOrdinaryUser)
{
    if (!test::runningAsOrdinaryUser())
        GTEST_SKIP() << "needs an ordinary user";
    overwriteAndCheck();
}

// Unlike a link standing where a file goes, which is replaced, a link standing where a folder goes
// makes the copy fail, and nothing may be written into the folder it points to.
TEST(CopyFolder, LinkInTheDestinationIsNeverFollowed)
{
    TempTree tree;
    tree.addFile("src/sub/x.txt", "x");
    tree.addFolder("elsewhere");
    tree.addFolder("dest");
    test::makeLink(tree.path("elsewhere"), tree.path("dest/sub"));

    EXPECT_THROW(FileSystemService().copyfolder(tree.path("src"), tree.path("dest")), Failure);
    EXPECT_FALSE(test::exists(tree.path("elsewhere/x.txt")));
}

TEST(CopyFolder, RootFollowedByStarCopiesOnlyItsFolders)
{
    TempTree tree;
    tree.addFile("root/top1/x.txt", "x");
    tree.addFile("root/top2/y/z.txt", "z");
    tree.addFolder("root/top3");
    tree.addFile("root/file.txt", "lies in the root");
    test::makeLink("top1", tree.path("root/link-dir"));
    test::makeLink("file.txt", tree.path("root/link-file"));
    tree.addFolder("dest");

    // No shell expands the star here; copyfolder receives it literally and takes it as the folders
    // directly under root. Files there are left out, and so are links, even link-dir, which points
    // to a folder.
    FileSystemService().copyfolder(tree.path("root") + "/*", tree.path("dest"));

    EXPECT_EQ(test::contentOf(tree.path("dest/top1/x.txt")), "x");
    EXPECT_EQ(test::contentOf(tree.path("dest/top2/y/z.txt")), "z");
    EXPECT_TRUE(FileSystemService().folderexists(tree.path("dest/top3")));
    for (const char* absent : {"dest/file.txt", "dest/link-dir", "dest/link-file"})
        EXPECT_FALSE(test::exists(tree.path(absent))) << absent;
}

// The walk through src reaches its own destination at src/nested/backup. It must still copy nested
// with y.txt but pass over backup, or the copy would contain itself.
TEST(CopyFolder, DestinationInsideTheSourceIsNotCopiedIntoItself)
{
    TempTree tree;
    tree.addFile("src/x.txt", "x");
    tree.addFile("src/nested/y.txt", "y");
    const std::string destination = tree.addFolder("src/nested/backup");

    // The trailing slash also checks that the destination is recognised when its path is spelled
    // differently.
    FileSystemService().copyfolder(tree.path("src"), destination + "/");

    EXPECT_EQ(test::contentOf(destination + "/x.txt"), "x");
    EXPECT_EQ(test::contentOf(destination + "/nested/y.txt"), "y");
    EXPECT_FALSE(test::exists(destination + "/nested/backup"));
}

TEST(CopyFolder, RefusesWrongSourcesAndDestinations)
{
    TempTree tree;
    tree.addFile("src/x.txt", "x");
    tree.addFile("file.txt");
    tree.addFolder("dest");
    test::makeLink("src", tree.path("link-to-src"));
    test::makeLink("dest", tree.path("link-to-dest"));
    // Both paths are relative to the temporary tree.
    struct Case {
        const char* source;
        const char* destination;
    };
    // Covers a missing path, a plain file and a link to a folder on either side, then the source
    // as its own destination, with and without a trailing slash.
    for (const Case& c : {Case{"missing", "dest"}, Case{"src", "missing"}, Case{"file.txt", "dest"},
                          Case{"src", "file.txt"}, Case{"link-to-src", "dest"}, Case{"src", "link-to-dest"},
                          Case{"src", "src"}, Case{"src", "src/"}}) {
        EXPECT_THROW(FileSystemService().copyfolder(tree.path(c.source), tree.path(c.destination)), Failure)
            << c.source << " -> " << c.destination;
    }
    EXPECT_EQ(test::contentOf(tree.path("src/x.txt")), "x");
    EXPECT_FALSE(test::exists(tree.path("dest/x.txt")));
    // A missing destination is refused, not created.
    EXPECT_FALSE(test::exists(tree.path("missing")));
}

TEST(CopyFolder, FailsWithoutTheRightsAndLeavesTheSourceAsOrdinaryUser)
{
    if (!test::runningAsOrdinaryUser())
        GTEST_SKIP() << "needs an ordinary user";
    // One path loses rights before the copy; the label names the case in failure messages.
    struct Case {
        const char* label;
        const char* lockedPath;
        mode_t lockedMode;
    };
    // A 0555 folder takes no new entries, a file of mode 0 cannot be opened, and a 0300 folder can
    // be entered but not listed.
    for (const Case& c : {Case{"read-only destination", "dest", 0555}, Case{"unreadable file", "src/sub/f.txt", 0},
                          Case{"unreadable folder", "src/sub", 0300}}) {
        TempTree tree;
        tree.addFile("src/sub/f.txt", "f");
        tree.addFolder("dest");
        test::setMode(tree.path(c.lockedPath), c.lockedMode);

        try {
            FileSystemService().copyfolder(tree.path("src"), tree.path("dest"));
            // Does not end the test, so the rights are still restored below.
            ADD_FAILURE() << c.label << ": the copy succeeded";
        } catch (const Failure& error) {
            // The failure has to carry the system's own error text; this is why the exception is
            // caught here and not merely expected.
            EXPECT_FALSE(error.systemError().empty()) << c.label;
        }
        EXPECT_EQ(test::modeOf(tree.path(c.lockedPath)), c.lockedMode) << c.label;
        // Gives the rights back so that the source can be read again. Mode 0 marks the one case
        // that locks a file, hence 0644; the other two lock folders, which need the execute bit to
        // be entered.
        test::setMode(tree.path(c.lockedPath), c.lockedMode == 0 ? 0644 : 0755);
        EXPECT_EQ(test::contentOf(tree.path("src/sub/f.txt")), "f") << c.label;
    }
}

} // namespace
} // namespace nerika
