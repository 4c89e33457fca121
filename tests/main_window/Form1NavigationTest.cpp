// The main window's navigation: the drive and folder lists, the buttons
// "Desktop", "MyDocuments" and "ReLoad", files and folders dropped on the
// window or its file list, and the version label.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QUrl>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/Dialog1.h"
#include "main_window/Form1.h"
#include "toolkit/ClickableLabel.h"
#include "toolkit/DirListBox.h"
#include "toolkit/DriveListBox.h"
#include "toolkit/NativeString.h"
#include "support/CaseName.h"
#include "support/MessageBoxWatcher.h"
#include "support/ScopedUserFolders.h"
#include "support/TempTree.h"

namespace nerika {
namespace {

using test::MessageBoxWatcher;
using test::ScopedUserFolders;
using test::TempTree;

std::unique_ptr<QMimeData> fileList(const std::vector<std::string>& paths)
{
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const std::string& path : paths)
        urls.push_back(QUrl::fromLocalFile(QDir::fromNativeSeparators(fromNative(path))));
    data->setUrls(urls);
    return data;
}

// The window's filters, scope and list, as far as a drop or a change of
// folder may touch them.
struct WindowState {
    std::string folder;
    bool wholeTree = false;
    bool copyMode = false;
    QString extensionText;
    std::string extensionFilter;
    std::int16_t filterMask = 0;
    bool exactMatch = false;
    std::vector<std::string> names;
    std::vector<std::string> selectedPaths;

    bool operator==(const WindowState&) const = default;
};

std::ostream& operator<<(std::ostream& out, const WindowState& s)
{
    out << "{folder " << s.folder << ", wholeTree " << s.wholeTree << ", copyMode " << s.copyMode << ", ext '"
        << s.extensionText.toStdString() << "'/'" << s.extensionFilter << "', mask " << s.filterMask << ", exact "
        << s.exactMatch << ", names";
    for (const auto& name : s.names)
        out << " " << name;
    out << ", selected";
    for (const auto& path : s.selectedPaths)
        out << " " << path;
    return out << "}";
}

class Form1NavigationTest : public ::testing::Test {
protected:
    Form1NavigationTest()
    {
        shown = tree.addFolder("shown");
        tree.addFile("shown/a.txt", "shown a");
        tree.addFile("shown/b.txt", "shown b");
        tree.addFile("shown/c.exe", "shown c");
        tree.addFolder("shown/inner");
        other = tree.addFolder("other");
        tree.addFile("other/a.txt", "other a");
        tree.addFile("other/x.dat", "other x");
        form = std::make_unique<Form1>();
        QObject::connect(form.get(), &Form1::fileListRefreshed, form.get(), [this] { ++refreshes; });
        openFolder(shown);
    }

    const Form1Controls& ui() const { return form->controls(); }

    void openFolder(const std::string& folder)
    {
        ASSERT_TRUE(ui().Dir1->setPath(folder)) << folder;
        ASSERT_EQ(ui().Dir1->path(), folder);
    }

    // Every filter set away from its default, with the whole-tree scope and
    // copy mode on: a drop or a change of folder has something to undo.
    void setEveryFilter()
    {
        // Copy mode first: its own cascade clears the attribute filter and
        // selects partial match, which would leave a drop nothing to reset.
        ui().Check2->setChecked(true);
        ui().Check6[0]->setChecked(true);
        ui().Check6[2]->setChecked(true);
        form->selectOption1(0);
        ui().Combo1->setEditText(QStringLiteral("TXT"));
        ASSERT_TRUE(ui().Check5->isChecked());
        ASSERT_TRUE(ui().Check2->isChecked());
        ASSERT_EQ(form->filterMask(), 33);
        ASSERT_TRUE(form->exactMatch());
        ASSERT_EQ(form->extensionFilter(), "TXT");
    }

    WindowState state() const
    {
        WindowState s;
        s.folder = ui().Dir1->path();
        s.wholeTree = ui().Check5->isChecked();
        s.copyMode = ui().Check2->isChecked();
        s.extensionText = ui().Combo1->currentText();
        s.extensionFilter = form->extensionFilter();
        s.filterMask = form->filterMask();
        s.exactMatch = form->exactMatch();
        for (int row = 0; row < form->fileListCount(); ++row)
            s.names.emplace_back(ui().List1Model->entry(row).name);
        s.selectedPaths = form->selectedFilePaths();
        return s;
    }

