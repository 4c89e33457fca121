// The program's windows on a real X server with a window manager: the title
// bars show exactly the windows' captions, and during a change run the
// windows stay painted while the user's clicks have no effect.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QTableView>
#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QPalette>
#include <QPixmap>
#include <QScreen>
#include <QElapsedTimer>
#include <QEvent>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sys/xattr.h>
#include <optional>
#include <string>
#include <vector>

#include "dialogs/Dialog.h"
#include "dialogs/Dialog1.h"
#include "dialogs/DirSelectForm.h"
#include "dialogs/RunReport.h"
#include "main_window/FileListModel.h"
#include "main_window/Form1.h"
#include "platform/AttributeBits.h"
#include "platform/FileSystemService.h"
#include "toolkit/CommandLineItems.h"
#include "toolkit/DirListBox.h"
#include "toolkit/ProgramApplication.h"
#include "support/CaseName.h"
#include "support/ModalAnswerer.h"
#include "support/NamedChild.h"
#include "support/ManyFiles.h"
#include "support/ScopedUserFolders.h"
#include "support/TempTree.h"
#include "support/XvfbSession.h"

namespace nerika {
namespace {

using test::ModalAnswerer;
using test::XvfbSession;

std::string windowId(const QWidget* window)
{
    return std::to_string(static_cast<unsigned long long>(window->window()->winId()));
}

// The title that the window manager shows: the window's _NET_WM_NAME.
QString titleBarText(const QWidget* window)
{
    const std::string line = XvfbSession::output("LC_ALL=C.UTF-8 xprop -id " + windowId(window) + " _NET_WM_NAME");
    const auto first = line.find('"');
    const auto last = line.rfind('"');
    if (first == std::string::npos || last == first)
        return QStringLiteral("<no _NET_WM_NAME: %1>").arg(QString::fromStdString(line));
    return QString::fromUtf8(line.substr(first + 1, last - first - 1));
}

bool isMappedOnServer(const QWidget* window)
{
    return XvfbSession::output("xwininfo -id " + windowId(window)).find("IsViewable") != std::string::npos;
}

// How many pixels of the screen's `area` are magenta, as the X server has them.
int magentaPixels(const QRect& area)
{
    const QImage shot = QGuiApplication::primaryScreen()
                            ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                            .toImage()
                            .convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x)
            count += shot.pixel(x, y) == qRgb(255, 0, 255) ? 1 : 0;
    }
    return count;
}

void showAndWait(QWidget& window)
{
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 30000));
}

// The main window on a folder of one file, and its about box, both on the screen.
Dialog1* showWindowAndAboutBox(Form1& form, const test::TempTree& tree)
{
    tree.addFile("a.txt");
    EXPECT_TRUE(form.controls().Dir1->setPath(tree.root()));
    form.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&form, 30000));
    form.Label3_Click();
    auto* about = form.findChild<Dialog1*>();
    EXPECT_TRUE(about && QTest::qWaitForWindowExposed(about, 30000));
    return about;
}

TEST(WindowsUnderXvfb, EachTitleBarShowsExactlyItsWindowsCaption)
{
    test::TempTree tree;
    Form1 form;
    Dialog1* about = showWindowAndAboutBox(form, tree);
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(titleBarText(&form), QStringLiteral("ネリカ"));
    EXPECT_EQ(titleBarText(about), QStringLiteral("バージョン情報"));
    about->close();

    QString chooserTitle;
    QString confirmationTitle;
    ModalAnswerer answerer;
    answerer
        .then([&chooserTitle](QWidget* window) {
            ASSERT_TRUE(QTest::qWaitForWindowExposed(window, 30000));
            chooserTitle = titleBarText(window);
            test::clickButton(window, QStringLiteral("Command1_1"));
        })
        .then([&confirmationTitle](QWidget* window) {
            ASSERT_TRUE(QTest::qWaitForWindowExposed(window, 30000));
            confirmationTitle = titleBarText(window);
            test::clickButton(window, QStringLiteral("CancelButton"));
        });
    form.Command3_Click();
    form.controls().List1->selectAll();
    form.Command1_Click();

    EXPECT_EQ(chooserTitle, QStringLiteral("ファイルコピー先選択"));
    EXPECT_EQ(confirmationTitle, QStringLiteral("属性変換ファイルの一覧と確認"));
    EXPECT_EQ(answerer.unexpectedWindows(), 0);
}

