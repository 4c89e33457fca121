// Ctrl+Z in the main window on a real X server with a window manager: the
// last run is offered back through the confirmation, and the runs the window
// keeps are the ones that nerika-cli undo --last takes back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QTest>

#include <cstdlib>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "dialogs/Dialog.h"
#include "dialogs/RunReport.h"
#include "main_window/Form1.h"
#include "platform/AttributeBits.h"
#include "platform/FileSystemService.h"
#include "toolkit/DirListBox.h"
#include "support/CaseName.h"
#include "support/ModalAnswerer.h"
#include "support/NamedChild.h"
#include "support/ProgramRun.h"
#include "support/TempTree.h"
#include "support/XvfbSession.h"

namespace nerika {
namespace {

using test::ModalAnswerer;
using test::XvfbSession;

bool hidden(const std::string& path)
{
    return (FileSystemService().getfile(path).Attributes() & AttributeBits::Hidden) != 0;
}

// A folder of three files, the window open on it with the whole tree in scope
// and "hidden" to be set, and a state folder of the test's own.
class Form1UndoTest : public testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"a.txt", "b.txt", "sub/c.txt"})
            files.push_back(tree.addFile(std::string("folder/") + name, name));
        if (const char* before = std::getenv("XDG_STATE_HOME"))
            m_stateBefore = before;
        ::setenv("XDG_STATE_HOME", tree.path("state").c_str(), 1);
        ASSERT_TRUE(form.controls().Dir1->setPath(tree.path("folder")));
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form, 30000));
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form, 30000));
        form.controls().Check5->click();
        form.controls().Check1[1]->click(); // set hidden
    }
    void TearDown() override
    {
        if (m_stateBefore)
            ::setenv("XDG_STATE_HOME", m_stateBefore->c_str(), 1);
        else
            ::unsetenv("XDG_STATE_HOME");
    }

    // The change button, its confirmation answered with OK.
    void runTheChange()
    {
        ModalAnswerer answerer;
        answerer.then([](QWidget* window) { test::clickButton(window, QStringLiteral("OKButton")); });
        form.Command1_Click();
        ASSERT_EQ(answerer.stepsLeft(), 0);
        for (const std::string& file : files)
            ASSERT_TRUE(hidden(file)) << file;
    }

    // Ctrl+Z typed on the X server into the main window.
    // Ctrl+Z on the main window, through the toolkit's shortcut map (the
    // X server leaves the hidden confirmation the active window after a run).
    void pressCtrlZ()
    {
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form, 30000));
        QTest::keyClick(&form, Qt::Key_Z, Qt::ControlModifier);
        // Whatever it opened was answered while it ran.
        QTest::qWait(100);
    }

    test::TempTree tree;
    std::vector<std::string> files;
    Form1 form;

private:
    std::optional<std::string> m_stateBefore;
};