    // What a drop leaves: the given folder, every filter at its default, and
    // exactly the given files listed, all selected.
    WindowState afterDrop(const std::string& folder, const std::vector<std::string>& files) const
    {
        WindowState s;
        s.folder = folder;
        for (const std::string& file : files)
            s.names.push_back(std::filesystem::path(file).filename().string());
        s.selectedPaths = files;
        return s;
    }

    bool allSelected() const
    {
        for (int row = 0; row < form->fileListCount(); ++row) {
            if (!form->isFileListEntrySelected(row))
                return false;
        }
        return true;
    }

    TempTree tree;
    std::string shown;
    std::string other;
    std::unique_ptr<Form1> form;
    int refreshes = 0;
};

// --- drops -----------------------------------------------------------------

TEST_F(Form1NavigationTest, DropOfOneFileFromAnotherFolderMovesThereAndListsOnlyThatFile)
{
    setEveryFilter();
    MessageBoxWatcher boxes;

    form->List1_DragDrop(fileList({tree.path("other/x.dat")}).get());

    EXPECT_EQ(state(), afterDrop(other, {tree.path("other/x.dat")}));
    EXPECT_TRUE(ui().Option1[1]->isChecked());
    for (QCheckBox* box : ui().Check6)
        EXPECT_FALSE(box->isChecked());
    EXPECT_TRUE(boxes.seen().empty());
}

TEST_F(Form1NavigationTest, DropOfASingleFolderOpensItWithAnEmptyListUntilReLoad)
{
    setEveryFilter();

    form->List1_DragDrop(fileList({other}).get());

    EXPECT_EQ(state(), afterDrop(other, {}));

    ui().Command2[2]->click();
    EXPECT_EQ(state().names, (std::vector<std::string>{"a.txt", "x.dat"}));
}

// Each entry keeps the path of the file that was dropped: a.txt from the
// other folder is listed beside the shown folder's files, and the change run
// gets that file, not the shown folder's a.txt.
TEST_F(Form1NavigationTest, DropOfFilesFromTwoFoldersKeepsEachFilesOwnPath)
{
    const std::vector<std::string> dropped = {tree.path("shown/b.txt"), tree.path("other/a.txt"),
                                              tree.path("other/x.dat")};

    form->List1_DragDrop(fileList(dropped).get());

    EXPECT_EQ(state(), afterDrop(shown, dropped));
    EXPECT_TRUE(allSelected());
}

TEST_F(Form1NavigationTest, DropWhoseFirstItemIsAFolderOpensItAndListsTheFilesAfterIt)
{
    const std::vector<std::string> files = {tree.path("shown/a.txt"), tree.path("other/x.dat")};

    form->List1_DragDrop(fileList({other, files[0], files[1]}).get());

    EXPECT_EQ(state(), afterDrop(other, files));
}

TEST_F(Form1NavigationTest, DropWhoseFirstItemIsGoneStaysInTheFolderAndListsTheOthers)
{
    setEveryFilter();
    const std::vector<std::string> existing = {tree.path("other/x.dat"), tree.path("shown/c.exe")};

    form->List1_DragDrop(
        fileList({tree.path("gone.txt"), existing[0], tree.path("other/gone-too.txt"), tree.path("shown/inner"),
                  existing[1]})
            .get());

    EXPECT_EQ(state(), afterDrop(shown, existing));
}

TEST_F(Form1NavigationTest, DropOfSomeFilesOfTheShownFolderListsOnlyThose)
{
    ui().Check5->setChecked(true);

    form->List1_DragDrop(fileList({tree.path("shown/c.exe")}).get());

    EXPECT_EQ(state(), afterDrop(shown, {tree.path("shown/c.exe")}));
}

struct NotAFileListCase {
    const char* name;
    std::unique_ptr<QMimeData> (*make)(const TempTree&);
};

void PrintTo(const NotAFileListCase& c, std::ostream* out) { *out << c.name; }

class Form1NotAFileListTest : public Form1NavigationTest, public ::testing::WithParamInterface<NotAFileListCase> {};

// Text, web addresses and empty data change nothing: not the folder, not
// the filters, not the list and its selection, and nothing is refreshed.
TEST_P(Form1NotAFileListTest, DropChangesNothing)
{
    setEveryFilter();
    const WindowState before = state();
    refreshes = 0;
    MessageBoxWatcher boxes;

    const auto data = GetParam().make(tree);
    form->List1_DragDrop(data.get());
    form->Form_DragDrop(data.get());

    EXPECT_EQ(state(), before);
    EXPECT_EQ(refreshes, 0);
    EXPECT_TRUE(boxes.seen().empty());
}

std::unique_ptr<QMimeData> textNamingAFile(const TempTree& tree)
{
    auto data = std::make_unique<QMimeData>();
    data->setText(QString::fromStdString(tree.path("other/x.dat")));
    return data;
}

std::unique_ptr<QMimeData> webAddresses(const TempTree&)
{
    auto data = std::make_unique<QMimeData>();
    data->setUrls({QUrl(QStringLiteral("https://example.org/x.dat")), QUrl(QStringLiteral("ftp://host/a.txt"))});
    return data;
}

std::unique_ptr<QMimeData> emptyUrlList(const TempTree&)
{
    auto data = std::make_unique<QMimeData>();
    data->setUrls({});
    return data;
}

std::unique_ptr<QMimeData> nothingAtAll(const TempTree&)
{
    return nullptr;
}

INSTANTIATE_TEST_SUITE_P(Data, Form1NotAFileListTest,
    ::testing::Values(NotAFileListCase{"text", textNamingAFile}, NotAFileListCase{"web", webAddresses},
                      NotAFileListCase{"emptyUrls", emptyUrlList}, NotAFileListCase{"none", nothingAtAll}),
    test::CaseName());

// A dragged file list is taken by the window and by its file list, and the
// source hears of a copy even when it proposed a move, so that it never
// deletes the files it offered. Other data is refused.
TEST_F(Form1NavigationTest, DragsOfFileListsAreTakenAsCopiesAndOthersAreRefused)
{
    const auto files = fileList({tree.path("other/x.dat")});
    const auto text = textNamingAFile(tree);
    QWidget* listArea = ui().List1->viewport();
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;

    for (QWidget* target : {static_cast<QWidget*>(form.get()), listArea}) {
        // Shift held: the source proposes a move.
        QDragEnterEvent enterWithFiles(QPoint(5, 5), offered, files.get(), Qt::LeftButton, Qt::ShiftModifier);
        ASSERT_EQ(enterWithFiles.proposedAction(), Qt::MoveAction);
        QApplication::sendEvent(target, &enterWithFiles);
        EXPECT_TRUE(enterWithFiles.isAccepted()) << target->objectName().toStdString();
        EXPECT_EQ(enterWithFiles.dropAction(), Qt::CopyAction);

        QDragEnterEvent enterWithText(QPoint(5, 5), offered, text.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enterWithText);
        EXPECT_FALSE(enterWithText.isAccepted()) << target->objectName().toStdString();
    }

    // The extension box's edit field takes neither files nor text into the filter.
    for (const QMimeData* data : {static_cast<const QMimeData*>(files.get()), static_cast<const QMimeData*>(text.get())}) {
        QDragEnterEvent enter(QPoint(5, 5), offered, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(ui().Combo1->lineEdit(), &enter);
        EXPECT_FALSE(enter.isAccepted());
    }

    QDragEnterEvent moveOnly(QPoint(5, 5), Qt::MoveAction, files.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.get(), &moveOnly);
    EXPECT_FALSE(moveOnly.isAccepted());
}

TEST_F(Form1NavigationTest, DropEventsOnTheWindowAndOnTheFileListBothListTheDroppedFiles)
{
    const std::vector<std::string> dropped = {tree.path("other/x.dat")};
    const auto files = fileList(dropped);
    // File managers offer the paths as text as well.
    files->setText(QString::fromStdString(dropped.front()));
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;

    for (QWidget* target : {static_cast<QWidget*>(form.get()), ui().List1->viewport()}) {
        openFolder(shown);
        QDragEnterEvent enter(QPoint(5, 5), offered, files.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(5, 5), offered, files.get(), Qt::LeftButton, Qt::ShiftModifier);
        ASSERT_EQ(drop.proposedAction(), Qt::MoveAction);
        QApplication::sendEvent(target, &drop);

        EXPECT_EQ(state(), afterDrop(other, dropped)) << target->objectName().toStdString();
        EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
    }
}

// Delivers a drag of `data` that ends at `position` of the window to the
// control under the point, as the window system does (the application hands
// it on to the nearest parent that takes drops). True when it was taken.
bool dropAt(QWidget* window, const QPoint& position, const QMimeData* data)
{
    QWidget* target = window->childAt(position);
    if (!target)
        target = window;
    const QPoint local = target->mapFrom(window, position);
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(local, offered, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted())
        return false;
    QDragMoveEvent move(local, offered, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    if (!move.isAccepted())
        return false;
    QDropEvent drop(QPointF(local), offered, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

struct DropPlaceCase {
    const char* name;
    const char* control; // "" for the window's own surface in its bottom right corner
    bool taken;
    bool nearBottomLeft = false; // a frame's own surface, below its controls
};

class Form1DropPlaceTest : public Form1NavigationTest, public ::testing::WithParamInterface<DropPlaceCase> {};

// Only the window's surface (its frames and labels with it) and List1 take a
// dropped file list; on any other control the drop is refused and nothing
// changes. A taken drop resets every filter.
TEST_P(Form1DropPlaceTest, OnlyTheWindowSurfaceAndTheFileListTakeDrops)
{
    const DropPlaceCase& c = GetParam();
    form->show();
    QApplication::processEvents();
    setEveryFilter();
    const WindowState before = state();
    const std::vector<std::string> dropped = {tree.path("other/x.dat")};
    const auto files = fileList(dropped);

    QPoint position(form->width() - 2, form->height() - 2);
    if (*c.control != '\0') {
        auto* control = form->findChild<QWidget*>(QString::fromLatin1(c.control));
        ASSERT_NE(control, nullptr) << c.control;
        const QPoint at = c.nearBottomLeft ? control->rect().bottomLeft() + QPoint(3, -3) : control->rect().center();
        position = control->mapTo(form.get(), at);
    }
    const bool taken = dropAt(form.get(), position, files.get());

    EXPECT_EQ(taken, c.taken);
    EXPECT_EQ(state(), c.taken ? afterDrop(other, dropped) : before);
}

INSTANTIATE_TEST_SUITE_P(
    Places, Form1DropPlaceTest,
    ::testing::Values(DropPlaceCase{"WindowSurface", "", true}, DropPlaceCase{"FileList", "List1", true},
                      DropPlaceCase{"Label1", "Label1", true}, DropPlaceCase{"Frame2", "Frame2", true, true},
                      DropPlaceCase{"Desktop", "Command2_0", false}, DropPlaceCase{"ReLoad", "Command2_2", false},
                      DropPlaceCase{"ChangeButton", "Command1", false},
                      DropPlaceCase{"DestinationButton", "Command3", false},
                      DropPlaceCase{"FilterBox", "Check6_1", false}, DropPlaceCase{"Option", "Option1_0", false},
                      DropPlaceCase{"WholeTree", "Check5", false}, DropPlaceCase{"CopyMode", "Check2", false},
                      DropPlaceCase{"ClearSwitch", "Check1_4", false}, DropPlaceCase{"FolderList", "Dir1", false},
                      DropPlaceCase{"DriveList", "Drive1", false}, DropPlaceCase{"Text1", "Text1", false},
                      DropPlaceCase{"ExtensionBox", "Combo1", false}),
    test::CaseName());

// --- the three buttons -----------------------------------------------------

// The desktop and documents folders follow the XDG user folders here.
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)

struct SpecialFolderCase {
    int button;
    const char* folder; // below the test tree
};

void PrintTo(const SpecialFolderCase& c, std::ostream* out) { *out << "button " << c.button; }

class Form1SpecialFolderTest : public Form1NavigationTest,
                               public ::testing::WithParamInterface<SpecialFolderCase> {};

TEST_P(Form1SpecialFolderTest, ButtonOpensItsFolderAndEndsTheWholeTreeScope)
{
    ScopedUserFolders folders(tree.root());
    folders.writeUserDirs("$HOME/desk", "$HOME/docs");
    tree.addFile("desk/on-desktop.txt");
    tree.addFile("docs/letter.txt");
    ui().Check2->setChecked(true);

    ui().Command2[static_cast<std::size_t>(GetParam().button)]->click();

    EXPECT_EQ(ui().Dir1->path(), tree.path(GetParam().folder));
    EXPECT_FALSE(ui().Check5->isChecked());
    EXPECT_FALSE(ui().Check2->isChecked());
    ASSERT_EQ(form->fileListCount(), 1);
    EXPECT_EQ(std::filesystem::path(ui().List1Model->entry(0).fullPath).parent_path().string(),
              tree.path(GetParam().folder));
}

INSTANTIATE_TEST_SUITE_P(Buttons, Form1SpecialFolderTest,
    ::testing::Values(SpecialFolderCase{0, "desk"}, SpecialFolderCase{1, "docs"}),
    [](const ::testing::TestParamInfo<SpecialFolderCase>& param) {
        return std::string(param.param.button == 0 ? "Desktop" : "MyDocuments");
    });

TEST_F(Form1NavigationTest, DesktopPressedWhileTheDesktopIsShownNeitherRefreshesNorUnticksCheck5)
{
    ScopedUserFolders folders(tree.root());
    folders.writeUserDirs("$HOME/other/", "");
    openFolder(other);
    ui().Check2->setChecked(true); // copy mode, and with it Check5
    refreshes = 0;

    ui().Command2[0]->click();

    EXPECT_EQ(ui().Dir1->path(), other);
    EXPECT_EQ(refreshes, 0);
    EXPECT_TRUE(ui().Check5->isChecked());
    EXPECT_TRUE(ui().Check2->isChecked());
    EXPECT_TRUE(allSelected());
}

// A desktop or documents folder that is missing or no folder at all leaves
// the window where it is, and a message says which and why.
TEST_F(Form1NavigationTest, SpecialFolderThatCannotBeOpenedLeavesTheFolderAsItIsAndSaysWhy)
{
    ScopedUserFolders folders(tree.root());
    folders.writeUserDirs("$HOME/no-such-desktop", "$HOME/shown/a.txt");
    setEveryFilter();
    const WindowState before = state();
    refreshes = 0;
    MessageBoxWatcher boxes;

    ui().Command2[0]->click();
    ui().Command2[1]->click();

    EXPECT_EQ(state(), before);
    EXPECT_EQ(refreshes, 0);
    ASSERT_EQ(boxes.seen().size(), 2u);
    const std::string paths[] = {tree.path("no-such-desktop"), tree.path("shown/a.txt")};
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(boxes.seen()[i].title, QStringLiteral("ネリカ"));
        EXPECT_EQ(boxes.seen()[i].text, QStringLiteral("フォルダを開けませんでした。"));
        EXPECT_TRUE(boxes.seen()[i].informativeText.startsWith(fromNative(paths[i]) + QStringLiteral(": ")))
            << boxes.seen()[i].informativeText.toStdString();
    }
}

#endif

TEST_F(Form1NavigationTest, ReLoadWithTheWholeTreeScopeListsTheFolderAgainAllSelected)
{
    ui().Check2->setChecked(true); // copy mode ticks Check5 too
    ASSERT_TRUE(ui().Check5->isChecked());
    tree.addFile("shown/new.txt");
    std::filesystem::remove(tree.path("shown/b.txt"));

    ui().Command2[2]->click();

    EXPECT_EQ(state().names, (std::vector<std::string>{"a.txt", "c.exe", "new.txt"}));
    EXPECT_TRUE(allSelected());
    EXPECT_TRUE(ui().Check5->isChecked());
    EXPECT_TRUE(ui().Check2->isChecked());
    EXPECT_TRUE(form->includeSubfolders());
    EXPECT_EQ(ui().Dir1->path(), shown);
}

TEST_F(Form1NavigationTest, ReLoadKeepsTheFiltersAsTheyAreSet)
{
    ui().Combo1->setEditText(QStringLiteral("txt"));
    tree.addFile("shown/d.txt");
    tree.addFile("shown/e.bmp");

    ui().Command2[2]->click();

    EXPECT_EQ(state().names, (std::vector<std::string>{"a.txt", "b.txt", "d.txt"}));
    EXPECT_EQ(form->extensionFilter(), "txt");
}

TEST_F(Form1NavigationTest, ChangeOfFolderEndsTheWholeTreeScopeAndCopyMode)
{
    ui().Check2->setChecked(true);

    openFolder(other);

    EXPECT_FALSE(ui().Check5->isChecked());
    EXPECT_FALSE(ui().Check2->isChecked());
    EXPECT_FALSE(form->includeSubfolders());
    EXPECT_EQ(state().names, (std::vector<std::string>{"a.txt", "x.dat"}));
}

// --- drives that cannot be read --------------------------------------------

struct DriveCase {
    const char* name;
    bool onlyAsOrdinaryUser;
    void (*prepare)(const TempTree& tree, const std::string& drive);
};

void PrintTo(const DriveCase& c, std::ostream* out) { *out << c.name; }

class Form1UnreadableDriveTest : public Form1NavigationTest, public ::testing::WithParamInterface<DriveCase> {};

// Picking it sends the drive list back to the folder list's drive, without a
// message; the folder and its list stay.
TEST_P(Form1UnreadableDriveTest, DriveListGoesBackToTheFolderListsDrive)
{
    if (GetParam().onlyAsOrdinaryUser && !test::runningAsOrdinaryUser())
        GTEST_SKIP() << "root opens every folder";
#ifdef _WIN32
    if (GetParam().onlyAsOrdinaryUser)
        GTEST_SKIP() << "folder rights are not POSIX permissions here";
#endif
    const std::string good = tree.addFolder("good");
    tree.addFile("good/inside/g.txt");
    const std::string bad = tree.path("bad");
    GetParam().prepare(tree, bad);
    ui().Drive1->setDriveList({good, bad});
    openFolder(tree.path("good/inside"));
    ASSERT_TRUE(ui().Drive1->showDriveOf(ui().Dir1->path()));
    const WindowState before = state();
    MessageBoxWatcher boxes;

    ui().Drive1->setCurrentIndex(1); // as the user picks it

    EXPECT_EQ(ui().Drive1->drive(), good);
    EXPECT_EQ(state(), before);
    EXPECT_TRUE(boxes.seen().empty());
}

void leaveMissing(const TempTree&, const std::string&) {}

void lockAway(const TempTree& tree, const std::string& drive)
{
    tree.addFolder("bad/hidden-inside");
    std::filesystem::permissions(drive, std::filesystem::perms::none);
}

INSTANTIATE_TEST_SUITE_P(Drives, Form1UnreadableDriveTest,
    ::testing::Values(DriveCase{"Missing", false, leaveMissing}, DriveCase{"LockedAsOrdinaryUser", true, lockAway}),
    test::CaseName());

TEST_F(Form1NavigationTest, ReadableDriveOpensAtItsRoot)
{
    const std::string first = tree.addFolder("first");
    const std::string second = tree.addFolder("second");
    tree.addFile("second/s.txt");
    ui().Drive1->setDriveList({first, second});
    openFolder(first);
    ASSERT_TRUE(ui().Drive1->showDriveOf(first));

    ui().Drive1->setCurrentIndex(1);

    EXPECT_EQ(ui().Dir1->path(), second);
    EXPECT_EQ(state().names, (std::vector<std::string>{"s.txt"}));
}

// --- the version label -----------------------------------------------------

TEST_F(Form1NavigationTest, VersionLabelShowsOneAboutBoxWithoutWaiting)
{
    form->show();
    QTest::mouseClick(ui().Label3, Qt::LeftButton);
    QApplication::processEvents();

    const auto boxes = form->findChildren<Dialog1*>();
    ASSERT_EQ(boxes.size(), 1);
    Dialog1* about = boxes.front();
    EXPECT_TRUE(about->isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    about->close();
    QTest::mouseClick(ui().Label3, Qt::LeftButton);
    QTest::mouseClick(ui().Label3, Qt::LeftButton);
    QApplication::processEvents();

    EXPECT_EQ(form->findChildren<Dialog1*>().size(), 1);
    EXPECT_EQ(form->findChildren<Dialog1*>().front(), about);
    EXPECT_TRUE(about->isVisible());
}

} // namespace
} // namespace nerika
