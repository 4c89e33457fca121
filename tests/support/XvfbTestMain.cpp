// main() for the tests on a real X server: one Xvfb with openbox (see
// XvfbSession) and one QApplication on it for the whole binary.
#include <QApplication>

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>

#include "support/XvfbSession.h"
#include "toolkit/ProgramApplication.h"

int main(int argc, char** argv)
{
    // Listing the cases needs no server.
    bool listing = false;
    for (int i = 1; i < argc; ++i)
        listing = listing || std::string(argv[i]).rfind("--gtest_list_tests", 0) == 0;
    std::optional<nerika::test::XvfbSession> session;
    if (!listing) {
        session.emplace();
        if (!session->ready()) {
            std::fprintf(stderr, "%s\n", session->error().c_str());
            return 1;
        }
        qputenv("QT_QPA_PLATFORM", "xcb");
    } else {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    nerika::setUpProgramApplication();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
