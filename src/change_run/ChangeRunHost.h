#pragma once

#include <span>
#include <string>

namespace nerika {

// What a change run needs from the window that starts it: everything that is
// shown to the user or answered by the user. The run itself touches no widget.
class ChangeRunHost {
public:
    enum class Pointer { Arrow, Hourglass };

    virtual ~ChangeRunHost() = default;

    // A message box with one OK button; returns when the user has closed it.
    virtual void showMessage(const std::string& text) = 0;

    // Fills the confirmation list with `targets` (in this order), shows
    // `countCaption` as its count and asks the user modally. Returns
    // DialogCancelled as the dialog left it: false when the user pressed OK,
    // true for Cancel or the close box.
    virtual bool confirmTargets(std::span<const std::string> targets, const std::string& countCaption) = 0;

    virtual void setProgressVisible(bool visible) = 0;
    virtual void setProgressMaximum(int maximum) = 0;
    virtual void setProgressValue(int value) = 0;

    // The application-wide mouse pointer.
    virtual void setPointer(Pointer pointer) = 0;

    // Called after the change of each target, in the order of the list:
    // `changed` is false when the change failed, and `failureReason` then says
    // why (it is empty when the change went through). The window does not
    // show these; by default nothing happens.
    virtual void targetChanged(const std::string& path, bool changed, const std::string& failureReason)
    {
        (void)path;
        (void)changed;
        (void)failureReason;
    }
};

} // namespace nerika
