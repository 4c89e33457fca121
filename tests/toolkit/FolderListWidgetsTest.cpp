// The drive list and the folder list widgets on small real trees: what they
// list, the path form, when they raise their change signals and how they
// refuse what cannot be opened.
#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "toolkit/DirListBox.h"
#include "toolkit/DriveListBox.h"
#include "platform/NativePath.h"
#include "support/LoopVolume.h"
#include "support/TempTree.h"

namespace nerika::test {
namespace {

// One row of the list as a value. The comparison lets a test check whole vectors at once, and the
// stream operator makes a failed check print the rows readably.
struct Entry {
    std::string path;
    int level;
    bool operator==(const Entry&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Entry& e)
{
    return out << "{" << e.path << ", " << e.level << "}";
}

// Reads the rows from top to bottom, so comparing two results checks the order and the levels as
// well as the paths.
std::vector<Entry> entriesOf(const DirListBox& list)
{
    std::vector<Entry> entries;
    for (int row = 0; row < list.count(); ++row)
        entries.push_back({list.entryPath(row), list.entryLevel(row)});
    return entries;
}

// Gives each test its own small tree: folders a and b, a subfolder a/x, a file in a and one at the
// top, and outside Windows a link to b. The list starts without a path set by the fixture, so the
// tests call setPath themselves first.
class FolderList : public ::testing::Test {
protected:
    FolderList()
    {
        tree.addFolder("b");
        tree.addFolder("a/x");
        tree.addFile("a/file.txt");
        tree.addFile("top.txt");
#ifndef _WIN32
        std::filesystem::create_directory_symlink(tree.path("b"), tree.path("link-to-b"));
#endif
    }

