// The change button of the main window, driven through the real modal
// confirmation, message boxes and destination chooser.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>

#include <cstdio>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <filesystem>
#include <set>
#include <ostream>
#include <string>
#include <vector>

#include "support/TreeSnapshot.h"
#include "dialogs/Dialog.h"
#include "dialogs/RunReport.h"
#include "main_window/FileListModel.h"
#include "main_window/Form1.h"
#include "main_window/Form1Fixture.h"
#include "platform/AttributeBits.h"
#include "toolkit/DirListBox.h"
#include "platform/NativePath.h"
#include "toolkit/NativeString.h"
#include "support/CaseName.h"
#include "support/ModalAnswerer.h"
#include "support/NamedChild.h"
#include "support/NtfsVolume.h"
#include "support/ManyFiles.h"
#include "support/TempTree.h"

namespace fs = std::filesystem;

namespace nerika::test {
namespace {

// Presses the change button on real files and checks what the user is shown and what is on disk
// afterwards. Modal windows hold up the press, so a test first queues its answers in a
// ModalAnswerer, then presses; each queued step copies what its window shows into a Shown or
// Reported and closes it. After the press the tests check that no step is left over, compare the
// shown paths and messages, and read the attributes back from the files. Copy mode adds a
// destination chosen beforehand and a check that the originals stay untouched. Most tests end by
// checking that the window is idle again.
const QString NoTarget = QStringLiteral("ファイルが選択されていません！");
const QString Cancelled = QStringLiteral("処理を中止しました");
const QString MissingDestination = QStringLiteral("ファイルコピーウィンドウの保存先が未設定です！");
// Follows the cancel message when the copy went into a folder that was there before the run, as
// the ExistingCloseBox case expects.
const QString CopyKept = QStringLiteral("コピーしたファイルを削除しませんでした。手動で削除してください。");

// What the confirmation showed when the test answered it.
struct Shown {
    QString countCaption;
    QStringList entries;
    // Both flags start as true, the value that the scope test rejects, so a confirmation that was
    // never answered cannot pass for one with the right display.
    bool hourglass = true;
    bool progressVisible = true;
};

enum class Answer { Ok, Cancel, CloseBox };

// What the report at the end of a run showed: each line as "path<TAB>reason".
struct Reported {
    QString title;
    QString headline;
    QString counts;
    QStringList lines;
};

// The step keeps a reference to `reported` and runs later, during the press, so the variable must
// outlive the run. The fields are copied out before OK is clicked, while the report is still open.
ModalAnswerer::Step readReport(Reported& reported)
{
    return [&reported](QWidget* window) {
        auto* report = qobject_cast<RunReport*>(window);
        // Fails with the name of the window that came instead, for example when a message box
        // appears where the report was expected. The step then ends without clicking anything.
        ASSERT_NE(report, nullptr) << "not the report: " << window->objectName().toStdString();
        reported.title = report->windowTitle();
        reported.headline = report->headline();
        reported.counts = report->counts();
        // Empty parts are dropped, so a line break at the end of the text does not count as a
        // further line.
        reported.lines = report->lines().text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        clickButton(report, QStringLiteral("OKButton"));
    };
}

// Takes the answer by value but keeps a reference to `shown`, which must live until the press has
// returned. It records the window's state first and answers last, because the answer lets the run
// go on.
ModalAnswerer::Step answerConfirmation(Answer answer, Shown& shown)
{
    return [answer, &shown](QWidget* window) {
        auto* dialog = qobject_cast<Dialog*>(window);
        ASSERT_NE(dialog, nullptr) << "not the confirmation: " << window->objectName().toStdString();
        shown.countCaption = dialog->findChild<QLabel*>(QStringLiteral("Label2"))->text();
        shown.entries = dialog->entries();
        // An override cursor still set at this point would mean that the user has to answer under
        // an hourglass.
        shown.hourglass = QApplication::overrideCursor() != nullptr;
        auto* form = qobject_cast<Form1*>(dialog->parentWidget());
        shown.progressVisible = form && form->controls().ProgressBar1->isVisible();
        switch (answer) {
        case Answer::Ok:
            clickButton(dialog, QStringLiteral("OKButton"));
            break;
        case Answer::Cancel:
            clickButton(dialog, QStringLiteral("CancelButton"));
            break;
        case Answer::CloseBox:
            // Closing the window without either button must count as a refusal; the cases expect
            // the same cancel message for it as for the cancel button.
            dialog->close();
            break;
        }
    };
}

class Form1ChangeRunTest : public Form1Fixture {
protected:
    void openFolder(const std::string& relative) { ASSERT_TRUE(ui().Dir1->setPath(tree.path(relative))); }

