#include <QApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <cstdlib>
#include <memory>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "main_window/Form1.h"
#include "platform/Interruption.h"
#include "toolkit/CommandLineItems.h"
#include "toolkit/ProgramApplication.h"

namespace {

bool isSet(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// On Linux the window needs an X11 or Wayland display; without one Qt would
// stop with a bare platform-plugin error.
bool hasDisplay()
{
#if defined(__linux__) || defined(__FreeBSD__)
    return isSet("DISPLAY") || isSet("WAYLAND_DISPLAY") || isSet("QT_QPA_PLATFORM");
#else
    return true;
#endif
}

} // namespace

int main(int argc, char** argv)
{
    if (!hasDisplay()) {
        std::fputs("ネリカ needs a graphical desktop, and no display was found (DISPLAY and WAYLAND_DISPLAY are not set).\n"
                   "Start nerika on a desktop, or work without a window: `nerika-cli --help`.\n",
                   stderr);
        return 1;
    }
    QApplication app(argc, argv);
    nerika::setUpProgramApplication();
    // SIGINT, SIGTERM and SIGHUP: a run under way ends first, as a failure
    // does (it watches the note itself); then, or at once, the program exits
    // with 128 + the signal.
    nerika::Interruption::install();
    std::unique_ptr<QSocketNotifier> interruption;
    if (nerika::Interruption::wakeDescriptor() >= 0) {
        interruption = std::make_unique<QSocketNotifier>(nerika::Interruption::wakeDescriptor(), QSocketNotifier::Read);
        QObject::connect(interruption.get(), &QSocketNotifier::activated, &app, [] {
#ifndef _WIN32
            char bytes[64];
            while (::read(nerika::Interruption::wakeDescriptor(), bytes, sizeof bytes) > 0) {
            }
#endif
            if (!nerika::Form1::changeRunInProgress())
                QCoreApplication::exit(128 + nerika::Interruption::signal());
        });
    }
    nerika::Form1 form;
    form.openItems(nerika::commandLineItems(argc, argv));
    form.show();
    return QApplication::exec();
}
