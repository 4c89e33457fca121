/*
 * Carries the events of a change run to the widgets: questions and errors become dialogs, phases
 * drive the progress bar, and outcomes are collected for reports at the end. The setters for the
 * journal and the target table have to run before the confirmation, which reads both. Outcomes
 * then add up in two counters and a failure list that reportFailures() turns into text. The frozen
 * input and the hourglass are each tracked by a state, so a repeated request for the same state
 * does nothing.
 */
#include "main_window/Form1ChangeRunHost.h"

#include <QApplication>
#include <QProgressBar>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <utility>

#include "change_run/KeptRunJournal.h"
#include "dialogs/Dialog.h"
#include "dialogs/RunReport.h"
#include "toolkit/MessageBox.h"
#include "toolkit/NativeString.h"

namespace nerika {

Form1ChangeRunHost::Form1ChangeRunHost(QWidget* window, QProgressBar* progressBar)
    : m_window(window)
    , m_progressBar(progressBar)
{
}

// Takes back an hourglass still set when the run ends early; with the arrow already showing,
// setPointer returns at once.
Form1ChangeRunHost::~Form1ChangeRunHost()
{
    setPointer(Pointer::Arrow);
}

// The qualified call is needed: inside the class, the plain name would find this method and not
// the free function.
void Form1ChangeRunHost::showMessage(ChangeRunMessage::Kind kind, const Failure& reason)
{
    // The reason names paths, which are the system's bytes.
    nerika::showMessage(m_window, QString::fromUtf8(ChangeRunMessage::text(kind)), fromNative(reason.text(Failure::japaneseWords())));
}

Dialog* Form1ChangeRunHost::confirmationOf(QWidget* window)
{
    // The window is the dialog's parent, so it owns the dialog, and the search among its direct
    // children finds the same one on the next run.
    auto* dialog = window->findChild<Dialog*>(QString(), Qt::FindDirectChildrenOnly);
    return dialog ? dialog : new Dialog(window);
}

ChangeRunHost::Answer Form1ChangeRunHost::confirmTargets(PathArrayView targets,
                                                         const std::string& countCaption)
{
    Dialog* dialog = confirmationOf(m_window);
    dialog->clearEntries();
    // Compares table addresses, not contents: only a view of the very table given to
    // listTargetsFrom() can be shown from the shared one.
    if (m_targets && targets.table() == m_targets.get())
        dialog->setEntries(m_targets, targets.size());
    else
        dialog->setEntries(targets);
    dialog->setCountCaption(QString::fromStdString(countCaption));
    if (!dialog->confirm())
        return Answer::Cancel;
    // Reached only after the confirmation is accepted, so a cancelled run begins no journal.
    if (m_kept)
        m_kept->begin(m_start ? *m_start : KeptRunJournal::commonFolderOf(targets), m_change);
    return Answer::Ok;
}

void Form1ChangeRunHost::keepRunIn(KeptRunJournal& kept, const AttributeChange& change, std::optional<std::string> start)
{
    // Only the address is kept, so the journal must outlive the confirmation.
    m_kept = &kept;
    m_change = change;
    m_start = std::move(start);
}

void Form1ChangeRunHost::listTargetsFrom(std::shared_ptr<const PathArray> targets)
{
    m_targets = std::move(targets);
}

void Form1ChangeRunHost::beginPhase(Phase, int total)
{
    // A total of 0 gives the range 0 to 0, which QProgressBar draws as a busy indicator.
    m_progressBar->setRange(0, total);
    m_progressBar->setVisible(true);
}

void Form1ChangeRunHost::endPhase()
{
    m_progressBar->setVisible(false);
}

void Form1ChangeRunHost::freezeInput(bool frozen)
{
    // Keeps begin and end paired when the same state is asked for twice.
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

void Form1ChangeRunHost::targetChanged(const std::string& path, bool changed, const Failure& failure)
{
    // The failure is read only when the file did not change.
    if (changed)
        ++m_changed;
    else
        m_failures.emplace_back(path, failure);
}

void Form1ChangeRunHost::targetAlreadyAsAsked(const std::string& path)
{
    (void)path;
    // Counts on top of targetChanged(), which must also report the same file as changed, because
    // reportFailures() subtracts this count from m_changed.
    ++m_alreadyAsAsked;
}

namespace {

// A failure's reason beside its file: what failed and why, and the path the
// reason names when that is not the file itself.
std::string reasonBeside(const std::string& file, const Failure& reason)
{
    // A reason about another path keeps that path in its text; otherwise the path is left out,
    // since the report line already shows it.
    if (!reason.path().empty() && reason.path() != file)
        return reason.text(Failure::japaneseWords());
    return reason.textAfterPath(Failure::japaneseWords());
}

void showReport(QWidget* window, const QString& headline, const QString& counts,
                std::vector<ReportListModel::Line> lines)
{
    RunReport report(window);
    report.setReport(headline, counts, std::move(lines));
    report.exec();
}

} // namespace

void Form1ChangeRunHost::reportFailures()
{
    if (m_failures.empty())
        return;
    // With 10 files reported as changed, 3 of them already as asked, and 2 failures, the counts
    // read 7, 3 and 2.
    const QString counts = QStringLiteral("変更したファイル：%1 件　変更不要のファイル：%2 件　変更できなかったファイル：%3 件")
                               .arg(m_changed - m_alreadyAsAsked)
                               .arg(m_alreadyAsAsked)
                               .arg(m_failures.size());
    std::vector<ReportListModel::Line> lines;
    lines.reserve(m_failures.size());
    for (const auto& [path, reason] : m_failures)
        lines.push_back({path, reasonBeside(path, reason)});
    showReport(m_window, QStringLiteral("変更できなかったファイルがあります。"), counts, std::move(lines));
}

void Form1ChangeRunHost::reportCopy(const std::vector<std::string>& leftOut,
                                    const std::vector<CopyReport::WithoutSystem>& withoutSystem)
{
    if (leftOut.empty() && withoutSystem.empty())
        return;
    // What ntfs-3g would have shown each copy as, by CopyReport::Special.
    static const char* const wouldBe[] = {
        "この空のファイルを FIFO",
        "この 1 バイトのファイルをソケット",
        "このファイルをデバイス",
        "このファイルをシンボリックリンク",
    };
    const QString counts = QStringLiteral("コピーしなかったファイル：%1 件　システム属性を付けずにコピーしたファイル：%2 件")
                               .arg(leftOut.size())
                               .arg(withoutSystem.size());
    std::vector<ReportListModel::Line> lines;
    lines.reserve(leftOut.size() + withoutSystem.size());
    for (const std::string& path : leftOut)
        lines.push_back({path, "コピーしませんでした（FIFO、デバイス、ソケットはコピーできません）"});
    // The enum value is the index into wouldBe, so its order and number of texts must match
    // CopyReport::Special; a new enumerator needs a text there.
    for (const CopyReport::WithoutSystem& copied : withoutSystem)
        lines.push_back({copied.path, std::string("システム属性を付けずにコピーしました（付けると ntfs-3g が")
                                          + wouldBe[static_cast<int>(copied.wouldBe)] + "として見せるため）"});
    showReport(m_window, QStringLiteral("コピーしなかったファイル、またはシステム属性を付けずにコピーしたファイルがあります。"),
               counts, std::move(lines));
}

void Form1ChangeRunHost::setPointer(Pointer pointer)
{
    const bool hourglass = pointer == Pointer::Hourglass;
    // Qt keeps override cursors on a stack, so a second push would need a second restore; this
    // check leaves at most one from this host.
    if (hourglass == m_hourglass)
        return;
    if (hourglass)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
    m_hourglass = hourglass;
}

} // namespace nerika