    // Adds the named rows to the current selection without clearing it. An empty set selects
    // nothing, which the whole-tree and NothingSelected cases use.
    void selectNames(const std::set<std::string>& names)
    {
        for (int row = 0; row < form->fileListCount(); ++row) {
            if (names.count(std::string(ui().List1Model->entry(row).name)))
                ui().List1->selectionModel()->select(ui().List1Model->index(row), QItemSelectionModel::Select);
        }
    }

    // Presses "属性変更！" with the set switch of "隠しファイル" ticked.
    void pressChangeToHide()
    {
        // A click toggles the switch, so it is made only when the switch is off. Without this test
        // a second press in the same window, as in the test of runs after runs, would untick it.
        if (!ui().Check1[1]->isChecked())
            ui().Check1[1]->click();
        QTest::mouseClick(ui().Command1, Qt::LeftButton);
        // Lets events that the run left in the queue take effect before the caller checks
        // anything.
        QApplication::processEvents();
    }

    // The full paths of the list's rows, in order.
    std::vector<std::string> listedPaths() const
    {
        std::vector<std::string> paths;
        // Builds a separate string from each path, so a list taken before the run can be compared
        // with one taken after it.
        for (int row = 0; row < form->fileListCount(); ++row)
            paths.emplace_back(ui().List1Model->entry(row).fullPath);
        return paths;
    }

    // Reads the attributes back from disk instead of trusting what the window says. The paths are
    // relative to the given folder, so src/sub/d.txt comes back as sub/d.txt when asked for "src".
    // Folders are passed over, and the set makes the order of the walk irrelevant.
    std::set<std::string> hiddenFiles(const std::string& relative = {}) const
    {
        std::set<std::string> hidden;
        const std::string folder = tree.path(relative);
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            if (entry.is_regular_file() && (attributesOf(entry.path().string()) & AttributeBits::Hidden))
                hidden.insert(fs::relative(entry.path(), folder).generic_string());
        }
        return hidden;
    }

    // A finished or refused run must have taken back its hourglass and hidden its progress bar.
    void expectIdle() const
    {
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_FALSE(ui().ProgressBar1->isVisible());
    }

    // Turns paths relative to the test tree into full paths in the form the confirmation shows,
    // keeping their order, as the entries are compared as a list.
    QStringList natives(const std::vector<std::string>& relatives) const
    {
        QStringList result;
        for (const std::string& relative : relatives)
            result.append(fromNative(tree.path(relative)));
        return result;
    }
};

struct ScopeCase {
    const char* name;
    bool wholeTree;
    std::set<std::string> selectedNames;
    Answer answer;
    // Relative to the root of the test tree and in the order shown. Empty means that no
    // confirmation may appear at all.
    std::vector<std::string> listed;
    // Relative to src, unlike `listed`: the file src/a.txt stands here as a.txt.
    std::set<std::string> hidden;
    QStringList messages;

