#pragma once

#include <string>
#include <string_view>

namespace nerika {

// The user's special folders, as the desktop of the platform names them.
// Holds no state: a handler makes one when it needs a folder and drops it.
class ShellService {
public:
    // The full path of the special folder named by `key`, in folder-list
    // form (no trailing separator except on a root), as a native path.
    // Keys, compared without regard to case: "Desktop" and "mydocuments".
    // An unknown key, or a folder the platform does not name, gives "".
    // The folder is not checked for existence.
    std::string specialfolders(std::string_view key) const;
};

} // namespace nerika
