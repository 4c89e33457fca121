// A change run of the main window that fails shows the program's message as
// the message box's text, exactly as before, and why (the path, what failed
// and the system's error) as its informative text, with one OK button.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>

#include "support/TreeSnapshot.h"
#include "main_window/Form1.h"
#include "main_window/Form1Fixture.h"
#include "platform/AttributeBits.h"
#include "toolkit/DirListBox.h"
#include "toolkit/NativeString.h"
#include "support/ModalAnswerer.h"
#include "support/NamedChild.h"
#include "support/SmallTmpfs.h"
#include "support/TempTree.h"

namespace fs = std::filesystem;

namespace nerika::test {
namespace {

const QString CollectionFailed = QStringLiteral("ファイルの選択に失敗しました");
const QString Failure = QStringLiteral("属性変更に失敗しました！保存先等が書き込み禁止の可能性があります。");

// The cases below set the window up from outside, so what they use is public.
class Form1ReasonFixture : public Form1Fixture {
public:
    using Form1Fixture::tree;
    using Form1Fixture::ui;

    // Chooses `folder` in the destination chooser, as the user does with "･･･".
    void chooseDestination(const std::string& folder)
    {
        ModalAnswerer answerer;
        answerer.then([folder](QWidget* window) {
            ASSERT_TRUE(window->findChild<DirListBox*>()->setPath(folder));
            clickButton(window, QStringLiteral("Command1_0"));
        });
        QTest::mouseClick(ui().Command3, Qt::LeftButton);
        QApplication::processEvents();
        ASSERT_EQ(answerer.stepsLeft(), 0);
    }

    // Presses "属性変更！" with the set switch of "隠しファイル" ticked and
    // returns the one message box it showed (no confirmation may come).
    ModalAnswerer::Message pressChangeToHide()
    {
        if (!ui().Check1[1]->isChecked())
            ui().Check1[1]->click();
        ModalAnswerer answerer;
        QTest::mouseClick(ui().Command1, Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_EQ(answerer.unexpectedWindows(), 0) << "the run went on to the confirmation";
        EXPECT_EQ(answerer.messages().size(), 1u);
        return answerer.messages().empty() ? ModalAnswerer::Message{} : answerer.messages().front();
    }

    void expectOneOkBox(const ModalAnswerer::Message& message)
    {
        EXPECT_EQ(message.title, QStringLiteral("ネリカ"));
        EXPECT_EQ(message.buttons, QMessageBox::Ok);
    }

    std::unique_ptr<SmallTmpfs> disk;
};

struct ReasonCase {
    const char* name;
    // Sets the window up for the run; returns false (with `skip` said) when
    // the case cannot run here.
    bool (*arrange)(Form1ReasonFixture& f, std::string& skip);
    const QString* message;
    // The path that the informative text names first, and its system error.
    std::string (*reasonPath)(const Form1ReasonFixture& f);
    const char* systemError;