    friend void PrintTo(const ScopeCase& c, std::ostream* out) { *out << c.name; }
};

class Form1ChangeRunScopeTest : public Form1ChangeRunTest, public ::testing::WithParamInterface<ScopeCase> {};

TEST_P(Form1ChangeRunScopeTest, ChangesWhatTheConfirmationListedOnOk)
{
    const ScopeCase& c = GetParam();
    for (const char* file : {"src/a.txt", "src/b.txt", "src/c.log", "src/sub/d.txt"})
        tree.addFile(file, file);
    openFolder("src");
    if (c.wholeTree)
        ui().Check5->click();
    selectNames(c.selectedNames);
    const std::vector<std::string> rows = listedPaths();
    // Three rows even in the whole-tree cases: the file in sub is a target of the run but has no
    // row in the list.
    ASSERT_EQ(rows.size(), 3u);
    Shown shown;
    ModalAnswerer answerer;
    // Without a queued step a confirmation would be counted as an unexpected window, so the case
    // with nothing selected also proves that the run stopped before asking.
    if (!c.listed.empty())
        answerer.then(answerConfirmation(c.answer, shown));

    pressChangeToHide();

    EXPECT_EQ(answerer.stepsLeft(), 0);
    EXPECT_EQ(answerer.unexpectedWindows(), 0);
    EXPECT_EQ(answerer.messageTexts(), c.messages);
    for (const ModalAnswerer::Message& message : answerer.messages()) {
        EXPECT_EQ(message.title, QStringLiteral("ネリカ"));
        EXPECT_EQ(message.buttons, QMessageBox::Ok);
    }
    if (!c.listed.empty()) {
        EXPECT_EQ(shown.entries, natives(c.listed));
        EXPECT_EQ(shown.countCaption, QStringLiteral(" %1").arg(c.listed.size()));
        EXPECT_FALSE(shown.hourglass);
        EXPECT_FALSE(shown.progressVisible);
    }
    EXPECT_EQ(hiddenFiles("src"), c.hidden);
    // The run does not touch the list: the same files, whatever table the
    // run read its targets from.
    EXPECT_EQ(listedPaths(), rows);
    // The bar starts at 0 and is not moved for the last file. With four targets its maximum is 4
    // and it stays at 3.
    if (c.answer == Answer::Ok && !c.listed.empty()) {
        EXPECT_EQ(ui().ProgressBar1->maximum(), static_cast<int>(c.listed.size()));
        EXPECT_EQ(ui().ProgressBar1->value(), static_cast<int>(c.listed.size()) - 1);
    }
    expectIdle();
}

const std::vector<std::string> Picked = {"src/a.txt", "src/c.log"};
const std::vector<std::string> Every = {"src/a.txt", "src/b.txt", "src/c.log"};
const std::vector<std::string> WholeTree = {"src/a.txt", "src/b.txt", "src/c.log", "src/sub/d.txt"};

// The same files run through both scopes and the three answers. WholeTreeOk selects nothing and
// still reaches four files, while NothingSelected, with the whole-tree box off, ends at its
// message. Cancel and CloseBox both list their targets and then hide none.
INSTANTIATE_TEST_SUITE_P(
    Scopes, Form1ChangeRunScopeTest,
    ::testing::Values(
        ScopeCase{"SelectedOk", false, {"a.txt", "c.log"}, Answer::Ok, Picked, {"a.txt", "c.log"}, {}},
        ScopeCase{"SelectedCancel", false, {"a.txt", "c.log"}, Answer::Cancel, Picked, {}, {Cancelled}},
        ScopeCase{"EverySelectedOk", false, {"a.txt", "b.txt", "c.log"}, Answer::Ok, Every, {"a.txt", "b.txt", "c.log"}, {}},
        ScopeCase{"SelectedCloseBox", false, {"a.txt", "c.log"}, Answer::CloseBox, Picked, {}, {Cancelled}},
        ScopeCase{"WholeTreeOk", true, {}, Answer::Ok, WholeTree, {"a.txt", "b.txt", "c.log", "sub/d.txt"}, {}},
        ScopeCase{"WholeTreeCloseBox", true, {}, Answer::CloseBox, WholeTree, {}, {Cancelled}},
        ScopeCase{"NothingSelected", false, {}, Answer::Ok, {}, {}, {NoTarget}}),
    test::CaseName());

// Runs one after another, with and without a refresh between, whole-tree
// and over the selected entries: each confirmation lists its own targets and
// the list keeps its folder's files, whatever tables the runs before shared.
TEST_F(Form1ChangeRunTest, RunsAfterRunsListTheirOwnTargets)
{
    for (const char* file : {"src/a.txt", "src/b.txt", "src/sub/d.txt"})
        tree.addFile(file, file);
    openFolder("src");
    const std::vector<std::string> rows = listedPaths();
    ASSERT_EQ(rows.size(), 2u);
    enum class Before { Nothing, ReLoad, TickWholeTree, UntickWholeTreeAndSelectAll };
    struct Step {
        Before before;
        std::vector<std::string> listed;
    };
    // The file in sub tells the two scopes apart: it belongs to the whole-tree runs and must be
    // absent from the folder runs.
    const std::vector<std::string> tree3 = {"src/a.txt", "src/b.txt", "src/sub/d.txt"};
    const std::vector<std::string> folder2 = {"src/a.txt", "src/b.txt"};
    // Ticking and unticking are both a plain click on the same box, so these steps must alternate.
    // The box goes on at run 0, off at run 3, on at run 5 and off at run 6.
    const std::vector<Step> steps = {{Before::TickWholeTree, tree3},
                                     {Before::Nothing, tree3},
                                     {Before::ReLoad, tree3},
                                     {Before::UntickWholeTreeAndSelectAll, folder2},
                                     {Before::Nothing, folder2},
                                     {Before::TickWholeTree, tree3},
                                     {Before::UntickWholeTreeAndSelectAll, folder2}};
    for (std::size_t n = 0; n < steps.size(); ++n) {
        switch (steps[n].before) {
        case Before::Nothing:
            break;
        case Before::ReLoad:
            ui().Command2[2]->click();
            break;
        case Before::TickWholeTree:
            ui().Check5->click();
            break;
        case Before::UntickWholeTreeAndSelectAll:
            // The click only toggles the box. Once the whole tree is off, the targets are the
            // selected entries, so they have to be selected as well. The next step with Nothing
            // relies on that selection still standing after the run.
            ui().Check5->click();
            form->selectAllFileListEntries();
            break;
        }
        Shown shown;
        // A new answerer for each run, so a step left over from one run cannot answer the next.
        ModalAnswerer answerer;
        answerer.then(answerConfirmation(Answer::Ok, shown));
        // From the second run on, files are already hidden. They must be listed all the same, and
        // no report may hold the run up.
        pressChangeToHide();
        EXPECT_EQ(answerer.stepsLeft(), 0) << "run " << n;
        EXPECT_EQ(shown.entries, natives(steps[n].listed)) << "run " << n;
        EXPECT_EQ(listedPaths(), rows) << "run " << n;
    }
    EXPECT_EQ(hiddenFiles("src"), (std::set<std::string>{"a.txt", "b.txt", "sub/d.txt"}));
    expectIdle();
}

// Dropped files are changed where they lie, from the list's own table: a
// file of another folder, and not the shown folder's namesake.
TEST_F(Form1ChangeRunTest, DroppedFilesAreChangedWhereTheyLie)
{
    // Shares its name with the dropped other/a.txt. A run that joined the dropped name to the
    // shown folder would hide this file instead.
    tree.addFile("shown/a.txt", "shown");
    tree.addFile("shown/b.txt", "bravo");
    tree.addFile("other/a.txt", "other");
    QMimeData dropped;
    dropped.setUrls({QUrl::fromLocalFile(fromNative(tree.path("shown/b.txt"))),
                     QUrl::fromLocalFile(fromNative(tree.path("other/a.txt")))});
    // Hands the data straight to the drop handler. Nothing is selected by the test afterwards, so
    // the confirmation listing both files shows that dropped files are targets as they arrive.
    form->List1_DragDrop(&dropped);
    const std::vector<std::string> rows = listedPaths();
    ASSERT_EQ(rows, (std::vector<std::string>{tree.path("shown/b.txt"), tree.path("other/a.txt")}));
    Shown shown;
    ModalAnswerer answerer;
    answerer.then(answerConfirmation(Answer::Ok, shown));

    pressChangeToHide();

    EXPECT_EQ(answerer.stepsLeft(), 0);
    EXPECT_EQ(shown.entries, natives({"shown/b.txt", "other/a.txt"}));
    // Looks through the whole tree, so that shown/a.txt would appear here if it had been changed.
    EXPECT_EQ(hiddenFiles(), (std::set<std::string>{"other/a.txt", "shown/b.txt"}));
    EXPECT_EQ(listedPaths(), rows);
    expectIdle();
}

// A file whose attribute record cannot be read is not changed; the run says
// so at its end in its report, with the counts (one file already as asked)
// and the file's path with its reason beside it, while the other files are
// changed.
TEST_F(Form1ChangeRunTest, FilesThatCouldNotBeChangedAreNamedAtTheEndOfTheRun)
{
    for (const char* file : {"src/a.txt", "src/b.txt", "src/c.txt", "src/d.txt"})
        tree.addFile(file, file);
    const std::string broken = tree.path("src/b.txt");
    // The word "hidden" is no number that can be read as attributes, so this file is the one that
    // fails.
    ASSERT_EQ(::setxattr(broken.c_str(), "user.DOSATTRIB", "hidden", 6, 0), 0);
    const std::string already = tree.path("src/d.txt");
    // 0x22 is 0x20 + 0x02, archive and hidden. Setting hidden again changes nothing, so this file
    // is counted as needing no change.
    ASSERT_EQ(::setxattr(already.c_str(), "user.DOSATTRIB", "0x22", 4, 0), 0);
    openFolder("src");
    selectNames({"a.txt", "b.txt", "c.txt", "d.txt"});
    Shown shown;
    Reported reported;
    ModalAnswerer answerer;
    // The steps are used in this order: the confirmation comes before the files are changed, the
    // report after.
    answerer.then(answerConfirmation(Answer::Ok, shown)).then(readReport(reported));

    pressChangeToHide();

    EXPECT_TRUE(attributesOf(tree.path("src/a.txt")) & AttributeBits::Hidden);
    EXPECT_TRUE(attributesOf(tree.path("src/c.txt")) & AttributeBits::Hidden);
    // Zeroed and longer than the six bytes expected, so the value read back ends in a null and can
    // be compared as a string.
    char record[16] = {};
    EXPECT_EQ(::getxattr(broken.c_str(), "user.DOSATTRIB", record, sizeof record), 6);
    EXPECT_STREQ(record, "hidden");
    EXPECT_TRUE(answerer.messages().empty()) << answerer.messageTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(answerer.stepsLeft(), 0);
    EXPECT_EQ(reported.title, QStringLiteral("ネリカ"));
    EXPECT_EQ(reported.headline, QStringLiteral("変更できなかったファイルがあります。"));
    // The four files add up as 2 changed (a and c), 1 already as asked (d) and 1 that failed (b).
    EXPECT_EQ(reported.counts,
              QStringLiteral("変更したファイル：2 件　変更不要のファイル：1 件　変更できなかったファイル：1 件"));
    ASSERT_EQ(reported.lines.size(), 1) << reported.lines.join(QLatin1Char('|')).toStdString();
    const QStringList fields = reported.lines.front().split(QLatin1Char('\t'));
    // Must hold before the two fields are indexed below.
    ASSERT_EQ(fields.size(), 2) << reported.lines.front().toStdString();
    EXPECT_EQ(fields[0], fromNative(broken));
    EXPECT_FALSE(fields[1].isEmpty());
    EXPECT_FALSE(fields[1].contains(fromNative(broken))) << "the path stands beside the reason, not in it";
    EXPECT_EQ(answerer.unexpectedWindows(), 0);
    expectIdle();
}

// A run of many files, changed on the worker threads: the bar moves on the
// window's own thread, file after file, and a click that comes in half-way
// is not acted on, during the run or after it.
TEST_F(Form1ChangeRunTest, ManyFilesChangeOnWorkersWhileTheWindowTakesNoInput)
{
    constexpr int Count = 2000;
    tree.addFolder("many");
    for (int i = 0; i < Count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "many/f%04d.txt", i);
        tree.addFile(name, "x");
    }
    openFolder("many");
    ui().Check5->click();
    // The check after the run only means something if the box was ticked before: a click that got
    // through would untick it.
    ASSERT_TRUE(ui().Check5->isChecked());
    std::vector<int> values;
    bool offTheWindowsThread = false;
    QCheckBox* wholeTree = ui().Check5;
    QObject::connect(ui().ProgressBar1, &QProgressBar::valueChanged, form.get(), [&](int value) {
        values.push_back(value);
        offTheWindowsThread = offTheWindowsThread || QThread::currentThread() != form->thread();
        // Value 1000 of 2000, when the run is well under way and has as much work still ahead.
        if (value == Count / 2) {
            // A click on the whole-tree box, as the user would make it.
            const QPoint centre = wholeTree->rect().center();
            // Posting puts the event in the queue and returns at once, so the click arrives the
            // way user input does and is not handled inside this signal. The queue takes ownership
            // of the event.
            QCoreApplication::postEvent(wholeTree, new QMouseEvent(QEvent::MouseButtonPress, centre,
                                                                    wholeTree->mapToGlobal(centre), Qt::LeftButton,
                                                                    Qt::LeftButton, Qt::NoModifier));
            // The press needs its release to make a click. The held buttons are now none, as the
            // left one has just gone up.
            QCoreApplication::postEvent(wholeTree, new QMouseEvent(QEvent::MouseButtonRelease, centre,
                                                                    wholeTree->mapToGlobal(centre), Qt::LeftButton,
                                                                    Qt::NoButton, Qt::NoModifier));
        }
    });
    Shown shown;
    ModalAnswerer answerer;
    answerer.then(answerConfirmation(Answer::Ok, shown));

