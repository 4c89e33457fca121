#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "attribute_change/AttributeChange.h"
#include "change_run/ChangeRunHost.h"
#include "platform/CopyReport.h"
#include "toolkit/BusyWindows.h"

class QProgressBar;
class QWidget;

namespace nerika {

class Dialog;
class KeptRunJournal;

// The main window's side of a change run: message boxes over the window (the
// program's message as the text, the reason as the informative text), the
// confirmation Dialog shown modally, ProgressBar1, and the application-wide
// pointer. Lives for one run; the pointer is the arrow again when it goes.
// ProgressBar1 shows every phase of the run that it counts (a phase that
// cannot tell how far it is shows as busy). While the input is frozen, the
// windows stay painted and the user's input has no effect (BusyWindows); the host keeps each target's outcome, and
// reportFailures() says at the end which files could not be changed.
class Form1ChangeRunHost : public ChangeRunHost {
public:
    Form1ChangeRunHost(QWidget* window, QProgressBar* progressBar);
    ~Form1ChangeRunHost() override;
    Form1ChangeRunHost(const Form1ChangeRunHost&) = delete;
    Form1ChangeRunHost& operator=(const Form1ChangeRunHost&) = delete;

    void showMessage(ChangeRunMessage::Kind kind, const Failure& reason) override;
    Answer confirmTargets(PathArrayView targets, const std::string& countCaption) override;
    void beginPhase(Phase phase, int total) override;
    void setProgressValue(int value) override;
    void endPhase() override;
    void freezeInput(bool frozen) override;
    void setPointer(Pointer pointer) override;
    void targetChanged(const std::string& path, bool changed, const Failure& failure) override;
    void targetAlreadyAsAsked(const std::string& path) override;

    // The run is kept in the state folder (see KeptRunJournal): its journal
    // begins once the targets are confirmed, in `start` or, without it, in
    // the deepest folder that holds every target.
    void keepRunIn(KeptRunJournal& kept, const AttributeChange& change, std::optional<std::string> start);
    // The run's TargetFiles: the confirmation shows the targets from this
    // table itself (and keeps it while hidden) instead of a copy of them.
    void listTargetsFrom(std::shared_ptr<const PathArray> targets);

    // Files changed, written or already as asked, and of them those already as asked.
    int changedCount() const noexcept { return m_changed; }
    int alreadyAsAskedCount() const noexcept { return m_alreadyAsAsked; }
    const std::vector<std::pair<std::string, Failure>>& failures() const noexcept { return m_failures; }
    // After a run that went through the change: when some files could not be
    // changed, a report (RunReport) with how many were written, already as
    // asked and failed, and each failed path with its reason beside it. Says
    // nothing when every file changed.
    void reportFailures();
    // After a copy-mode run that went through the change: when the copy left
    // entries out or copied files without their system attribute, a report
    // with how many, and each of them with why. Says nothing otherwise.
    void reportCopy(const std::vector<std::string>& leftOut,
                    const std::vector<CopyReport::WithoutSystem>& withoutSystem);

    // The window's confirmation dialog, made on first use and kept hidden
    // between runs.
    static Dialog* confirmationOf(QWidget* window);

private:
    QWidget* m_window;
    QProgressBar* m_progressBar;
    bool m_hourglass = false;
    BusyWindows m_busy;
    int m_changed = 0;
    int m_alreadyAsAsked = 0;
    std::vector<std::pair<std::string, Failure>> m_failures;
    KeptRunJournal* m_kept = nullptr;
    AttributeChange m_change;
    std::optional<std::string> m_start;
    std::shared_ptr<const PathArray> m_targets;
};

} // namespace nerika
