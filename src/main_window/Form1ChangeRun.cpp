#include "main_window/Form1.h"

#include <atomic>

#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>

#include "main_window/AttributeSwitchPanel.h"
#include "change_run/ChangeRun.h"
#include "change_run/KeptRunJournal.h"
#include "platform/Interruption.h"
#include "main_window/Form1ChangeRunHost.h"
#include "toolkit/DirListBox.h"
#include "toolkit/NativeString.h"

namespace nerika {

namespace {

std::atomic<int> runsInProgress{0};

} // namespace

// Click of "属性変更！": the change run over the selected entries or the whole tree.
void Form1::Command1_Click()
{
    ComputeAttributeMasks();

    ChangeRunRequest request;
    request.folder = ui.Dir1->path();
    if (ui.Check5->isChecked()) {
        request.filter = FileFilter{ExtensionFilter, FilterMask, ExactMatch, IncludeSubfolders};
        // The collection fills a table that no list shows; what it finds
        // again of the list's files (all of them, when the folder holds no
        // subfolder) refers to the list's own paths.
        writableTargetFiles().shareBytesWith(ui.List1Model->table());
    } else {
        // The selected entries in list order; with every entry selected, the
        // list's own table, read as it is. A copy moves the targets onto the
        // copy in their table, so it gets one that the list does not show.
        TargetFiles = selectedFileTable(!ui.Check2->isChecked());
        request.chosenInTargetFiles = true;
    }
    request.change = m_change;
    if (ui.Check2->isChecked()) {
        // Text1 is the destination; its text stands for the chooser's bytes as
        // long as nothing else has written it.
        const QString destinationText = ui.Text1->text();
        request.copyDestination = destinationText == fromNative(m_destinationPath) ? m_destinationPath
                                                                                    : toNative(destinationText);
    }

    // SIGINT, SIGTERM and SIGHUP end the run as a failure does; then the program exits.
    request.interruption = &Interruption::flag();

    // Kept for Ctrl+Z and nerika-cli undo --last; copies lie in the destination.
    KeptRunJournal kept;
    request.recorder = &kept;
    Form1ChangeRunHost host(this, ui.ProgressBar1);
    host.keepRunIn(kept, request.change, request.copyDestination);
    // The confirmation lists the targets from the same table.
    host.listTargetsFrom(TargetFiles);
    runsInProgress.fetch_add(1, std::memory_order_relaxed);
    const ChangeRunResult result = ChangeRun(host, *TargetFiles, FolderList, m_collector).run(request);
    runsInProgress.fetch_sub(1, std::memory_order_relaxed);
    if (result.interruptedBy != 0) {
        QCoreApplication::exit(128 + result.interruptedBy);
        return;
    }
    // A run in which some files could not be changed must not look like one
    // in which all were.
    if (result.outcome == ChangeRunOutcome::Changed) {
        host.reportFailures();
        // Nor one whose copy is not the whole folder, or not as it was.
        host.reportCopy(result.leftOutOfCopy, result.copiedWithoutSystem);
    }
}

bool Form1::changeRunInProgress() noexcept
{
    return runsInProgress.load(std::memory_order_relaxed) > 0;
}

// The bits to set and to clear from the attribute switches as they stand.
void Form1::ComputeAttributeMasks()
{
    m_change = AttributeChange::fromSwitches(ui.Frame1->switchValues(), m_change.keep);
}

} // namespace nerika