    pressChangeToHide();
    // One more turn of the event loop, so that a click merely put off until after the run would
    // take effect here and be caught.
    QApplication::processEvents();

    EXPECT_EQ(answerer.stepsLeft(), 0);
    EXPECT_EQ(answerer.messageTexts(), QStringList{});
    EXPECT_EQ(hiddenFiles("many").size(), static_cast<std::size_t>(Count));
    EXPECT_FALSE(offTheWindowsThread);
    // The bar counted the files done, one by one (after its reset to 0).
    if (!values.empty() && values.front() == 0)
        values.erase(values.begin());
    // The values run from 1 to 1999, one for each file but the last, so the bar never reports
    // 2000.
    ASSERT_EQ(values.size(), static_cast<std::size_t>(Count - 1));
    for (int n = 1; n < Count; ++n)
        ASSERT_EQ(values[static_cast<std::size_t>(n - 1)], n);
    EXPECT_TRUE(ui().Check5->isChecked()) << "the click made during the run was acted on";
    expectIdle();
}

// Chooses `folder` in the destination chooser, as the user does with "･･･".
void chooseDestination(Form1& form, const std::string& folder)
{
    // The chooser is modal, so the step that answers it is queued before the button is pressed.
    ModalAnswerer answerer;
    answerer.then([folder](QWidget* window) {
        ASSERT_TRUE(window->findChild<DirListBox*>()->setPath(folder));
        clickButton(window, QStringLiteral("Command1_0"));
    });
    QTest::mouseClick(form.controls().Command3, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(answerer.stepsLeft(), 0);
}

struct CopyCase {
    const char* name;
    // Refers to dest/src, the folder the copy goes into, and not to dest, which is there in each
    // case.
    bool destinationExisted;
    Answer answer;
    QStringList messages;
    bool copyStays;

    friend void PrintTo(const CopyCase& c, std::ostream* out) { *out << c.name; }
};

class Form1CopyModeTest : public Form1ChangeRunTest, public ::testing::WithParamInterface<CopyCase> {};

// The copy is made before the confirmation, which is why a refusal has something to take back. A
// dest/src made by the run is removed again; one that held the user's file is kept, copies
// included, and a second message says so.
TEST_P(Form1CopyModeTest, ChangesOnlyTheCopyAndTakesBackOnlyItsOwn)
{
    const CopyCase& c = GetParam();
    tree.addFile("src/a.txt", "alpha");
    tree.addFile("src/sub/b.txt", "bravo");
    tree.addFolder("dest");
    if (c.destinationExisted)
        tree.addFile("dest/src/mine.txt", "the user's own");
    openFolder("src");
    ui().Check2->click();
    // Copy mode must have switched the whole-tree scope on by itself, as nothing here clicks that
    // box. The file in sub is a target for this reason.
    ASSERT_TRUE(ui().Check5->isChecked());
    chooseDestination(*form, tree.path("dest"));
    ASSERT_EQ(ui().Text1->text(), fromNative(tree.path("dest")));
    const TreeSnapshot originals = snapshotTree(tree.path("src"));
    const std::vector<std::string> rows = listedPaths();
    Shown shown;
    ModalAnswerer answerer;
    answerer.then(answerConfirmation(c.answer, shown));

    pressChangeToHide();

    EXPECT_EQ(answerer.stepsLeft(), 0);
    EXPECT_EQ(answerer.messageTexts(), c.messages);
    EXPECT_EQ(shown.entries, natives({"dest/src/a.txt", "dest/src/sub/b.txt"}));
    // Hidden attributes belong on the copies. The snapshot was taken before the press, so a change
    // to the originals shows here.
    EXPECT_EQ(snapshotTree(tree.path("src")), originals);
    // The list still names the originals, not the copies the run moved its targets onto.
    EXPECT_EQ(listedPaths(), rows);
    EXPECT_EQ(fs::exists(tree.path("dest/src/a.txt")), c.copyStays);
    if (c.answer == Answer::Ok) {
        // Compares the full set, so in the ExistingOk case it also shows that mine.txt, which was
        // not copied by the run, was not hidden.
        EXPECT_EQ(hiddenFiles("dest/src"), (std::set<std::string>{"a.txt", "sub/b.txt"}));
    }
    if (c.destinationExisted) {
        EXPECT_TRUE(fs::exists(tree.path("dest/src/mine.txt")));
    }
    expectIdle();
}

// NewCancel ends with one message and no copy. ExistingCloseBox ends with two messages, the
// cancelled run and then the kept copy, and dest/src/a.txt stays. Both Ok cases end without a
// message.
INSTANTIATE_TEST_SUITE_P(
    Destinations, Form1CopyModeTest,
    ::testing::Values(CopyCase{"NewOk", false, Answer::Ok, {}, true},
                      CopyCase{"NewCancel", false, Answer::Cancel, {Cancelled}, false},
                      CopyCase{"ExistingOk", true, Answer::Ok, {}, true},
                      CopyCase{"ExistingCloseBox", true, Answer::CloseBox, {Cancelled, CopyKept}, true}),
    test::CaseName());

// Text1 shows the destination as text; the run must still copy into the folder
// the chooser gave, also when its name is not valid UTF-8.
TEST_F(Form1ChangeRunTest, CopyModeReachesADestinationWhoseNameIsNotUtf8)
{
    tree.addFile("src/a.txt", "alpha");
    // The byte 0xff cannot occur in UTF-8, so the name does not survive being turned into text and
    // back. The path returned here is therefore used for the chooser.
    const std::string destination = tree.addFolder("dest\xff");
    openFolder("src");
    ui().Check2->click();
    chooseDestination(*form, destination);
    Shown shown;
    ModalAnswerer answerer;
    answerer.then(answerConfirmation(Answer::Ok, shown));

    pressChangeToHide();

    EXPECT_EQ(answerer.messageTexts(), QStringList{});
    // The byte that is not UTF-8 shows escaped, as the command line shows it.
    EXPECT_EQ(shown.entries, QStringList{fromNative(tree.path("dest")) + QStringLiteral("\\377/src/a.txt")});
    EXPECT_EQ(hiddenFiles("dest\xff/src"), (std::set<std::string>{"a.txt"}));
    expectIdle();
}

// What the copy leaves out (a FIFO) or copies without its system attribute
// (an empty file that ntfs-3g would show as a FIFO with it) is named after the
// run, which changes the rest.
TEST_F(Form1ChangeRunTest, CopyModeNamesWhatItLeftOutOrCopiedWithoutTheSystemAttribute)
{
    const std::string unavailable = test::NtfsVolume::unavailableReason();
    if (!unavailable.empty())
        GTEST_SKIP() << unavailable;
    test::NtfsVolume volume;
    ASSERT_TRUE(volume.mounted());
    tree.addFile("src/a.txt", "alpha");
    const std::string empty = tree.addFile("src/__init__.py", "");
    // 0x4 is the system bit alone. The file must stay empty as well, since the special treatment
    // concerns empty files.
    ASSERT_EQ(::setxattr(empty.c_str(), "user.DOSATTRIB", "0x4", 3, 0), 0);
    const std::string fifo = tree.path("src/sub/pipe");
    tree.addFolder("src/sub");
    // The folder has to exist by now, as mkfifo does not create it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    openFolder("src");
    ui().Check2->click();
    chooseDestination(*form, volume.mountPoint());
    Shown shown;
    Reported reported;
    ModalAnswerer answerer;
    answerer.then(answerConfirmation(Answer::Ok, shown)).then(readReport(reported));

    pressChangeToHide();

    EXPECT_TRUE(answerer.messages().empty()) << answerer.messageTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(reported.headline,
              QStringLiteral("コピーしなかったファイル、またはシステム属性を付けずにコピーしたファイルがあります。"));
    EXPECT_EQ(reported.counts,
              QStringLiteral("コピーしなかったファイル：1 件　システム属性を付けずにコピーしたファイル：1 件"));
    // The FIFO comes first, then the file copied without its attribute, each with its own reason.
    // Both lines name the original's path, not the copy's.
    EXPECT_EQ(reported.lines,
              (QStringList{fromNative(fifo) + QStringLiteral("\tコピーしませんでした（FIFO、デバイス、ソケットはコピーできません）"),
                           fromNative(empty)
                               + QStringLiteral("\tシステム属性を付けずにコピーしました（付けると ntfs-3g がこの空のファイルを "
                                                "FIFOとして見せるため）")}));
    struct stat st;
    ASSERT_EQ(::lstat(volume.path("src/__init__.py").c_str(), &st), 0);
    // The copy must be an ordinary file on the volume, which it would not appear to be with the
    // system attribute on it.
    EXPECT_TRUE(S_ISREG(st.st_mode));
    // Exactly the hidden bit that the run set: the original's system bit is missing here. Both
    // files end up the same although one was named in the report.
    EXPECT_EQ(volume.ntfsWord(volume.path("src/__init__.py")), AttributeBits::Hidden);
    EXPECT_EQ(volume.ntfsWord(volume.path("src/a.txt")), AttributeBits::Hidden);
    expectIdle();
}

TEST_F(Form1ChangeRunTest, CopyModeWithoutADestinationSaysSoAndMakesNothing)
{
    tree.addFile("src/a.txt", "alpha");
    openFolder("src");
    ui().Check2->click();
    // Taken once the setup is complete, so equality after the press means that the run created and
    // changed nothing.
    const TreeSnapshot before = snapshotTree(tree.root());
    // Has no steps queued: a confirmation would count as an unexpected window.
    ModalAnswerer answerer;

    pressChangeToHide();

    EXPECT_EQ(answerer.messageTexts(), QStringList{MissingDestination});
    EXPECT_EQ(answerer.unexpectedWindows(), 0);
    EXPECT_EQ(snapshotTree(tree.root()), before);
    expectIdle();
}

TEST_F(Form1ChangeRunTest, ConfirmationListsMoreThanThirtyTwoThousandSevenHundredTargets)
{
    // Just above the 32,700 of the test's name. The numbers are padded to five digits, so the
    // names sort in the order they were made and the last is f32799.txt.
    constexpr int Count = 32800;
    tree.addFolder("many");
    for (int i = 0; i < Count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "many/f%05d.txt", i);
        tree.addFile(name, "x");
    }
    openFolder("many");
    ui().Check5->click();
    Shown shown;
    ModalAnswerer answerer;
    answerer.then(answerConfirmation(Answer::Ok, shown));

    pressChangeToHide();

    EXPECT_EQ(answerer.stepsLeft(), 0);
    EXPECT_TRUE(answerer.messages().empty());
    EXPECT_EQ(shown.countCaption, QStringLiteral(" 32800"));
    // Ends the test on a wrong count, before back() is called on a list that might be empty.
    ASSERT_EQ(shown.entries.size(), Count);
    EXPECT_EQ(shown.entries.back(), fromNative(tree.path("many/f32799.txt")));
    EXPECT_EQ(hiddenFiles("many").size(), static_cast<std::size_t>(Count));
    EXPECT_EQ(ui().ProgressBar1->maximum(), Count);
    // The last file does not move the bar, so it stops at 32799 with a maximum of 32800.
    EXPECT_EQ(ui().ProgressBar1->value(), Count - 1);
    expectIdle();
}