    // Declared before the list, so it is destroyed after it: the widget is gone when its folders
    // are removed.
    TempTree tree;
    DirListBox list;
};

// The rows are the chain of ancestors, the open folder at its end, then the subfolders one level
// deeper. If the tree were /tmp/t, opening /tmp/t/a would give /, /tmp, /tmp/t and /tmp/t/a at
// levels 0 to 3, so openFolderRow() is 3 and a/x follows at level 4. The file in a has no row.
TEST_F(FolderList, ShowsAncestorsTheOpenFolderAndItsRealSubfolders)
{
    ASSERT_TRUE(list.setPath(tree.path("a")));
    const std::vector<std::string> ancestors = DirListBox::ancestorsOf(tree.path("a"));
    ASSERT_EQ(ancestors.front(), NativePath::defaultRoot());
    ASSERT_EQ(ancestors.back(), tree.path("a"));

    std::vector<Entry> expected;
    for (std::size_t i = 0; i < ancestors.size(); ++i)
        expected.push_back({ancestors[i], static_cast<int>(i)});
    expected.push_back({tree.path("a/x"), static_cast<int>(ancestors.size())});
    EXPECT_EQ(entriesOf(list), expected);
    EXPECT_EQ(list.openFolderRow(), static_cast<int>(ancestors.size()) - 1);
    // A row shows just the folder's own name; the root, which has none, shows its path.
    EXPECT_EQ(list.item(list.openFolderRow())->text(), QStringLiteral("a"));
    EXPECT_EQ(list.item(0)->text(), QString::fromStdString(NativePath::defaultRoot()));

    // Links to folders and files are not subfolders.
    ASSERT_TRUE(list.setPath(tree.root()));
    const auto entries = entriesOf(list);
    // Cuts off the ancestors and the open folder, whose number depends on where the temporary
    // folder lies. What remains must be a and b in this order, without top.txt and link-to-b.
    const std::vector<Entry> subfolders(entries.begin() + list.openFolderRow() + 1, entries.end());
    const int level = list.entryLevel(list.openFolderRow()) + 1;
    EXPECT_EQ(subfolders, (std::vector<Entry>{{tree.path("a"), level}, {tree.path("b"), level}}));
}

#ifndef _WIN32
// Whether this process holds a descriptor of anything under `root`.
bool holdsAnythingUnder(const std::string& root)
{
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        // Each entry here is a link to what the descriptor has open. Sockets and pipes read as
        // texts that are no paths, so they do not match the root. An entry that cannot be read is
        // passed over.
        const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        if (!error && target.rfind(root, 0) == 0)
            return true;
    }
    return false;
}

TEST_F(FolderList, KeepsNoFolderOfTheListedVolumeOpen)
{
    // Goes two levels down, so that a descriptor kept on a or on the tree's root is found as well
    // as one on a/x.
    ASSERT_TRUE(list.setPath(tree.path("a/x")));
    // Nothing under the folder shown is held, so that its volume can go.
    EXPECT_FALSE(holdsAnythingUnder(tree.root()));
}
#endif

TEST_F(FolderList, RaisesItsChangeOnlyWhenThePathReallyChanges)
{
    ASSERT_TRUE(list.setPath(tree.root()));
    // The spy starts after the first setPath, whose change is not to be counted.
    QSignalSpy changes(&list, &DirListBox::pathChanged);
    EXPECT_TRUE(list.setPath(tree.root()));
    // Further separators at the end name the same folder once the path is normalized, so the call
    // succeeds and stays silent.
    EXPECT_TRUE(list.setPath(tree.root() + "/"));
    EXPECT_TRUE(list.setPath(tree.root() + "//"));
    EXPECT_EQ(changes.count(), 0);
    EXPECT_TRUE(list.setPath(tree.path("a")));
    EXPECT_EQ(list.path(), tree.path("a"));
    EXPECT_EQ(changes.count(), 1);
}

// A refused path must leave path, rows and signal count untouched and put a reason in failure().
// The cases are a missing folder, a file, the empty path and, outside Windows, a link to a folder,
// which is refused although its target could be opened.
TEST_F(FolderList, RefusesWhatIsNotAFolderItCanOpenAndStaysWhereItWas)
{
    ASSERT_TRUE(list.setPath(tree.path("a")));
    const auto before = entriesOf(list);
    QSignalSpy changes(&list, &DirListBox::pathChanged);
    std::vector<std::string> refused{tree.path("missing"), tree.path("top.txt"), std::string()};
#ifndef _WIN32
    refused.push_back(tree.path("link-to-b"));
#endif
    for (const std::string& bad : refused) {
        EXPECT_FALSE(list.setPath(bad)) << bad;
        EXPECT_EQ(list.path(), tree.path("a"));
        // Worded as the window words every folder that it cannot open; the
        // empty path's reason is all its own, in the window's Japanese.
        std::string reason = list.failure();
        // The reason may start with the refused path, a colon and a blank. The 2 stands for these
        // last two characters: for a path of 10 bytes, 12 are cut off.
        if (!bad.empty() && reason.rfind(bad + ": ", 0) == 0)
            reason.erase(0, bad.size() + 2);
        EXPECT_EQ(reason.rfind("フォルダーを取得できません: ", 0), 0u) << list.failure();
        // An untranslated system message would show up here by its Latin letters. The cast is
        // needed because the bytes of UTF-8 text can be negative as char, which isalpha does not
        // accept.
        if (bad.empty())
            EXPECT_TRUE(std::none_of(reason.begin(), reason.end(),
                                     [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }))
                << reason;
    }
    EXPECT_EQ(entriesOf(list), before);
    EXPECT_EQ(changes.count(), 0);
}

#ifndef _WIN32
TEST_F(FolderList, RefusesAFolderThatCannotBeListedAsOrdinaryUser)
{
    if (!runningAsOrdinaryUser())
        GTEST_SKIP() << "root lists every folder";
    ASSERT_TRUE(list.setPath(tree.root()));
    // Without any rights its owner can neither list nor enter b, though it is still a real folder.
    ASSERT_EQ(::chmod(tree.path("b").c_str(), 0), 0);
    EXPECT_FALSE(list.setPath(tree.path("b")));
    EXPECT_EQ(list.path(), tree.root());
    ::chmod(tree.path("b").c_str(), 0700);
}
#endif

// Both ways of opening an entry must lead to the same result as setPath, with one change for each
// folder opened.
TEST_F(FolderList, DoubleClickAndEnterOpenAnEntrysFolder)
{
    ASSERT_TRUE(list.setPath(tree.root()));
    list.show();
    // The row's position is asked for and the events are sent only after the window is on the
    // screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    QSignalSpy changes(&list, &DirListBox::pathChanged);

    // The first row after the open folder is its first subfolder, here a.
    const int a = list.openFolderRow() + 1;
    ASSERT_EQ(list.entryPath(a), tree.path("a"));
    const QPoint onA = list.visualItemRect(list.item(a)).center();
    // What a real double-click delivers: a click, then the double-click.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, onA);
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, onA);
    EXPECT_EQ(list.path(), tree.path("a"));