    friend void PrintTo(const ReasonCase& c, std::ostream* out) { *out << c.name; }
};

class Form1ChangeRunReasonTest : public Form1ReasonFixture, public ::testing::WithParamInterface<ReasonCase> {
public:
    static bool copyInto(Form1ReasonFixture& f, const std::string& destination)
    {
        f.ui().Check2->click();
        f.chooseDestination(destination);
        return true;
    }
    static bool mountDisk(Form1ReasonFixture& f, std::string& skip)
    {
        f.disk = std::make_unique<SmallTmpfs>(64 * 1024);
        if (!f.disk->mounted())
            skip = f.disk->whyNot();
        return f.disk->mounted();
    }
};

const ReasonCase Cases[] = {
    {"StartFolderThatIsGone",
     [](Form1ReasonFixture& f, std::string&) {
         f.tree.addFile("src/a.txt", "alpha");
         EXPECT_TRUE(f.ui().Dir1->setPath(f.tree.path("src")));
         f.ui().Check5->click();
         fs::remove_all(f.tree.path("src"));
         return true;
     },
     &CollectionFailed, [](const Form1ReasonFixture& f) { return f.tree.path("src"); }, "No such file or directory"},
    {"CopyDestinationInsideTheSource",
     [](Form1ReasonFixture& f, std::string&) {
         f.tree.addFile("src/a.txt", "alpha");
         f.tree.addFolder("src/sub");
         EXPECT_TRUE(f.ui().Dir1->setPath(f.tree.path("src")));
         return Form1ChangeRunReasonTest::copyInto(f, f.tree.path("src/sub"));
     },
     &Failure, [](const Form1ReasonFixture& f) { return f.tree.path("src/sub/src"); },
     "コピー先がコピーするフォルダーの中にあります"},
    {"DiskFullDuringTheCopy",
     [](Form1ReasonFixture& f, std::string& skip) {
         f.tree.addFile("src/one.bin", std::string(40 * 1024, '1'));
         f.tree.addFile("src/two.bin", std::string(40 * 1024, '2'));
         if (!Form1ChangeRunReasonTest::mountDisk(f, skip))
             return false;
         EXPECT_TRUE(f.ui().Dir1->setPath(f.tree.path("src")));
         return Form1ChangeRunReasonTest::copyInto(f, f.disk->root());
     },
     // The file whose copy ran out of room.
     &Failure, [](const Form1ReasonFixture& f) { return f.tree.path("src/"); }, "No space left on device"},
    {"CopyDestinationThatCannotBeWritten",
     [](Form1ReasonFixture& f, std::string& skip) {
         f.tree.addFile("src/a.txt", "alpha");
         if (!Form1ChangeRunReasonTest::mountDisk(f, skip))
             return false;
         if (!f.disk->makeReadOnly()) {
             skip = "no read-only tmpfs here";
             return false;
         }
         EXPECT_TRUE(f.ui().Dir1->setPath(f.tree.path("src")));
         return Form1ChangeRunReasonTest::copyInto(f, f.disk->root());
     },
     &Failure, [](const Form1ReasonFixture& f) { return f.disk->path("src"); }, "Read-only file system"},
};

TEST_P(Form1ChangeRunReasonTest, ShowsTheMessageWithItsReasonAsInformativeText)
{
    const ReasonCase& c = GetParam();
    std::string skip;
    if (!c.arrange(*this, skip))
        GTEST_SKIP() << skip;
    const TreeSnapshot before = snapshotTree(tree.root());

    const ModalAnswerer::Message message = pressChangeToHide();

    EXPECT_EQ(message.text, *c.message);
    expectOneOkBox(message);
    const std::string reason = toNative(message.informativeText);
    EXPECT_EQ(reason.rfind(c.reasonPath(*this), 0), 0u) << reason;
    const std::string ending = std::string(": ") + c.systemError;
    EXPECT_TRUE(reason.size() > ending.size() && reason.compare(reason.size() - ending.size(), ending.size(), ending) == 0)
        << reason;
    EXPECT_EQ(snapshotTree(tree.root()), before);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Failures, Form1ChangeRunReasonTest, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<ReasonCase>& info) {
                             return std::string(info.param.name);
                         });

// A folder deep in the tree that cannot be read ends the run when the files
// are collected: nothing is listed or changed, not even what was found before
// it, and the message says which folder.
TEST_F(Form1ReasonFixture, UnreadableFolderDeepInTheTreeStopsTheRunAsOrdinaryUser)
{
    if (!runningAsOrdinaryUser())
        GTEST_SKIP() << "root can read every folder";
    tree.addFile("src/a.txt", "alpha");
    tree.addFile("src/deep/er/locked/x.txt", "x-ray");
    tree.addFile("src/deep/er/later/y.txt", "yankee");
    tree.addFile("src/z/after.txt", "after");
    ASSERT_TRUE(ui().Dir1->setPath(tree.path("src")));
    ui().Check5->click();
    const std::string locked = tree.path("src/deep/er/locked");
    fs::permissions(locked, fs::perms::none);
    const TreeSnapshot before = snapshotTree(tree.path("src/z"));

    const ModalAnswerer::Message message = pressChangeToHide();

    fs::permissions(locked, fs::perms::owner_all);
    EXPECT_EQ(message.text, CollectionFailed);
    expectOneOkBox(message);
    const std::string reason = toNative(message.informativeText);
    EXPECT_EQ(reason.rfind(locked + ": ", 0), 0u) << reason;
    EXPECT_NE(reason.find("Permission denied"), std::string::npos) << reason;
    for (const char* file : {"src/a.txt", "src/deep/er/locked/x.txt", "src/deep/er/later/y.txt", "src/z/after.txt"})
        EXPECT_EQ(attributesOf(tree.path(file)) & AttributeBits::Hidden, 0u) << file;
    EXPECT_EQ(snapshotTree(tree.path("src/z")), before);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

} // namespace
} // namespace nerika::test