TEST_F(Form1UndoTest, ARunOfTheWindowIsTakenBackByTheCommandLine)
{
    ASSERT_NO_FATAL_FAILURE(runTheChange());
    struct stat status {};
    ASSERT_EQ(::stat(tree.path("state/nerika").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0700u);

    const test::CliResult undo = test::runProgram(NERIKA_CLI_PATH, {"undo", "--last"});
    EXPECT_EQ(undo.exitCode, 0) << undo.err;
    for (const std::string& file : files)
        EXPECT_FALSE(hidden(file)) << file;
    // Taken back once: Ctrl+Z then finds nothing and shows nothing.
    ModalAnswerer answerer;
    ASSERT_NO_FATAL_FAILURE(pressCtrlZ());
    EXPECT_EQ(answerer.unexpectedWindows(), 0);
    EXPECT_TRUE(answerer.messages().empty());
}

struct CtrlZCase {
    const char* name;
    bool answerOk;
    // A file that someone else changes between the run and Ctrl+Z.
    bool oneChangedSince;
};

class Form1CtrlZ : public Form1UndoTest, public testing::WithParamInterface<CtrlZCase> {};

TEST_P(Form1CtrlZ, OffersTheLastRunBackThroughTheConfirmation)
{
    const CtrlZCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(runTheChange());
    if (c.oneChangedSince)
        FileSystemService().getfile(files[0]).setAttributes(AttributeBits::System);

    QStringList listed;
    QString countCaption;
    QString title;
    int progressMaximum = -1;
    QStringList reported;
    ModalAnswerer answerer;
    answerer.then([&](QWidget* window) {
        auto* dialog = qobject_cast<Dialog*>(window);
        ASSERT_NE(dialog, nullptr) << window->objectName().toStdString();
        listed = dialog->entries();
        countCaption = dialog->findChild<QLabel*>(QStringLiteral("Label2"))->text();
        title = dialog->windowTitle();
        test::clickButton(dialog, c.answerOk ? QStringLiteral("OKButton") : QStringLiteral("CancelButton"));
    });
    if (c.answerOk && c.oneChangedSince) {
        answerer.then([&](QWidget* window) {
            auto* report = qobject_cast<RunReport*>(window);
            ASSERT_NE(report, nullptr) << window->objectName().toStdString();
            reported = report->lines().text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            test::clickButton(report, QStringLiteral("OKButton"));
        });
    }
    QObject::connect(form.controls().ProgressBar1, &QProgressBar::valueChanged, &form,
                     [&](int) { progressMaximum = form.controls().ProgressBar1->maximum(); });
    ASSERT_NO_FATAL_FAILURE(pressCtrlZ());

    EXPECT_EQ(answerer.stepsLeft(), 0);
    EXPECT_EQ(answerer.unexpectedWindows(), 0);
    EXPECT_EQ(title, QStringLiteral("属性変換ファイルの一覧と確認"));
    const std::size_t goingBack = c.oneChangedSince ? 2 : 3;
    EXPECT_EQ(listed.size(), static_cast<int>(goingBack));
    EXPECT_TRUE(countCaption.contains(QString::number(goingBack))) << countCaption.toStdString();
    if (c.oneChangedSince)
        EXPECT_FALSE(listed.contains(QString::fromStdString(files[0])));
    for (std::size_t i = 0; i < files.size(); ++i) {
        const bool changedSince = c.oneChangedSince && i == 0;
        if (changedSince)
            EXPECT_EQ(FileSystemService().getfile(files[i]).Attributes() & AttributeBits::All, AttributeBits::System);
        else
            EXPECT_EQ(hidden(files[i]), !c.answerOk) << files[i];
    }
    if (c.answerOk) {
        EXPECT_EQ(progressMaximum, 3);
        EXPECT_FALSE(form.controls().ProgressBar1->isVisible());
    }
    if (c.answerOk && c.oneChangedSince) {
        ASSERT_EQ(reported.size(), 1);
        EXPECT_TRUE(reported[0].startsWith(QString::fromStdString(files[0]))) << reported[0].toStdString();
        EXPECT_TRUE(reported[0].contains(QStringLiteral("実行のあとで変更された"))) << reported[0].toStdString();
    }
    // After ｷｬﾝｾﾙ the run is still there to take back; after OK it is not.
    const test::CliResult listedRuns = test::runProgram(NERIKA_CLI_PATH, {"undo", "--list"});
    EXPECT_EQ(listedRuns.out.find("(undone)") != std::string::npos, c.answerOk) << listedRuns.out;
}

INSTANTIATE_TEST_SUITE_P(Answers, Form1CtrlZ,
                         testing::Values(CtrlZCase{"Ok", true, false}, CtrlZCase{"Cancel", false, false},
                                         CtrlZCase{"OkWithAFileChangedSince", true, true}),
                         test::CaseName());

// Without a run kept, Ctrl+Z shows nothing and changes nothing.
TEST_F(Form1UndoTest, WithoutARunCtrlZDoesNothing)
{
    ModalAnswerer answerer;
    ASSERT_NO_FATAL_FAILURE(pressCtrlZ());
    EXPECT_EQ(answerer.unexpectedWindows(), 0);
    EXPECT_TRUE(answerer.messages().empty());
    for (const std::string& file : files)
        EXPECT_FALSE(hidden(file)) << file;
}

} // namespace
} // namespace nerika