    // Up to the tree's root, one entry above the open folder, by keyboard.
    QTest::keyClick(&list, Qt::Key_Up);
    // Up starts from the current row, so this also checks that the folder just opened has become
    // the current one. Its parent is the row above it.
    QTest::keyClick(&list, Qt::Key_Return);
    EXPECT_EQ(list.path(), tree.root());
    // One for the double-click and one for Return; the single click before must not have added
    // another.
    EXPECT_EQ(changes.count(), 2);
}

// A path as a caller may write it and the form that normalize() must make of it.
struct NormalCase {
    const char* given;
    const char* normal;
};

// Found by GoogleTest through the argument's type, it names a failed case by its path instead of
// the bytes of two pointers.
void PrintTo(const NormalCase& c, std::ostream* out) { *out << "'" << c.given << "'"; }

class FolderListPathForm : public ::testing::TestWithParam<NormalCase> {};

TEST_P(FolderListPathForm, RootEndsInTheSeparatorNoOtherFolderDoes)
{
    EXPECT_EQ(DirListBox::normalize(GetParam().given), GetParam().normal);
}

#ifndef _WIN32
// Repeated separators shrink to one and a last one goes, so "/a//b///" becomes "/a/b". The root is
// the exception, as "//" still needs its one separator. An empty path stays empty and does not
// turn into the root.
INSTANTIATE_TEST_SUITE_P(Posix, FolderListPathForm,
                         ::testing::Values(NormalCase{"/", "/"}, NormalCase{"//", "/"}, NormalCase{"/a", "/a"},
                                           NormalCase{"/a/", "/a"}, NormalCase{"/a//b///", "/a/b"},
                                           NormalCase{"", ""}));
#else
// A bare "C:" gains its separator, because the drive's root ends in one. Forward slashes are
// turned round, while the two leading separators of a network share must survive the shrinking of
// repeated ones.
INSTANTIATE_TEST_SUITE_P(Windows, FolderListPathForm,
                         ::testing::Values(NormalCase{"C:\\", "C:\\"}, NormalCase{"C:", "C:\\"},
                                           NormalCase{"C:/a/b/", "C:\\a\\b"}, NormalCase{"C:\\a\\\\b", "C:\\a\\b"},
                                           NormalCase{"\\\\server\\share\\", "\\\\server\\share"}));
#endif

// ---------------------------------------------------------------- drive list

// A volume mounted while the list shows comes into it, and goes again when
// it is unmounted; a shown drive that goes gives way to the root, with the
// drive list's change.
TEST(DriveList, FollowsTheMounts)
{
    DriveListBox drives;
    QSignalSpy changes(&drives, &DriveListBox::driveChanged);
    // Asks the widget afresh on each call, since the waits below repeat it until the answer
    // changes.
    auto listed = [&drives](const std::string& root) {
        const std::vector<std::string> now = drives.drives();
        return std::find(now.begin(), now.end(), root) != now.end();
    };
    // Kept outside the block, because the volume is already destroyed when its root is looked for
    // again.
    std::string root;
    {
        auto volume = std::make_unique<LoopVolume>(16u << 20, 16u << 20);
        if (!volume->mounted())
            GTEST_SKIP() << volume->whyNot();
        root = volume->root();
        // qWaitFor runs the event loop while it waits, which gives the widget the chance to notice
        // the mount; it gives up after 5 seconds.
        EXPECT_TRUE(QTest::qWaitFor([&] { return listed(root); }, 5000)) << root << " did not come into the list";
        ASSERT_TRUE(drives.setDrive(root));
        // setDrive has raised a change of its own. Dropping it here leaves the one change counted
        // below to the fall back to the root.
        changes.clear();
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return !listed(root); }, 5000)) << root << " stayed in the list";
    EXPECT_EQ(drives.drive(), NativePath::defaultRoot());
    EXPECT_EQ(changes.count(), 1);
}

// A list given from outside stays as given while volumes come and go.
TEST(DriveList, AGivenListStaysWhileMountsComeAndGo)
{
    DriveListBox drives;
    // The two folders under /given are not created here: a given list is taken without looking for
    // its entries.
    const std::vector<std::string> given = {"/", "/given/one", "/given/two"};
    drives.setDriveList(given);
    ASSERT_TRUE(drives.setDrive("/given/two"));
    QSignalSpy changes(&drives, &DriveListBox::driveChanged);
    {
        auto volume = std::make_unique<LoopVolume>(16u << 20, 16u << 20);
        if (!volume->mounted())
            GTEST_SKIP() << volume->whyNot();
        // There is no event to wait for when nothing should happen, so the event loop runs for a
        // fixed time in which a wrong update could show itself. The same is done after the
        // unmount.
        QTest::qWait(200);
    }
    QTest::qWait(200);
    EXPECT_EQ(drives.drives(), given);
    EXPECT_EQ(drives.drive(), "/given/two");
    EXPECT_EQ(changes.count(), 0);
}