// Records when each widget of one window was painted.
class PaintRecorder : public QObject {
public:
    explicit PaintRecorder(QWidget* window) : m_window(window)
    {
        m_clock.start();
        QApplication::instance()->installEventFilter(this);
    }
    ~PaintRecorder() override { QApplication::instance()->removeEventFilter(this); }

    struct Paint {
        qint64 at;
        QObject* widget;
    };
    qint64 now() const { return m_clock.elapsed(); }
    const std::vector<Paint>& paints() const { return m_paints; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()
            && static_cast<QWidget*>(watched)->window() == m_window)
            m_paints.push_back({m_clock.elapsed(), watched});
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* m_window;
    QElapsedTimer m_clock;
    std::vector<Paint> m_paints;
};

// A change of many files: the confirmation is off the screen when the first
// file changes; a window that covered part of the main window and goes away
// during the run leaves that part painted again before the run ends; the
// progress bar is painted as it goes; and a click on "Desktop" during the run
// does nothing, neither then nor afterwards.
TEST(WindowsUnderXvfb, WindowsStayPaintedAndClicksHaveNoEffectDuringARun)
{
    constexpr int FileCount = 20000;
    test::TempTree tree;
    tree.addFolder("desk");
    for (int i = 0; i < FileCount; ++i)
        tree.addFile("many/f" + std::to_string(i) + ".txt");
    test::ScopedUserFolders folders(tree.root());
    folders.writeUserDirs("$HOME/desk", "");

    Form1 form;
    const Form1Controls& ui = form.controls();
    ASSERT_TRUE(ui.Dir1->setPath(tree.path("many")));
    ASSERT_NO_FATAL_FAILURE(showAndWait(form));
    ui.Check5->click();
    ui.Check1[1]->click(); // set hidden

    // A magenta window over the attribute change frame, gone when the first
    // file changes.
    QWidget cover;
    cover.setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    const QRect covered(ui.Frame4->mapToGlobal(QPoint(0, 0)), ui.Frame4->size());
    cover.setGeometry(covered);
    cover.setAutoFillBackground(true);
    QPalette magenta = cover.palette();
    magenta.setColor(QPalette::Window, Qt::magenta);
    cover.setPalette(magenta);
    ASSERT_NO_FATAL_FAILURE(showAndWait(cover));
    ASSERT_GT(magentaPixels(covered), covered.width() * covered.height() / 2);

    PaintRecorder recorder(&form);
    qint64 firstFileAt = -1;
    bool clicked = false;
    bool confirmationOnScreenAtFirstFile = true;
    QObject::connect(ui.ProgressBar1, &QProgressBar::valueChanged, &form, [&](int value) {
        if (value != 1 || firstFileAt >= 0)
            return;
        firstFileAt = recorder.now();
        confirmationOnScreenAtFirstFile = isMappedOnServer(form.findChild<Dialog*>());
        cover.hide();
        // Synchronous: the X server has made the click when this returns.
        const QPoint at = ui.Command2[0]->mapToGlobal(ui.Command2[0]->rect().center());
        XvfbSession::output("xdotool mousemove --sync " + std::to_string(at.x()) + " " + std::to_string(at.y())
                            + " click 1");
        clicked = true;
    });
    ModalAnswerer answerer;
    answerer.then([](QWidget* window) { test::clickButton(window, QStringLiteral("OKButton")); });

    form.Command1_Click();
    const qint64 runEndedAt = recorder.now();
    // What the screen shows where the cover was, before anything more is handled.
    const int leftOfTheCover = magentaPixels(covered);
    QTest::qWait(300); // whatever was left queued would be handled now

    ASSERT_TRUE(clicked);
    EXPECT_FALSE(confirmationOnScreenAtFirstFile);
    EXPECT_EQ(leftOfTheCover, 0) << "the covered frame was not painted again during the run";
    int barPaints = 0;
    for (const PaintRecorder::Paint& paint : recorder.paints()) {
        if (paint.at < firstFileAt || paint.at > runEndedAt)
            continue;
        if (paint.widget == ui.ProgressBar1)
            ++barPaints;
    }
    EXPECT_GE(barPaints, 3) << "the progress bar was not painted during the run";
    EXPECT_EQ(ui.Dir1->path(), tree.path("many")) << "the click on Desktop was acted on";
    EXPECT_TRUE(ui.Check5->isChecked());
    EXPECT_TRUE(FileSystemService().getfile(tree.path("many/f0.txt")).Attributes() & AttributeBits::Hidden);
    EXPECT_EQ(answerer.unexpectedWindows(), 0);
    EXPECT_TRUE(answerer.messages().empty());
}

