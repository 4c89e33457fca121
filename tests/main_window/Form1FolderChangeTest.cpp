// The change handlers of the main window's drive and folder lists: a change
// of folder ends the whole-tree scope and rebuilds the list; a drive that
// cannot be opened sends the drive list back to the folder's drive, silently.
#include <QMessageBox>
#include <QTimer>

#include "main_window/Form1Fixture.h"
#include "toolkit/DriveListBox.h"

namespace nerika::test {
namespace {

class FolderChange : public Form1Fixture {
protected:
    void SetUp() override
    {
        Form1Fixture::SetUp();
        tree.addFile("a.txt");
        tree.addFile("disk/b.txt");
        tree.addFile("disk/inner/c.txt");
        // A drive list of the root, a "drive" inside the tree and one that is gone.
        ui().Drive1->setDriveList({"/", tree.path("disk"), tree.path("gone")});
        ASSERT_TRUE(ui().Dir1->setPath(tree.root()));
        startRecording();
        // No box may come up: answer any that does, and count it.
        QObject::connect(&m_watch, &QTimer::timeout, &m_watch, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                ++boxes;
                box->reject();
            }
        });
        m_watch.start(10);
    }

    int boxes = 0;

private:
    QTimer m_watch;
};

TEST_F(FolderChange, ADriveThatCannotBeOpenedSendsTheDriveListBackWithoutAMessage)
{
    ui().Check5->click();
    startRecording();
    EXPECT_TRUE(ui().Drive1->setDrive(tree.path("gone")));
    EXPECT_EQ(ui().Drive1->drive(), "/");
    EXPECT_EQ(ui().Dir1->path(), tree.root());
    EXPECT_EQ(refreshCount(), 0);
    EXPECT_TRUE(ui().Check5->isChecked());
    EXPECT_EQ(boxes, 0);
}

TEST_F(FolderChange, ChoosingADriveOpensItsRootAndTheFolderIsOnThatDriveAfterwards)
{
    ui().Check5->click();
    startRecording();
    EXPECT_TRUE(ui().Drive1->setDrive(tree.path("disk")));
    EXPECT_EQ(ui().Dir1->path(), tree.path("disk"));
    EXPECT_FALSE(ui().Check5->isChecked());
    EXPECT_EQ(refreshCount(), 2); // Check5's, then the folder's
    EXPECT_EQ(listedNames(), std::vector<std::string>{"b.txt"});

    // Choosing the drive the folder is on keeps the folder.
    ASSERT_TRUE(ui().Dir1->setPath(tree.path("disk/inner")));
    startRecording();
    EXPECT_TRUE(ui().Drive1->setDrive(tree.path("disk")));
    EXPECT_EQ(ui().Dir1->path(), tree.path("disk/inner"));
    EXPECT_EQ(refreshCount(), 0);
}

TEST_F(FolderChange, OpeningAFolderUnticksTheWholeTreeAndListsTheNewFolderOnce)
{
    ASSERT_TRUE(ui().Dir1->setPath(tree.path("disk")));
    EXPECT_EQ(refreshCount(), 1);
    EXPECT_EQ(listedNames(), std::vector<std::string>{"b.txt"});
    ASSERT_TRUE(ui().Dir1->setPath(tree.path("disk") + "/"));
    EXPECT_EQ(refreshCount(), 1);
}

} // namespace
} // namespace nerika::test
