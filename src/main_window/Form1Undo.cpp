/*
 * Takes back the newest run that is not yet marked undone, started by a shortcut that belongs to
 * the main form. The run's journal is read into entries, each entry is judged against the file as
 * it is now, and the files that can go back are listed in a confirmation dialog. Only after the
 * user confirms does the restore run, with the progress bar shown, and the journal is marked
 * undone after that. Judgements, outcomes and the listed flags share the index of the undo's
 * entries, so they must stay the same length and order.
 */
#include "main_window/Form1.h"

#include <QApplication>
#include <QKeySequence>
#include <QProgressBar>
#include <QShortcut>
#include <QString>

#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "change_run/ChangeJournal.h"
#include "change_run/JournalUndo.h"
#include "change_run/RunJournals.h"
#include "dialogs/Dialog.h"
#include "dialogs/RunReport.h"
#include "file_selection/PathArray.h"
#include "main_window/Form1ChangeRunHost.h"
#include "platform/Failure.h"
#include "toolkit/MessageBox.h"
#include "toolkit/NativeString.h"

namespace nerika {

namespace {

// Why a file was not put back, beside its path in the report.
std::string whyNotBack(const JournalUndo::Outcome& outcome)
{
    if (outcome.failed)
        return outcome.reason.textAfterPath(Failure::japaneseWords());
    // The verdict is looked at only when nothing failed. Every verdict but Replaced gets the last
    // text, so callers first sort out the files that go back or already are back.
    if (outcome.verdict == JournalUndo::Verdict::Replaced)
        return "実行のあとで別のファイルに置き換えられたため、元に戻しませんでした";
    return "実行のあとで変更されたため、元に戻しませんでした";
}

// Used twice: on a judgement it means the file can be put back, on a restore's outcome that it was
// found fit to be.
bool goesBack(const JournalUndo::Outcome& outcome)
{
    return !outcome.failed && outcome.verdict == JournalUndo::Verdict::AsTheRunLeftIt;
}

bool leftAsIs(const JournalUndo::Outcome& outcome)
{
    return !outcome.failed && outcome.verdict == JournalUndo::Verdict::AsBefore;
}

void reportNotBack(QWidget* window, std::size_t restored, std::size_t alreadyBack,
                   std::vector<ReportListModel::Line> lines)
{
    // The size of lines is read here, before the move below takes its contents.
    const QString counts = QStringLiteral("元に戻したファイル：%1 件　すでに元どおりのファイル：%2 件　元に戻さなかったファイル：%3 件")
                               .arg(restored)
                               .arg(alreadyBack)
                               .arg(lines.size());
    RunReport report(window);
    report.setReport(QStringLiteral("元に戻さなかったファイルがあります。"), counts, std::move(lines));
    report.exec();
}

} // namespace

void Form1::createUndoShortcut()
{
    // The form is the parent and deletes the shortcut with itself.
    auto* undo = new QShortcut(QKeySequence::Undo, this);
    undo->setObjectName(QStringLiteral("UndoShortcut"));
    // Whichever of the program's windows has the keyboard, while no modal one is up.
    undo->setContext(Qt::ApplicationShortcut);
    connect(undo, &QShortcut::activated, this, &Form1::undoLastRun);
}

void Form1::undoLastRun()
{
    // The shortcut works in the whole application, so it can fire during a run; undoing then would
    // work on files that are still being changed.
    if (changeRunInProgress())
        return;
    const RunJournals journals;
    const std::optional<RunJournals::Run> last = journals.newestNotUndone();
    if (!last) {
        QApplication::beep();
        return;
    }
    ChangeJournal::Contents contents;
    try {
        contents = ChangeJournal::read(last->path);
    } catch (const std::exception& error) {
        nerika::showMessage(this, QStringLiteral("前回の実行を元に戻せませんでした。"),
                            fromNative(Failure::of(error).text(Failure::japaneseWords())));
        return;
    }
    const JournalUndo undo(std::move(contents.entries));

    // What each file reads as now: those the run left as it left them go back.
    std::vector<JournalUndo::Outcome> judged;
    {
        // The block destroys this host before the confirmation opens; the restore makes its own.
        Form1ChangeRunHost pointer(this, ui.ProgressBar1);
        pointer.setPointer(ChangeRunHost::Pointer::Hourglass);
        judged = undo.judge();
    }
    PathArray goingBack = makePathArray();
    // Only the files the confirmation lists go back.
    std::vector<bool> listed(undo.size(), false);
    std::vector<ReportListModel::Line> notBack;
    // Sorts the entries three ways. Of five entries with three as the run left them, one already
    // as before and one replaced, three are listed, one goes to notBack and the one already back
    // appears in neither.
    for (std::size_t k = 0; k < undo.size(); ++k) {
        listed[k] = goesBack(judged[k]);
        if (listed[k])
            goingBack.push_back(undo.entry(k).path);
        else if (!leftAsIs(judged[k]))
            notBack.push_back({undo.entry(k).path, whyNotBack(judged[k])});
    }
    if (goingBack.size() == 0) {
        // Nothing of it to take back: the run counts as undone.
        QApplication::beep();
        try {
            journals.markUndone(*last);
        } catch (const std::exception&) {
        }
        // Nothing goes back here, so each entry outside notBack is already as before: five entries
        // with two in notBack give three already back.
        if (!notBack.empty())
            reportNotBack(this, 0, undo.size() - notBack.size(), std::move(notBack));
        return;
    }

    Dialog* dialog = Form1ChangeRunHost::confirmationOf(this);
    dialog->clearEntries();
    dialog->setEntries(goingBack);
    dialog->setCountCaption(QStringLiteral(" %1").arg(goingBack.size()));
    // Declining leaves before any restore and before the run is marked, so the same run can still
    // be undone later.
    if (!dialog->confirm())
        return;
    dialog->clearEntries();

    std::vector<JournalUndo::Outcome> outcomes;
    {
        Form1ChangeRunHost host(this, ui.ProgressBar1);
        host.setPointer(ChangeRunHost::Pointer::Hourglass);
        // Shown as a change is: the bar over the files, the input frozen.
        host.beginPhase(ChangeRunHost::Phase::Change, static_cast<int>(undo.size()));
        host.freezeInput(true);
        outcomes = undo.restore([&host](std::size_t done) { host.setProgressValue(static_cast<int>(done)); }, &listed);
        host.freezeInput(false);
        host.endPhase();
    }
    try {
        journals.markUndone(*last);
    } catch (const std::exception&) {
        // Undoing it again finds its files already back and leaves them.
    }

    std::size_t restored = 0;
    std::size_t alreadyBack = 0;
    // The lines from the first judgement are dropped, because the restore judged the files afresh
    // and its outcomes replace them.
    notBack.clear();
    for (std::size_t k = 0; k < undo.size(); ++k) {
        // A file can change between the two judgements. One that was unfit at first but now reads
        // as the run left it was not in the confirmation, so it is reported as not put back
        // instead of counted as restored.
        if (goesBack(outcomes[k]) && listed[k])
            ++restored;
        else if (goesBack(outcomes[k]))
            notBack.push_back({undo.entry(k).path, "実行のあとで変更されたため、元に戻しませんでした"});
        else if (leftAsIs(outcomes[k]))
            ++alreadyBack;
        else
            notBack.push_back({undo.entry(k).path, whyNotBack(outcomes[k])});
    }
    if (!notBack.empty())
        reportNotBack(this, restored, alreadyBack, std::move(notBack));
}

} // namespace nerika