TEST(DriveList, ListsTheRootFirst)
{
    const std::vector<std::string> drives = DriveListBox::systemDrives();
    ASSERT_FALSE(drives.empty());
#ifndef _WIN32
    EXPECT_EQ(drives.front(), "/");
    // Drives have the same path form as the folder list: no separator at the end except for the
    // root.
    for (const std::string& drive : drives)
        EXPECT_TRUE(drive == "/" || !NativePath::endsWithSeparator(drive)) << drive;
#endif
}

// Unlike DirListBox::setPath, which is silent for the path it already shows, setDrive raises its
// change even when the drive stays the same. Two calls with /data therefore count 2. A drive that
// is not in the list returns false, keeps the old one and adds nothing.
TEST(DriveList, SettingTheDriveRaisesItsChangeEveryTimeAndAnUnknownDriveNever)
{
    DriveListBox drives;
    drives.setDriveList({"/", "/data", "/data/more"});
    QSignalSpy changes(&drives, &DriveListBox::driveChanged);

    EXPECT_TRUE(drives.setDrive("/data"));
    EXPECT_TRUE(drives.setDrive("/data"));
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(drives.drive(), "/data");

    EXPECT_FALSE(drives.setDrive("/elsewhere"));
    EXPECT_EQ(drives.drive(), "/data");
    EXPECT_EQ(changes.count(), 2);

    // A new list keeps the drive shown, and raises nothing.
    drives.setDriveList({"/", "/data"});
    EXPECT_EQ(drives.drive(), "/data");
    EXPECT_EQ(changes.count(), 2);
}

TEST(DriveList, AUsersPickRaisesItsChangeOnce)
{
    DriveListBox drives;
    drives.setDriveList({"/", "/data"});
    drives.show();
    QSignalSpy changes(&drives, &DriveListBox::driveChanged);
    // One step down reaches /data, the second entry, because the list starts on the first.
    QTest::keyClick(&drives, Qt::Key_Down);
    EXPECT_EQ(drives.drive(), "/data");
    EXPECT_EQ(changes.count(), 1);
}

// A path and the listed drive that must be found for it, empty when none holds it.
struct HolderCase {
    const char* path;
    const char* drive;
};

void PrintTo(const HolderCase& c, std::ostream* out) { *out << "'" << c.path << "'"; }

class DriveOfPath : public ::testing::TestWithParam<HolderCase> {};

// Among nested roots the deepest one that holds the path wins: /home/x/mnt/a lies under all three
// entries and belongs to /home/x/mnt.
TEST_P(DriveOfPath, IsTheLongestListedRootThatHoldsIt)
{
    DriveListBox drives;
#ifndef _WIN32
    drives.setDriveList({"/", "/home", "/home/x/mnt"});
#else
    drives.setDriveList({"C:\\", "D:\\"});
#endif
    EXPECT_EQ(drives.driveOf(GetParam().path), GetParam().drive);
}

#ifndef _WIN32
// A root holds a path only at a whole folder name, so /homer belongs to / and not to /home, and
// /home/x/mntb falls back to /home. A relative path has no drive, not even the root.
INSTANTIATE_TEST_SUITE_P(Posix, DriveOfPath,
                         ::testing::Values(HolderCase{"/", "/"}, HolderCase{"/etc", "/"}, HolderCase{"/home", "/home"},
                                           HolderCase{"/home/user", "/home"}, HolderCase{"/homer", "/"},
                                           HolderCase{"/home/x/mnt/a", "/home/x/mnt"},
                                           HolderCase{"/home/x/mntb", "/home"}, HolderCase{"relative", ""}));
#else
// Drive letters match in either case, and the answer has the spelling of the list. Here no entry
// holds everything as / does, so a path on an unlisted drive gets an empty answer.
INSTANTIATE_TEST_SUITE_P(Windows, DriveOfPath,
                         ::testing::Values(HolderCase{"c:\\data", "C:\\"}, HolderCase{"D:\\", "D:\\"},
                                           HolderCase{"E:\\x", ""}));
#endif

} // namespace
} // namespace nerika::test