// No table limits the run: every one of 200,000 files in one folder is listed
// and changed.
TEST_F(Form1ChangeRunTest, TwoHundredThousandFilesInOneFolderAreAllChanged)
{
    constexpr int Count = 200000;
    // The helper returns the names it made; the last of them is expected at the end of the
    // confirmation's list.
    const std::vector<std::string> names = addEmptyFiles(tree.addFolder("many"), "f", Count, ".txt");
    openFolder("many");
    ui().Check5->click();
    Shown shown;
    ModalAnswerer answerer;
    answerer.then(answerConfirmation(Answer::Ok, shown));

    pressChangeToHide();

    EXPECT_EQ(answerer.stepsLeft(), 0);
    EXPECT_TRUE(answerer.messages().empty());
    EXPECT_EQ(shown.countCaption, QStringLiteral(" 200000"));
    ASSERT_EQ(shown.entries.size(), Count);
    EXPECT_EQ(shown.entries.back(), fromNative(tree.path("many/" + names.back())));
    // Counts on disk, so a run that listed all the files but changed only part of them would fail
    // here.
    EXPECT_EQ(hiddenFiles("many").size(), static_cast<std::size_t>(Count));
    EXPECT_EQ(ui().ProgressBar1->maximum(), Count);
    expectIdle();
}

} // namespace
} // namespace nerika::test
