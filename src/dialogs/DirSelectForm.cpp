/*
 * Builds a modal window of fixed size for picking a copy destination, and ties its lists and
 * buttons to their handlers. The constructor's order matters: the tab order is set last because it
 * needs both lists and both buttons to exist. Choosing a drive takes the folder list along through
 * openChosenDrive, and OK reads its answer from the folder list alone, never from the drive list.
 */
#include "dialogs/DirSelectForm.h"

#include <QKeyEvent>
#include <QPushButton>

#include "toolkit/DialogButton.h"
#include "toolkit/EnterPressesButton.h"
#include "toolkit/CaptionFont.h"
#include "toolkit/FixedWindowFrame.h"
#include "toolkit/Twips.h"
#include "toolkit/DirListBox.h"
#include "toolkit/DriveListBox.h"
#include "toolkit/NativeString.h"
#include "toolkit/OpenChosenDrive.h"

namespace nerika {

namespace {

constexpr int ClientWidthTwips = 4680;
constexpr int ClientHeightTwips = 3195;

} // namespace

DirSelectForm::DirSelectForm(QWidget* parent)
    : QDialog(parent)
{
    createWindow();
    createLists();
    createButtons();
    createFocusOrder();
}

void DirSelectForm::createWindow()
{
    setObjectName(QStringLiteral("DirSelectForm"));
    setWindowTitle(QStringLiteral("ファイルコピー先選択"));
    setFont(captionFont(9.0));
    // Not moved: the window system picks its place.
    setFixedWindowFrame(this, Qt::Dialog, ClientWidthTwips, ClientHeightTwips);
    setModal(true);
}

void DirSelectForm::createLists()
{
    m_drive1 = new DriveListBox(this);
    m_drive1->setObjectName(QStringLiteral("Drive1"));
    placeTwips(m_drive1, 30, 30, 3165, 300);
    // The folder list opens at the program's current working folder.
    m_dir1 = new DirListBox(this);
    m_dir1->setObjectName(QStringLiteral("Dir1"));
    placeTwips(m_dir1, 30, 360, 3135, 2820);
    // The drive list is brought in line with the folder list before driveChanged is connected, so
    // nothing emitted here can reach Drive1_Change.
    m_drive1->showDriveOf(m_dir1->path());
    connect(m_drive1, &DriveListBox::driveChanged, this, &DirSelectForm::Drive1_Change);
}

void DirSelectForm::createButtons()
{
    // Caption, position and the number given to Command1_Click share one index: 0 is OK at 30
    // twips, 1 is Cancel at 450, which leaves 45 twips between buttons 375 high.
    const std::array<QString, 2> captions{QStringLiteral("OK"), QStringLiteral("Cancel")};
    const std::array<int, 2> tops{30, 450};
    for (int index = 0; index < 2; ++index) {
        // Neither is the window's default or cancel button; Enter presses
        // the one that has the focus, as Space does.
        auto* button = makeDialogButton(this, QStringLiteral("Command1_%1").arg(index),
                                        captions[static_cast<std::size_t>(index)]);
        EnterPressesButton::install(button);
        placeTwips(button, 3270, tops[static_cast<std::size_t>(index)], 1155, 375);
        connect(button, &QPushButton::clicked, this, [this, index] { Command1_Click(index); });
        m_command1[static_cast<std::size_t>(index)] = button;
    }
}

void DirSelectForm::createFocusOrder()
{
    setTabOrder(m_drive1, m_dir1);
    setTabOrder(m_dir1, m_command1[0]);
    setTabOrder(m_command1[0], m_command1[1]);
}

void DirSelectForm::Command1_Click(int index)
{
    switch (index) {
    case 0:
        // Emitted before hiding, so directly connected listeners run while the window is still up.
        emit destinationChosen(fromNative(m_dir1->path()));
        hide();
        break;
    case 1:
        hide();
        break;
    default:
        break;
    }
}

void DirSelectForm::Drive1_Change()
{
    openChosenDrive(*m_drive1, *m_dir1);
}

void DirSelectForm::keyPressEvent(QKeyEvent* event)
{
    // Esc is no cancel button here: it does nothing, as Enter does.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // QDialog would reject the dialog on Esc, so the key is taken here and goes no further.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace nerika
