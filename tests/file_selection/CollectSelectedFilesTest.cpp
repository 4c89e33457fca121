/*
 * Checks which files and folders the collector picks, in what order, and what it leaves behind
 * when it fails. Each test builds a real folder tree, runs the collector through the shared
 * fixture and compares the filled part of the two path tables with the expected paths. The tables
 * and the collector live as long as one test, so several calls within a test also show what
 * carries over from call to call. Parameterised suites cover bad start folders, extensions,
 * attribute masks and unreadable attributes. Tests that depend on extended attributes or on
 * missing rights skip themselves where the system cannot provide them.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "CollectorFixtures.h"
#include "file_selection/GetSelectedFileModule.h"
#include "platform/AttributeBits.h"
#include "platform/FileSystemService.h"
#include "platform/NativePath.h"
#include "support/CaseName.h"
#include "support/TempTree.h"

namespace nerika {
namespace {

using test::entryOf;
using test::firstEntries;
using test::TempTree;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::UnorderedElementsAreArray;

// Put into a table entry beforehand, to show afterwards that the collector did not write there.
constexpr const char* Untouched = "untouched";

class CollectorTest : public testing::Test {
protected:
    // The defaults filter nothing: an empty extension takes any name, and mask 0 without exact
    // takes any attributes.
    bool collect(const std::string& start, const std::string& extension = "", std::int16_t filterMask = 0,
                 bool wholeTree = false, bool exact = false)
    {
        return collector.CollectSelectedFiles(start, TargetFiles, FolderList, extension, filterMask, wholeTree,
                                              exact);
    }

    // The two counters differ: FileCount is the number of files, but FolderCount leaves out the
    // start folder, which sits at entry 0. With 4 subfolders there are 5 folder entries to read,
    // hence the + 1.
    std::vector<std::string> targets() const { return firstEntries(TargetFiles, collector.FileCount); }
    std::vector<std::string> folders() const { return firstEntries(FolderList, collector.FolderCount + 1); }

    TempTree tree;
    PathArray TargetFiles = makePathArray();
    PathArray FolderList = makePathArray();
    GetSelectedFileModule collector;
};

// start holds s1.txt and s2.dat, folders a (a1.txt, and x with x1.txt), b
// (b1.txt) and a folder whose name is not UTF-8; besides, a link back to
// start inside a, a link to a file and a FIFO, none of which is collected.
class CollectorOrderTest : public CollectorTest {
protected:
    void SetUp() override
    {
        // s2.dat is made before s1.txt, yet the tests expect s1.txt first, so creation order alone
        // would not satisfy them.
        tree.addFile("start/s2.dat");
        tree.addFile("start/s1.txt");
        tree.addFile("start/a/a1.txt");
        tree.addFile("start/a/x/x1.txt");
        tree.addFile("start/b/b1.txt");
        // The bytes 0xFF and 0xFE cannot occur in UTF-8, so these names match only if the path
        // comes through byte for byte.
        tree.addFile("start/c\xff/n\xfe.txt");
        start = tree.path("start");
#ifndef _WIN32
        // Following this link would lead into start/a/loop/a/loop and so on, without an end of its
        // own.
        std::filesystem::create_directory_symlink(start, tree.path("start/a/loop"));
        // link.txt and pipe.txt end in txt and sort before s1.txt. If either were collected, it
        // would push s1.txt out of the first entry, even under the txt filter.
        std::filesystem::create_symlink(tree.path("start/s1.txt"), tree.path("start/link.txt"));
        ASSERT_TRUE(test::makeFifo(tree.path("start/pipe.txt")));
#endif
    }

    std::string start;
};

// A folder's whole subtree comes before its next sibling, so a/x stands before b. Files follow the
// order of the folder list and are sorted by name within each folder.
TEST_F(CollectorOrderTest, WholeTreeFolderByFolderInPreOrder)
{
    ASSERT_TRUE(collect(start, "", 0, true));

    EXPECT_THAT(folders(), ElementsAre(start, tree.path("start/a"), tree.path("start/a/x"), tree.path("start/b"),
                                       tree.path("start/c\xff")));
    EXPECT_EQ(collector.FolderCount, 4);
    // The entry just past the last one must still be empty, which shows that nothing was written
    // beyond the count.
    EXPECT_EQ(entryOf(FolderList, 5), "");
    EXPECT_THAT(targets(), ElementsAre(tree.path("start/s1.txt"), tree.path("start/s2.dat"),
                                       tree.path("start/a/a1.txt"), tree.path("start/a/x/x1.txt"),
                                       tree.path("start/b/b1.txt"), tree.path("start/c\xff/n\xfe.txt")));
    EXPECT_EQ(collector.FileCount, 6);
    EXPECT_EQ(entryOf(TargetFiles, 6), "");
}

TEST_F(CollectorOrderTest, WithoutTreeOnlyTheStartFolder)
{
    ASSERT_TRUE(collect(start));

    EXPECT_EQ(collector.FolderCount, 0);
    EXPECT_EQ(entryOf(FolderList, 0), start);
    // An empty entry 1 shows that the subfolders were not even listed, rather than listed and left
    // uncounted.
    EXPECT_EQ(entryOf(FolderList, 1), "");
    EXPECT_THAT(targets(), ElementsAre(tree.path("start/s1.txt"), tree.path("start/s2.dat")));
}

// Entry 0 keeps the start exactly as given, separator included, while the paths built from it must
// contain a single separator at the join.
TEST_F(CollectorOrderTest, StartFolderEndingInSeparatorIsNotDoubled)
{
    const std::string withSeparator = start + NativePath::Separator;
    ASSERT_TRUE(collect(withSeparator, "txt", 0, true));

    EXPECT_EQ(entryOf(FolderList, 0), withSeparator);
    EXPECT_EQ(entryOf(FolderList, 1), tree.path("start/a"));
    EXPECT_EQ(entryOf(TargetFiles, 0), tree.path("start/s1.txt"));
    EXPECT_EQ(entryOf(TargetFiles, 1), tree.path("start/a/a1.txt"));
}

TEST_F(CollectorOrderTest, EveryCallStartsAfreshAndLeavesLaterEntriesAlone)
{
    ASSERT_TRUE(collect(start, "", 0, true));
    // This failure sits between two good calls so that the check of Failure below proves that a
    // new call clears the old reason.
    ASSERT_FALSE(collect(tree.path("nowhere")));
    ASSERT_TRUE(collect(start, "dat", 0, false));
    EXPECT_TRUE(collector.Failure.empty());

    EXPECT_EQ(collector.FileCount, 1);
    EXPECT_EQ(collector.FolderCount, 0);
    EXPECT_EQ(entryOf(TargetFiles, 0), tree.path("start/s2.dat"));
    // The caller clears the tables; the collector never does.
    EXPECT_EQ(entryOf(TargetFiles, 1), tree.path("start/s2.dat"));
    // The first call stored six files and the last one only s2.dat, at entry 0. Entries 1 and 2
    // therefore still show the first call's second and third file, and only the counters tell
    // which entries are current.
    EXPECT_EQ(entryOf(TargetFiles, 2), tree.path("start/a/a1.txt"));
    EXPECT_EQ(entryOf(FolderList, 1), tree.path("start/a"));
}

TEST_F(CollectorOrderTest, WalkAloneFillsTheFolderList)
{
    // What assign(1, ...) stores is read back by entryOf as entry 0. The walk itself writes from
    // entry 1 on, so a caller using it directly has to put the start folder in place.
    FolderList.assign(1, start);
    EXPECT_TRUE(collector.CollectSubFolders(tree.path("start/a"), FolderList));
    EXPECT_EQ(collector.FolderCount, 1);
    EXPECT_EQ(entryOf(FolderList, 1), tree.path("start/a/x"));
    EXPECT_EQ(entryOf(FolderList, 0), start);
}

// Finding nothing is a success and differs from a bad start, which returns false. The three calls
// reach zero files in different ways: no files at all, no matching extension and no matching
// attribute.
TEST_F(CollectorTest, EmptyFolderOrNoMatchSucceedsWithNothing)
{
    const std::string empty = tree.addFolder("empty");
    tree.addFile("some/a.txt");
    TargetFiles.assign(1, Untouched);

    EXPECT_TRUE(collect(empty, "", 0, true));
    EXPECT_EQ(collector.FileCount, 0);
    EXPECT_EQ(collector.FolderCount, 0);
    EXPECT_TRUE(collect(tree.path("some"), "doc", 0, true));
    EXPECT_EQ(collector.FileCount, 0);
    // A mask with a bit set needs a file that carries it, and a.txt is not hidden.
    EXPECT_TRUE(collect(tree.path("some"), "", AttributeBits::Hidden, false, false));
    EXPECT_EQ(collector.FileCount, 0);
    EXPECT_EQ(entryOf(TargetFiles, 0), Untouched);
}

struct BadStartCase {
    const char* name;
    const char* relative; // nullptr: the empty string
    bool wholeTree;
};

// GoogleTest finds this overload by the argument's type and prints the case name in messages
// instead of the raw bytes of the struct.
void PrintTo(const BadStartCase& c, std::ostream* os) { *os << c.name; }

class CollectorBadStartTest : public CollectorTest, public testing::WithParamInterface<BadStartCase> {};

TEST_P(CollectorBadStartTest, FailsWithNothingCollected)
{
    tree.addFile("real/sub/f.txt");
    tree.addFile("file.txt");
#ifndef _WIN32
    std::filesystem::create_directory_symlink(tree.path("real"), tree.path("linked"));
#endif
    // A previous call leaves counters and entries behind.
    ASSERT_TRUE(collect(tree.path("real"), "", 0, true));
    // The count must be 1 here, or the zero expected after the failing call would not prove that
    // the counters are reset.
    ASSERT_EQ(collector.FileCount, 1);
    // The earlier call left a path in this entry; the marker replaces it, so any write by the
    // failing call would show.
    TargetFiles.assign(1, Untouched);

    const BadStartCase& c = GetParam();
    const std::string start = c.relative ? tree.path(c.relative) : std::string();
    EXPECT_FALSE(collect(start, "", 0, c.wholeTree));
    // The reason names what failed, for the caller to show.
    EXPECT_FALSE(collector.Failure.empty());
    EXPECT_EQ(collector.FileCount, 0);
    EXPECT_EQ(collector.FolderCount, 0);
    // Even a failing call stores its start folder, replacing the path that the earlier call left
    // in entry 0.
    EXPECT_EQ(entryOf(FolderList, 0), start);
    EXPECT_EQ(entryOf(TargetFiles, 0), Untouched);
}

// Each start is tried with and without the tree. The link leads to a folder that would be accepted
// under its own name, so those two cases show that a start folder must not itself be a link.
const BadStartCase BadStarts[] = {
    {"missing", "nowhere", false},
    {"missingWholeTree", "nowhere", true},
    {"empty", nullptr, false},
    {"emptyWholeTree", nullptr, true},
    {"aFile", "file.txt", false},
    {"aFileWholeTree", "file.txt", true},
#ifndef _WIN32
    {"aLinkToAFolder", "linked", false},
    {"aLinkToAFolderWholeTree", "linked", true},
#endif
};

INSTANTIATE_TEST_SUITE_P(Starts, CollectorBadStartTest, testing::ValuesIn(BadStarts),
                         test::CaseName());

// The extension test, over one folder of names.
struct ExtensionFilterCase {
    const char* name;
    // Written without the leading dot; an empty filter takes every name, those without an
    // extension included.
    std::string filter;
    std::vector<std::string> selected;
};

void PrintTo(const ExtensionFilterCase& c, std::ostream* os) { *os << c.name; }

class ExtensionFilterTest : public CollectorTest, public testing::WithParamInterface<ExtensionFilterCase> {};

// The extension is what follows the last dot: ".txt" has the extension txt, "txt" has none, and
// "c.txt.bak" has only bak. In "bad2.t\xfex" the escape stops before the x, which is not a hex
// digit, so that extension is t, the byte 0xFE and x.
const std::vector<std::string> ExtensionNames = {
    "a.TXT", "b.txt", "e.Txt", ".txt", "c.txt.bak", "README", "d.", "txt", "f.ＴＸＴ", "g.ｔｘｔ", "h.tar.gz",
    "bad\xff.txt", "bad2.t\xfex", "i.ｔxｔ",
};

TEST_P(ExtensionFilterTest, SelectsByExtensionInAnyCase)
{
    for (const std::string& name : ExtensionNames)
        tree.addFile("names/" + name);
    const ExtensionFilterCase& c = GetParam();
    ASSERT_TRUE(collect(tree.path("names"), c.filter));

    std::vector<std::string> expected;
    for (const std::string& name : c.selected)
        expected.push_back(tree.path("names/" + name));
    // The order is left open because this test is only about which names are selected;
    // CollectorOrderTest checks the order.
    EXPECT_THAT(targets(), UnorderedElementsAreArray(expected));
}

// Case is ignored for ASCII and for full-width letters, but the two widths never match each other,
// so "txt" does not select g.ｔｘｔ. The mixed filter needs the same width at each position. In the
// last case 0xDE and 0xFE differ by 0x20 and would be one letter in two cases in Latin-1, but as
// stray bytes they must stay different.
INSTANTIATE_TEST_SUITE_P(
    Filters, ExtensionFilterTest,
    testing::Values(
        ExtensionFilterCase{"none", "", ExtensionNames},
        ExtensionFilterCase{"lower", "txt", {"a.TXT", "b.txt", "e.Txt", ".txt", "bad\xff.txt"}},
        ExtensionFilterCase{"upper", "TXT", {"a.TXT", "b.txt", "e.Txt", ".txt", "bad\xff.txt"}},
        ExtensionFilterCase{"fullWidthLower", "ｔｘｔ", {"f.ＴＸＴ", "g.ｔｘｔ"}},
        ExtensionFilterCase{"fullWidthUpper", "ＴＸＴ", {"f.ＴＸＴ", "g.ｔｘｔ"}},
        ExtensionFilterCase{"fullWidthWithAscii", "ＴXＴ", {"i.ｔxｔ"}},
        ExtensionFilterCase{"lastExtensionOnly", "bak", {"c.txt.bak"}},
        ExtensionFilterCase{"dotInsideMatchesNothing", "tar.gz", {}},
        ExtensionFilterCase{"notUtf8", "t\xfex", {"bad2.t\xfex"}},
        ExtensionFilterCase{"notUtf8OtherCase", "T\xfeX", {"bad2.t\xfex"}},
        ExtensionFilterCase{"notUtf8ByteIsNotALetter", "t\xdex", {}}),
    test::CaseName());

// The attribute test in both modes, over files named after their attribute word.
struct AttributeFilterCase {
    const char* name;
    // A sum of the four attribute bits 1, 2, 4 and 32, so 39 asks for all of them.
    std::int16_t mask;
    // Exact compares the four bits with the mask for equality; otherwise one shared bit is enough.
    // Mask 0 is special in both modes: exact wants a word of zero, and partial accepts any file.
    bool exact;
    std::vector<std::string> selected;
};

void PrintTo(const AttributeFilterCase& c, std::ostream* os) { *os << c.name; }

class AttributeFilterTest : public CollectorTest, public testing::WithParamInterface<AttributeFilterCase> {};

TEST_P(AttributeFilterTest, SelectsByAttributes)
{
    const FileSystemService fileSystem;
    for (const std::uint32_t value : {0u, 1u, 2u, 4u, 32u, 33u, 35u}) {
        const std::string path = tree.addFile("v/v" + std::to_string(value));
        fileSystem.getfile(path).setAttributes(value);
        // Reading the value back first makes sure that a wrong selection further down comes from
        // the filter and not from the setup.
        ASSERT_EQ(fileSystem.getfile(path).Attributes(), value);
    }
    // Bits that are not one of the four: only the record can carry them.
    for (const std::uint32_t value : {0x80u, 0x80u | 33u}) {
        // The name uses the decimal value while the record uses hex: 0x80 | 33 becomes v161 with
        // the record "0xa1".
        const std::string path = tree.addFile("v/v" + std::to_string(value));
        char record[16];
        std::snprintf(record, sizeof record, "0x%x", value);
        if (!test::writeRawDosRecord(path, record))
            GTEST_SKIP() << "no user.DOSATTRIB here";
        ASSERT_EQ(fileSystem.getfile(path).Attributes(), value);
    }

    const AttributeFilterCase& c = GetParam();
    ASSERT_TRUE(collect(tree.path("v"), "", c.mask, false, c.exact));
    std::vector<std::string> expected;
    for (const std::string& name : c.selected)
        expected.push_back(tree.path("v/" + name));
    EXPECT_THAT(targets(), UnorderedElementsAreArray(expected));
}

// Bits outside the four are ignored when the mask has bits: 161 & 39 is 33, so v161 passes exact
// 33. With exact 0 they do count, so v128 is left out although 128 & 39 is 0. Exact 39 selects
// nothing, since no file here carries all four bits.
INSTANTIATE_TEST_SUITE_P(
    Masks, AttributeFilterTest,
    testing::Values(
        // No bit at all, not only none of the four.
        AttributeFilterCase{"exactNone", 0, true, {"v0"}},
        AttributeFilterCase{"exactReadOnlyArchive", 33, true, {"v33", "v161"}},
        AttributeFilterCase{"exactReadOnly", 1, true, {"v1"}},
        AttributeFilterCase{"exactSystem", 4, true, {"v4"}},
        AttributeFilterCase{"exactThree", 35, true, {"v35"}},
        AttributeFilterCase{"exactAll", 39, true, {}},
        AttributeFilterCase{"partialNone", 0, false, {"v0", "v1", "v2", "v4", "v32", "v33", "v35", "v128", "v161"}},
        AttributeFilterCase{"partialReadOnlyHidden", 3, false, {"v1", "v2", "v33", "v35", "v161"}},
        AttributeFilterCase{"partialArchive", 32, false, {"v32", "v33", "v35", "v161"}},
        AttributeFilterCase{"partialSystem", 4, false, {"v4"}},
        AttributeFilterCase{"partialAll", 39, false, {"v1", "v2", "v4", "v32", "v33", "v35", "v161"}}),
    test::CaseName());

// A file whose attributes cannot be read: a.txt (hidden), b.dat with a record
// that cannot be parsed, c.txt.
struct UnreadableCase {
    const char* name;
    std::string extension;
    std::int16_t mask;
    bool exact;
    bool result;
    // In the order of collection. When the call fails, these are the files taken before the
    // failure, which stay in the table and in the count.
    std::vector<std::string> collected;
};

void PrintTo(const UnreadableCase& c, std::ostream* os) { *os << c.name; }

class UnreadableAttributesTest : public CollectorTest, public testing::WithParamInterface<UnreadableCase> {};

TEST_P(UnreadableAttributesTest, FailsOnlyWhenTheAttributesAreNeeded)
{
    const FileSystemService fileSystem;
    fileSystem.getfile(tree.addFile("u/a.txt")).setAttributes(AttributeBits::Hidden);
    const std::string broken = tree.addFile("u/b.dat");
    tree.addFile("u/c.txt");
    if (!test::writeRawDosRecord(broken, "not a record"))
        GTEST_SKIP() << "no user.DOSATTRIB here";
    // The cases mean something only if reading this file's attributes really throws, so that is
    // made certain first.
    ASSERT_THROW(fileSystem.getfile(broken).Attributes(), Failure);

    const UnreadableCase& c = GetParam();
    EXPECT_EQ(collect(tree.path("u"), c.extension, c.mask, false, c.exact), c.result);
    std::vector<std::string> expected;
    for (const std::string& name : c.collected)
        expected.push_back(tree.path("u/" + name));
    // Order matters here, because the files are tested by name: a.txt comes before the broken
    // b.dat, and c.txt after it.
    EXPECT_THAT(targets(), ElementsAreArray(expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnreadableAttributesTest,
    testing::Values(UnreadableCase{"partialWithoutBitsNeverReads", "", 0, false, true, {"a.txt", "b.dat", "c.txt"}},
                    UnreadableCase{"extensionTestComesFirst", "txt", 2, false, true, {"a.txt"}},
                    UnreadableCase{"partialKeepsWhatCameBefore", "", 2, false, false, {"a.txt"}},
                    UnreadableCase{"exactWithoutBitsReads", "", 0, true, false, {}}),
    test::CaseName());

// start/a (a.txt) holds locked, whose rights are gone (inner/i.txt below it),
// and m (m.txt); start/b holds b.txt.
TEST_F(CollectorTest, LockedFolderCutsOffOnlyItsOwnSubtreeAsOrdinaryUser)
{
    if (!test::runningAsOrdinaryUser())
        GTEST_SKIP() << "root reads any folder; this needs an ordinary user";
    tree.addFile("start/a/a.txt");
    tree.addFile("start/a/locked/inner/i.txt");
    tree.addFile("start/a/m/m.txt");
    tree.addFile("start/b/b.txt");
    const std::string start = tree.path("start");
    // Mode 0 stops the folder from being listed, but its own name is still found through a. The
    // walk therefore reports locked, misses inner and goes on to m and b.
    ASSERT_TRUE(test::setMode(tree.path("start/a/locked"), 0));

    FolderList.assign(1, start);
    EXPECT_TRUE(collector.CollectSubFolders(start, FolderList));
    EXPECT_THAT(folders(), ElementsAre(start, tree.path("start/a"), tree.path("start/a/locked"),
                                       tree.path("start/a/m"), tree.path("start/b")));

    // The walk succeeds, but the scan cannot list the locked folder's files.
    EXPECT_FALSE(collect(start, "", 0, true));
    // The folder list is complete before files are looked for, so it still holds a, locked, m and
    // b although the call fails.
    EXPECT_EQ(collector.FolderCount, 4);
    EXPECT_THAT(folders(), ElementsAre(start, tree.path("start/a"), tree.path("start/a/locked"),
                                       tree.path("start/a/m"), tree.path("start/b")));
    // The scan goes through the folder list in order and ends at locked, so m.txt and b.txt are
    // missing although their folders can be read.
    EXPECT_THAT(targets(), ElementsAre(tree.path("start/a/a.txt")));

    // Without the tree the locked folder is never reached.
    EXPECT_TRUE(collect(tree.path("start/a"), "", 0, false));
    EXPECT_THAT(targets(), ElementsAre(tree.path("start/a/a.txt")));
}

// A locked start is harsher than a locked subfolder: the call fails with no subfolder listed, and
// entry 0 with the start folder is all that is written.
TEST_F(CollectorTest, LockedStartFolderFailsBeforeScanningAsOrdinaryUser)
{
    if (!test::runningAsOrdinaryUser())
        GTEST_SKIP() << "root reads any folder; this needs an ordinary user";
    tree.addFile("start/a/a.txt");
    tree.addFile("start/s.txt");
    const std::string start = tree.path("start");
    ASSERT_TRUE(test::setMode(start, 0));

    EXPECT_FALSE(collect(start, "", 0, true));
    EXPECT_EQ(collector.FolderCount, 0);
    EXPECT_EQ(collector.FileCount, 0);
    EXPECT_EQ(entryOf(FolderList, 0), start);
    EXPECT_EQ(entryOf(FolderList, 1), "");
}

} // namespace
} // namespace nerika