// Copy mode over 200,000 files, cancelled: while the copy is removed the bar
// shows the removal and is painted, the window answers the window manager's
// pings (it handles its events throughout), and a click on "MyDocuments" made meanwhile has no effect, neither
// then nor afterwards.
TEST(WindowsUnderXvfb, TheRemovalOfACancelledCopyShowsOnTheBarAndDropsInput)
{
    constexpr int FileCount = 200000;
    test::TempTree tree;
    tree.addFolder("docs");
    tree.addFolder("dest");
    tree.addFolder("big");
    for (int i = 0; i < 4; ++i)
        test::addEmptyFiles(tree.addFolder("big/part" + std::to_string(i)), "f", FileCount / 4, ".txt");
    test::ScopedUserFolders folders(tree.root());
    folders.writeUserDirs("", "$HOME/docs");

    Form1 form;
    const Form1Controls& ui = form.controls();
    ASSERT_TRUE(ui.Dir1->setPath(tree.path("big")));
    ASSERT_NO_FATAL_FAILURE(showAndWait(form));
    ui.Check2->click(); // copy mode, and with it the whole tree
    {
        ModalAnswerer chooser;
        chooser.then([&tree](QWidget* window) {
            ASSERT_TRUE(window->findChild<DirListBox*>()->setPath(tree.path("dest")));
            test::clickButton(window, QStringLiteral("Command1_0"));
        });
        form.Command3_Click();
    }
    ASSERT_EQ(ui.Text1->text(), QString::fromStdString(tree.path("dest")));

    PaintRecorder recorder(&form);
    qint64 removalFrom = -1;
    bool clicked = false;
    int removalMaximum = -1;
    // From the answer to the confirmation on, how long the program went at
    // most without handling its events (a window manager's ping among them):
    // a timer due every 10 ms notes each time it comes late.
    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    QTimer ticks;
    ticks.setInterval(10);
    QObject::connect(&ticks, &QTimer::timeout, &form, [&] {
        longestGap = std::max(longestGap, sinceTick.restart());
    });
    ModalAnswerer answerer;
    answerer.then([&](QWidget* window) {
        sinceTick.start();
        ticks.start();
        test::clickButton(window, QStringLiteral("CancelButton"));
    });
    QObject::connect(ui.ProgressBar1, &QProgressBar::valueChanged, &form, [&](int value) {
        // The removal is what moves the bar after the question was answered.
        if (answerer.messages().empty() || clicked || value < 1000)
            return;
        removalFrom = recorder.now();
        removalMaximum = ui.ProgressBar1->maximum();
        const QPoint at = ui.Command2[1]->mapToGlobal(ui.Command2[1]->rect().center());
        // The test itself holds the program's thread while xdotool clicks (a
        // second or more on a loaded machine): that wait is the test's, not
        // a stall of the program, and the gap starts again after it.
        longestGap = std::max(longestGap, sinceTick.elapsed());
        XvfbSession::output("xdotool mousemove --sync " + std::to_string(at.x()) + " " + std::to_string(at.y())
                            + " click 1");
        sinceTick.restart();
        clicked = true;
    });

    form.Command1_Click();
    const qint64 runEndedAt = recorder.now();
    ticks.stop();
    ASSERT_TRUE(sinceTick.isValid()) << (answerer.messages().empty() ? std::string("no confirmation")
                                                                     : answerer.messages().front().informativeText.toStdString());
    QTest::qWait(300); // whatever was left queued would be handled now

    EXPECT_EQ(answerer.messageTexts(), QStringList{QStringLiteral("処理を中止しました")});
    ASSERT_TRUE(clicked) << "the bar did not show the removal";
    EXPECT_EQ(removalMaximum, FileCount);
    EXPECT_FALSE(std::filesystem::exists(tree.path("dest/big")));
    int barPaints = 0;
    for (const PaintRecorder::Paint& paint : recorder.paints())
        barPaints += paint.widget == ui.ProgressBar1 && paint.at >= removalFrom && paint.at <= runEndedAt ? 1 : 0;
    EXPECT_GE(barPaints, 2) << "the bar was not painted during the removal";
    EXPECT_FALSE(ui.ProgressBar1->isVisible());
    EXPECT_LT(longestGap, 1000) << "the program handled no events for that long";
    EXPECT_EQ(ui.Dir1->path(), tree.path("big")) << "the click on MyDocuments was acted on";
    EXPECT_TRUE(ui.Check2->isChecked());
    EXPECT_TRUE(ui.Check5->isChecked());
    EXPECT_EQ(answerer.unexpectedWindows(), 0);
}

