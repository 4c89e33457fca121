#include "platform/PathParts.h"

#include <gtest/gtest.h>

#include <ostream>

namespace nerika {
namespace {

// The two forms a folder path is brought into: the service's and the command
// line's (trailing separators only) and the folder list's (tidied as typed).
struct FolderFormCase {
    const char* given;
    const char* folderForm;
    const char* tidied;
};

void PrintTo(const FolderFormCase& c, std::ostream* out) { *out << "'" << c.given << "'"; }

class FolderForms : public testing::TestWithParam<FolderFormCase> {};

TEST_P(FolderForms, RootKeepsOneSeparatorNoOtherFolderEndsInOne)
{
    const FolderFormCase& c = GetParam();
    EXPECT_EQ(PathParts::normalizeFolder(c.given), c.folderForm);
    EXPECT_EQ(PathParts::tidyFolder(c.given), c.tidied);
    // Either form is its own fixed point.
    EXPECT_EQ(PathParts::normalizeFolder(c.folderForm), c.folderForm);
    EXPECT_EQ(PathParts::tidyFolder(c.tidied), c.tidied);
}

#ifndef _WIN32
INSTANTIATE_TEST_SUITE_P(Posix, FolderForms,
                         testing::Values(FolderFormCase{"/", "/", "/"}, FolderFormCase{"//", "/", "/"},
                                         FolderFormCase{"/a", "/a", "/a"}, FolderFormCase{"/a/", "/a", "/a"},
                                         FolderFormCase{"/a//b///", "/a//b", "/a/b"},
                                         FolderFormCase{"rel/x/", "rel/x", "rel/x"},
                                         FolderFormCase{"", "", ""}));
#else
INSTANTIATE_TEST_SUITE_P(Windows, FolderForms,
                         testing::Values(FolderFormCase{"C:\\", "C:\\", "C:\\"},
                                         FolderFormCase{"C:\\a\\\\", "C:\\a", "C:\\a"},
                                         FolderFormCase{"C:", "C:", "C:\\"},
                                         FolderFormCase{"\\\\server\\share\\", "\\\\server\\share",
                                                        "\\\\server\\share"}));
#endif

} // namespace
} // namespace nerika
