#include "main_window/Form1ChangeRunHost.h"

#include <QApplication>
#include <QProgressBar>
#include <QString>
#include <QWidget>

#include "dialogs/Dialog.h"
#include "toolkit/MessageBox.h"
#include "toolkit/NativeString.h"

namespace nerika {

Form1ChangeRunHost::Form1ChangeRunHost(QWidget* window, QProgressBar* progressBar)
    : m_window(window)
    , m_progressBar(progressBar)
{
}

Form1ChangeRunHost::~Form1ChangeRunHost()
{
    setPointer(Pointer::Arrow);
}

void Form1ChangeRunHost::showMessage(ChangeRunMessage::Kind kind, const FailureReason& reason)
{
    // The reason names paths, which are the system's bytes.
    nerika::showMessage(m_window, QString::fromUtf8(ChangeRunMessage::text(kind)), fromNative(reason.text()));
}

Dialog* Form1ChangeRunHost::confirmationOf(QWidget* window)
{
    auto* dialog = window->findChild<Dialog*>(QString(), Qt::FindDirectChildrenOnly);
    return dialog ? dialog : new Dialog(window);
}

ChangeRunHost::Answer Form1ChangeRunHost::confirmTargets(std::span<const std::string> targets,
                                                         const std::string& countCaption)
{
    Dialog* dialog = confirmationOf(m_window);
    dialog->clearEntries();
    dialog->setEntries(targets);
    dialog->setCountCaption(QString::fromStdString(countCaption));
    return dialog->confirm() ? Answer::Ok : Answer::Cancel;
}

void Form1ChangeRunHost::setProgressVisible(bool visible)
{
    m_progressBar->setVisible(visible);
}

void Form1ChangeRunHost::setProgressMaximum(int maximum)
{
    m_progressBar->setRange(0, maximum);
}

void Form1ChangeRunHost::setProgressValue(int value)
{
    m_progressBar->setValue(value);
}

void Form1ChangeRunHost::setPointer(Pointer pointer)
{
    const bool hourglass = pointer == Pointer::Hourglass;
    if (hourglass == m_hourglass)
        return;
    if (hourglass)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
    m_hourglass = hourglass;
}

} // namespace nerika
