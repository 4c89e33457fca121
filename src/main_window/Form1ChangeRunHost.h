#pragma once

#include <span>
#include <string>

#include "change_run/ChangeRunHost.h"

class QProgressBar;
class QWidget;

namespace nerika {

class Dialog;

// The main window's side of a change run: message boxes over the window (the
// program's message as the text, the reason as the informative text), the
// confirmation Dialog shown modally, ProgressBar1, and the application-wide
// pointer. Lives for one run; the pointer is the arrow again when it goes.
class Form1ChangeRunHost : public ChangeRunHost {
public:
    Form1ChangeRunHost(QWidget* window, QProgressBar* progressBar);
    ~Form1ChangeRunHost() override;
    Form1ChangeRunHost(const Form1ChangeRunHost&) = delete;
    Form1ChangeRunHost& operator=(const Form1ChangeRunHost&) = delete;

    void showMessage(ChangeRunMessage::Kind kind, const FailureReason& reason) override;
    Answer confirmTargets(std::span<const std::string> targets, const std::string& countCaption) override;
    void setProgressVisible(bool visible) override;
    void setProgressMaximum(int maximum) override;
    void setProgressValue(int value) override;
    void setPointer(Pointer pointer) override;

    // The window's confirmation dialog, made on first use and kept hidden
    // between runs.
    static Dialog* confirmationOf(QWidget* window);

private:
    QWidget* m_window;
    QProgressBar* m_progressBar;
    bool m_hourglass = false;
};

} // namespace nerika