// No window is offered maximise (none can be resized), and the
// confirmation, minimised all the same (openbox offers minimise whatever the
// hints say), comes back at once with the main window, which minimising it
// took along: on a desktop without a task bar nothing else would bring them back.
TEST(WindowsUnderXvfb, NoWindowIsOfferedMaximiseAndAMinimisedConfirmationComesBack)
{
    test::TempTree tree;
    Form1 form;
    Dialog1* about = showWindowAndAboutBox(form, tree);
    ASSERT_NE(about, nullptr);
    auto offered = [](const QWidget* window) {
        return XvfbSession::output("xprop -id " + windowId(window) + " _NET_WM_ALLOWED_ACTIONS");
    };
    for (const QWidget* window : {static_cast<const QWidget*>(&form), static_cast<const QWidget*>(about)})
        EXPECT_EQ(offered(window).find("MAXIMIZE"), std::string::npos) << offered(window);
    about->close();

    std::string confirmationOffers;
    bool confirmationBack = false;
    bool formBack = false;
    ModalAnswerer answerer;
    answerer.then([&](QWidget* window) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window, 30000));
        confirmationOffers = offered(window);
        XvfbSession::output("xdotool windowminimize " + windowId(window));
        QTest::qWait(800);
        confirmationBack = isMappedOnServer(window) && !window->isMinimized();
        formBack = isMappedOnServer(&form) && !form.isMinimized();
        test::clickButton(window, QStringLiteral("CancelButton"));
    });
    form.controls().List1->selectAll();
    form.Command1_Click();

    EXPECT_EQ(confirmationOffers.find("MAXIMIZE"), std::string::npos) << confirmationOffers;
    EXPECT_TRUE(confirmationBack);
    EXPECT_TRUE(formBack);
    EXPECT_EQ(answerer.unexpectedWindows(), 0);
}

