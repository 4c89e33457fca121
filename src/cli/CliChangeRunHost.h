#pragma once

#include <span>
#include <string>

#include "cli/CliCommands.h"
#include "main_window/ChangeRunHost.h"

namespace nerika::cli {

// The change run on a terminal: messages go to standard error, the
// confirmation lists the targets on standard output and asks on the terminal
// (or not at all with --yes; without a terminal it counts as Cancel), and the
// progress is drawn on standard error when that is a terminal.
class CliChangeRunHost : public ChangeRunHost {
public:
    CliChangeRunHost(CliCommands::Console console, bool assumeYes);

    void showMessage(const std::string& text) override;
    bool confirmTargets(std::span<const std::string> targets, const std::string& countCaption) override;
    void setProgressVisible(bool visible) override;
    void setProgressMaximum(int maximum) override;
    void setProgressValue(int value) override;
    void setPointer(Pointer pointer) override;

private:
    CliCommands::Console m_console;
    bool m_assumeYes;
    bool m_progressVisible = false;
    int m_progressMaximum = 0;
};

} // namespace nerika::cli
