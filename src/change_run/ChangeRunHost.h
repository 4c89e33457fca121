#pragma once

#include <string>

#include "change_run/ChangeRunMessage.h"
#include "file_selection/PathArrayView.h"
#include "platform/Failure.h"

namespace nerika {

// What a change run needs from the program that starts it (the main window or
// the command line): everything that is shown to the user or answered by the
// user. The run itself shows nothing.
class ChangeRunHost {
public:
    enum class Pointer { Arrow, Hourglass };
    // The user's answer to the confirmation.
    enum class Answer { Ok, Cancel };

    virtual ~ChangeRunHost() = default;

    // A message box with one OK button showing the text of `kind` and, when
    // `reason` is not empty, why; returns when the user has closed it.
    virtual void showMessage(ChangeRunMessage::Kind kind, const Failure& reason) = 0;

    // Fills the confirmation list with `targets` (in this order), shows
    // `countCaption` as its count and asks the user modally. Cancel and the
    // close box both answer Cancel.
    virtual Answer confirmTargets(PathArrayView targets, const std::string& countCaption) = 0;

    // What the progress bar counts while it shows. Each phase counts from 0
    // to its total; a total of 0 says that the phase cannot tell how far it is.
    enum class Phase {
        Copy,           // copy mode: the files copied, of the files to copy
        Change,         // the index of the target in hand, of the targets listed
        RemoveCopy,     // the copy that this run made goes again (nothing was changed in it)
        RemoveReplaced, // the files that the copy replaced in an existing destination go, after the change
        PutBackReplaced, // those files go back to their places (the change did not come)
    };

    // Shows the bar for `phase`, at 0 of `total`.
    virtual void beginPhase(Phase phase, int total) = 0;
    // The bar's position in the phase that shows.
    virtual void setProgressValue(int value) = 0;
    // Hides the bar.
    virtual void endPhase() = 0;

    // While the input is frozen the user's input has no effect (nothing is
    // queued to act later); the run freezes it while it copies, changes and
    // removes, and thaws it before it asks or shows a message.
    virtual void freezeInput(bool frozen) = 0;

    // The application-wide mouse pointer.
    virtual void setPointer(Pointer pointer) = 0;

    // Called after the change of each target, in the order of the list:
    // `changed` is false when the change failed, and `failure` then says why
    // (it is empty when the change went through). By default nothing happens.
    virtual void targetChanged(const std::string& path, bool changed, const Failure& failure)
    {
        (void)path;
        (void)changed;
        (void)failure;
    }

    // Called just before targetChanged for a target whose change went through
    // without writing anything: it already was as asked. By default nothing
    // happens.
    virtual void targetAlreadyAsAsked(const std::string& path) { (void)path; }

    // A file of an existing copy destination that the run kept aside while it
    // went on and could not put back (when the run was undone) or remove
    // (after a confirmed change). It is not lost: it stays at `keptAt`, and
    // `reason` names its own path and why. By default nothing happens.
    virtual void keptFileLeft(const std::string& keptAt, const Failure& reason)
    {
        (void)keptAt;
        (void)reason;
    }
};

} // namespace nerika