// 1,000 of 5,000 files whose attribute records cannot be read: the run's
// report opens larger than a message box, and the window manager can make it
// larger still; its texts and the toolkit's are Japanese; the lines on the
// screen are one a file, each one text line high, the path with its reason
// beside it; and what it copies is what it shows.
TEST(WindowsUnderXvfb, TheReportOfAThousandFailuresIsReadableOneLineAFile)
{
    constexpr int FileCount = 5000;
    constexpr int FailureCount = 1000;
    test::TempTree tree;
    std::vector<std::string> broken;
    for (int i = 0; i < FileCount; ++i) {
        const std::string file = tree.addFile("many/f" + std::to_string(10000 + i) + ".txt");
        if (i % (FileCount / FailureCount) == 0) {
            ASSERT_EQ(::setxattr(file.c_str(), "user.DOSATTRIB", "hidden", 6, 0), 0);
            broken.push_back(file);
        }
    }
    Form1 form;
    const Form1Controls& ui = form.controls();
    ASSERT_TRUE(ui.Dir1->setPath(tree.path("many")));
    ASSERT_NO_FATAL_FAILURE(showAndWait(form));
    ui.Check5->click();
    ui.Check1[1]->click(); // set hidden

    struct Seen {
        QSize opened;
        QSize resized;
        QSize asked;
        QString headline;
        QString counts;
        QStringList buttons;
        int rows = 0;
        int rowHeight = 0;
        int textHeight = 0;
        QStringList onScreen;
        QString copied;
        QString text;
    } seen;
    ModalAnswerer answerer;
    answerer.then([](QWidget* window) { test::clickButton(window, QStringLiteral("OKButton")); })
        .then([&seen](QWidget* window) {
            auto* report = qobject_cast<RunReport*>(window);
            ASSERT_NE(report, nullptr) << window->objectName().toStdString();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(report, 30000));
            seen.opened = report->size();
            seen.asked = seen.opened + QSize(200, 150);
            XvfbSession::output("xdotool windowsize --sync " + windowId(report) + " "
                                + std::to_string(seen.asked.width()) + " " + std::to_string(seen.asked.height()));
            QTest::qWait(200);
            seen.resized = report->size();
            seen.headline = report->headline();
            seen.counts = report->counts();
            for (QPushButton* button : report->findChildren<QPushButton*>())
                seen.buttons.append(button->text());
            auto* table = report->findChild<QTableView*>(QStringLiteral("Lines"));
            seen.rows = table->model()->rowCount();
            seen.rowHeight = table->rowHeight(0);
            seen.textHeight = table->fontMetrics().height();
            // The rows that the screen shows, read from where they are drawn.
            for (int y = 1; y < table->viewport()->height(); y += table->rowHeight(0)) {
                const QModelIndex path = table->indexAt(QPoint(1, y));
                const QModelIndex reason = table->indexAt(QPoint(table->columnViewportPosition(1) + 1, y));
                if (path.isValid() && reason.isValid() && path.row() == reason.row())
                    seen.onScreen.append(path.data().toString() + QLatin1Char('\t') + reason.data().toString());
            }
            seen.text = report->reportText();
            test::clickButton(report, QStringLiteral("CopyButton"));
            seen.copied = QGuiApplication::clipboard()->text();
            report->grab().save(QStringLiteral(NERIKA_BUILD_DIR "/screenshots/run-report-1000.png"));
            test::clickButton(report, QStringLiteral("OKButton"));
        });
    QDir().mkpath(QStringLiteral(NERIKA_BUILD_DIR "/screenshots"));

    form.Command1_Click();

    EXPECT_EQ(answerer.stepsLeft(), 0);
    EXPECT_EQ(answerer.unexpectedWindows(), 0);
    EXPECT_TRUE(answerer.messages().empty());
    EXPECT_GE(seen.opened.width(), 600);
    EXPECT_GE(seen.opened.height(), 350);
    EXPECT_EQ(seen.resized, seen.asked) << "the window manager could not resize the report";
    EXPECT_EQ(seen.headline, QStringLiteral("変更できなかったファイルがあります。"));
    EXPECT_EQ(seen.counts, QStringLiteral("変更したファイル：4000 件　変更不要のファイル：0 件　変更できなかったファイル：1000 件"));
    EXPECT_EQ(seen.buttons, (QStringList{QStringLiteral("コピー(&C)"), QStringLiteral("保存(&S)..."), QStringLiteral("OK")}));
    EXPECT_NE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"))
        << "Qt's own texts are not in Japanese";
    EXPECT_EQ(seen.rows, FailureCount);
    EXPECT_LT(seen.rowHeight, 2 * seen.textHeight) << "a line is wrapped";
    ASSERT_GE(seen.onScreen.size(), 10);
    for (int i = 0; i < seen.onScreen.size(); ++i) {
        const QStringList fields = seen.onScreen[i].split(QLatin1Char('\t'));
        ASSERT_EQ(fields.size(), 2);
        EXPECT_EQ(fields[0], QString::fromStdString(broken[static_cast<std::size_t>(i)]));
        EXPECT_FALSE(fields[1].isEmpty());
    }
    EXPECT_EQ(seen.copied, seen.text);
    EXPECT_EQ(seen.text.count(QLatin1Char('\n')), FailureCount + 2);
    EXPECT_TRUE(seen.text.contains(QString::fromStdString(broken.back()) + QLatin1Char('\t')));
}

