#include "main_window/Form1ChangeRunHost.h"

#include <QApplication>
#include <QProgressBar>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <algorithm>

#include "dialogs/Dialog.h"
#include "toolkit/MessageBox.h"
#include "toolkit/NativeString.h"

namespace nerika {

namespace {

// A longer list would only make the box slow to open; the count says the rest.
constexpr std::size_t MostFailuresListed = 1000;

} // namespace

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

ChangeRunHost::Answer Form1ChangeRunHost::confirmTargets(PathArrayView targets,
                                                         const std::string& countCaption)
{
    Dialog* dialog = confirmationOf(m_window);
    dialog->clearEntries();
    dialog->setEntries(targets);
    dialog->setCountCaption(QString::fromStdString(countCaption));
    return dialog->confirm() ? Answer::Ok : Answer::Cancel;
}

void Form1ChangeRunHost::beginPhase(Phase, int total)
{
    m_progressBar->setRange(0, total);
    m_progressBar->setVisible(true);
}

void Form1ChangeRunHost::endPhase()
{
    m_progressBar->setVisible(false);
}

void Form1ChangeRunHost::freezeInput(bool frozen)
{
    if (frozen == m_busy.isBusy())
        return;
    // The confirmation is gone from the screen before the first file changes.
    if (frozen)
        m_busy.begin();
    else
        m_busy.end();
}

void Form1ChangeRunHost::setProgressValue(int value)
{
    m_progressBar->setValue(value);
    m_busy.tick();
}

void Form1ChangeRunHost::targetChanged(const std::string& path, bool changed, const FailureReason& failure)
{
    if (changed)
        ++m_changed;
    else
        m_failures.emplace_back(path, failure);
}

void Form1ChangeRunHost::reportFailures()
{
    if (m_failures.empty())
        return;
    const QString counts = QStringLiteral("変更したファイル：%1 件　変更できなかったファイル：%2 件")
                               .arg(m_changed)
                               .arg(m_failures.size());
    QStringList lines;
    const std::size_t shown = std::min<std::size_t>(m_failures.size(), MostFailuresListed);
    for (std::size_t i = 0; i < shown; ++i) {
        const auto& [path, reason] = m_failures[i];
        // The reason begins with its path when it has one.
        lines.append(fromNative(reason.path.empty() ? path + ": " + reason.text() : reason.text()));
    }
    if (shown < m_failures.size())
        lines.append(QStringLiteral("ほか %1 件").arg(m_failures.size() - shown));
    nerika::showMessage(m_window, QStringLiteral("変更できなかったファイルがあります。"), counts,
                        lines.join(QLatin1Char('\n')));
}

void Form1ChangeRunHost::reportCopy(const std::vector<std::string>& leftOut,
                                    const std::vector<CopyReport::WithoutSystem>& withoutSystem)
{
    if (leftOut.empty() && withoutSystem.empty())
        return;
    // What ntfs-3g would have shown each copy as, by CopyReport::Special.
    static const QString wouldBe[] = {
        QStringLiteral("この空のファイルを FIFO"),
        QStringLiteral("この 1 バイトのファイルをソケット"),
        QStringLiteral("このファイルをデバイス"),
        QStringLiteral("このファイルをシンボリックリンク"),
    };
    const QString counts = QStringLiteral("コピーしなかったファイル：%1 件　システム属性を付けずにコピーしたファイル：%2 件")
                               .arg(leftOut.size())
                               .arg(withoutSystem.size());
    QStringList lines;
    const std::size_t total = leftOut.size() + withoutSystem.size();
    const std::size_t shown = std::min<std::size_t>(total, MostFailuresListed);
    for (std::size_t i = 0; i < shown; ++i) {
        if (i < leftOut.size()) {
            lines.append(fromNative(leftOut[i])
                         + QStringLiteral(": コピーしませんでした（FIFO、デバイス、ソケットはコピーできません）"));
        } else {
            const CopyReport::WithoutSystem& copied = withoutSystem[i - leftOut.size()];
            lines.append(fromNative(copied.path)
                         + QStringLiteral(": システム属性を付けずにコピーしました（付けると ntfs-3g が%1として見せるため）")
                               .arg(wouldBe[static_cast<int>(copied.wouldBe)]));
        }
    }
    if (shown < total)
        lines.append(QStringLiteral("ほか %1 件").arg(total - shown));
    nerika::showMessage(m_window, QStringLiteral("コピーしなかったファイル、またはシステム属性を付けずにコピーしたファイルがあります。"),
                        counts, lines.join(QLatin1Char('\n')));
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
