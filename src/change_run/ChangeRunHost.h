#pragma once

#include <string>

#include "change_run/ChangeRunMessage.h"
#include "file_selection/PathArrayView.h"
#include "platform/FailureReason.h"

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
    virtual void showMessage(ChangeRunMessage::Kind kind, const FailureReason& reason) = 0;

    // Fills the confirmation list with `targets` (in this order), shows
    // `countCaption` as its count and asks the user modally. Cancel and the
    // close box both answer Cancel.
    virtual Answer confirmTargets(PathArrayView targets, const std::string& countCaption) = 0;

    virtual void setProgressVisible(bool visible) = 0;
    virtual void setProgressMaximum(int maximum) = 0;
    virtual void setProgressValue(int value) = 0;

    // The application-wide mouse pointer.
    virtual void setPointer(Pointer pointer) = 0;

    // Called after the change of each target, in the order of the list:
    // `changed` is false when the change failed, and `failure` then says why
    // (it is empty when the change went through). By default nothing happens.
    virtual void targetChanged(const std::string& path, bool changed, const FailureReason& failure)
    {
        (void)path;
        (void)changed;
        (void)failure;
    }

    // Called just before targetChanged for a target whose change went through
    // without writing anything: it already was as asked. By default nothing
    // happens.
    virtual void targetAlreadyAsAsked(const std::string& path) { (void)path; }

    // The run takes away what the user did not keep: the copy that it made
    // (after Cancel, with no target, or interrupted before any change), or
    // the files that a copy replaced in an existing destination (removed after
    // the change, put back otherwise). `done` of `total` entries are settled;
    // the first call comes with 0 before the first, and removalEnded() after
    // the last. By default nothing happens.
    virtual void removalProgress(int done, int total)
    {
        (void)done;
        (void)total;
    }
    virtual void removalEnded() {}

    // A file of an existing copy destination that the run kept aside while it
    // went on and could not put back (when the run was undone) or remove
    // (after a confirmed change). It is not lost: it stays at `keptAt`, and
    // `reason` names its own path and why. By default nothing happens.
    virtual void keptFileLeft(const std::string& keptAt, const FailureReason& reason)
    {
        (void)keptAt;
        (void)reason;
    }
};

} // namespace nerika