// Pictures of the real windows as the window manager frames them, from the
// X server's screen, under <build>/screenshots (docs/form1.png and
// docs/dialog-50000.png are these): the main window on a small folder, and
// the confirmation of 50,000 files with its count whole.
TEST(WindowsUnderXvfb, PicturesOfTheFramedWindowsComeFromTheScreen)
{
    const QString folder = QStringLiteral(NERIKA_BUILD_DIR "/screenshots");
    QDir().mkpath(folder);
    test::TempTree tree;
    for (const char* name : {"readme.txt", "report.doc", "photo.jpg", "setup.exe", "memo.txt"})
        tree.addFile(std::string("docs/") + name);
    tree.addFolder("docs/2024");
    tree.addFolder("docs/old");

    auto grabFramed = [&folder](QWidget& window, const QString& file) {
        // The window manager frames the window in its own time (a loaded
        // machine takes more than a moment); then the frame is drawn.
        QTest::qWaitFor([&window] { return window.frameGeometry().height() > window.height(); }, 10000);
        QTest::qWait(300);
        QScreen* screen = window.screen();
        const QRect frame = window.frameGeometry();
        const QPixmap shot = screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
        EXPECT_EQ(shot.size(), frame.size());
        EXPECT_GT(frame.height(), window.height()) << "no title bar around " << file.toStdString();
        EXPECT_TRUE(shot.save(folder + QLatin1Char('/') + file));
    };

    Form1 form;
    ASSERT_TRUE(form.controls().Dir1->setPath(tree.path("docs")));
    ASSERT_NO_FATAL_FAILURE(showAndWait(form));
    grabFramed(form, QStringLiteral("form1-framed.png"));

    Dialog dialog(&form);
    std::vector<std::string> paths;
    paths.reserve(50000);
    for (int i = 0; i < 50000; ++i)
        paths.push_back(tree.path("docs") + "/写真/2024/IMG_" + std::to_string(10000 + i) + ".jpg");
    dialog.setEntries(PathArray(paths.begin(), paths.end()));
    dialog.setCountCaption(QStringLiteral(" 50000"));
    ASSERT_NO_FATAL_FAILURE(showAndWait(dialog));
    grabFramed(dialog, QStringLiteral("dialog-50000.png"));
    dialog.hide();
}

struct StartCase {
    const char* name;
    // The command line after the program's name; relative to the tree.
    std::vector<std::string> arguments;
    // The folder the window shows, relative to the tree, and the list.
    std::string folder;
    std::vector<std::string> listed;
    bool allSelected;
};

class WindowsUnderXvfbStart : public ::testing::TestWithParam<StartCase> {};

// `nerika FOLDER` opens the window on the folder, with its files as the
// filters let them through; `nerika FILE FILE` lists exactly those two files,
// in that order and selected, as a drop of them on the list does.
TEST_P(WindowsUnderXvfbStart, TheListHoldsWhatTheCommandLineNames)
{
    const StartCase& c = GetParam();
    test::TempTree tree;
    for (const char* name : {"docs/a.txt", "docs/b.log", "docs/sub/c.txt", "other/x.txt", "other/y.bin"})
        tree.addFile(name);
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(tree.root())));
    std::vector<std::string> argv{"nerika"};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    std::vector<char*> pointers;
    for (std::string& argument : argv)
        pointers.push_back(argument.data());
    const std::vector<std::string> items = commandLineItems(static_cast<int>(pointers.size()), pointers.data());
    QDir::setCurrent(before);

    Form1 form;
    form.openItems(items);
    ASSERT_NO_FATAL_FAILURE(showAndWait(form));
    EXPECT_EQ(form.controls().Dir1->path(), tree.path(c.folder));
    std::vector<std::string> listed;
    for (int row = 0; row < form.fileListCount(); ++row) {
        listed.emplace_back(form.controls().List1Model->entry(row).name);
        EXPECT_EQ(form.isFileListEntrySelected(row), c.allSelected) << listed.back();
    }
    EXPECT_EQ(listed, c.listed);
    EXPECT_TRUE(isMappedOnServer(&form));
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, WindowsUnderXvfbStart,
    ::testing::Values(StartCase{"Folder", {"docs/"}, "docs", {"a.txt", "b.log"}, false},
                      StartCase{"TwoFiles", {"other/y.bin", "./docs/a.txt"}, "other", {"y.bin", "a.txt"}, true}),
    test::CaseName());

} // namespace
} // namespace nerika
