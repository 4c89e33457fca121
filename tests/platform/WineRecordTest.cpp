// Wine reads the attributes of a file from the text part of its
// user.DOSATTRIB record alone: a record of Samba's that the program rewrote
// must show the same bits there.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "PosixFileHelpers.h"
#include "SambaRecordSamples.h"
#include "platform/AttributeBits.h"
#include "platform/FileSystemService.h"
#include "support/Command.h"
#include "support/TempTree.h"

namespace nerika {
namespace {

namespace Bits = AttributeBits;

// The attribute letters that Wine's attrib prints for each of the files (all
// in the tree's root), in order, sorted ("AHRS"); one run of Wine for all.
std::vector<std::string> wineLetters(const test::TempTree& tree, const std::string& wine,
                                     const std::vector<std::string>& paths)
{
    // A prefix kept in the build folder starts in a third of the time that a
    // new one takes to be made.
    const char* buildFolder = std::getenv("NERIKA_TEST_BINARY_DIR");
    const std::string prefix
        = "WINEPREFIX=" + (buildFolder ? std::string(buildFolder) + "/wine-prefix" : tree.path("prefix"));
    const std::string home = "HOME=" + tree.root();
    const test::CommandResult result
        = test::runCommand({"env", prefix, home, "WINEDEBUG=-all", wine, "attrib", "Z:" + tree.root() + "/*"});
    // The wineserver of this prefix, started by the run above, ends now.
    std::string wineserver = test::findProgram("wineserver");
    if (wineserver.empty())
        wineserver = "/usr/lib/wine/wineserver";
    test::runCommand({"env", prefix, home, wineserver, "-k"});

    std::vector<std::string> letters;
    for (const std::string& path : paths) {
        // "A  SHR       Z:\...": the letters before the path.
        std::string windowsPath = "Z:" + path;
        std::replace(windowsPath.begin(), windowsPath.end(), '/', '\\');
        const std::size_t at = result.output.find(windowsPath);
        if (at == std::string::npos) {
            letters.push_back("not listed: " + result.output);
            continue;
        }
        const std::size_t lineStart = result.output.rfind('\n', at);
        std::string found;
        for (char c : result.output.substr(lineStart == std::string::npos ? 0 : lineStart + 1,
                                           at - (lineStart == std::string::npos ? 0 : lineStart + 1)))
            if (c == 'R' || c == 'H' || c == 'S' || c == 'A')
                found.push_back(c);
        std::sort(found.begin(), found.end());
        letters.push_back(found);
    }
    return letters;
}

TEST(WineReadsTheRecord, Version5RewrittenByTheProgramShowsItsBitsToWine)
{
    std::string wine = test::findProgram("wine64");
    if (wine.empty() && ::access("/usr/lib/wine/wine64", X_OK) == 0)
        wine = "/usr/lib/wine/wine64";
    if (wine.empty())
        GTEST_SKIP() << "wine64 is not installed (scripts/install-deps.sh installs it)";
    test::TempTree tree;
    const std::string asSambaWrote = tree.addFile("samba.txt", "from Samba");
    test::setRecord(asSambaWrote, test::SambaV5HiddenArchive);
    const std::string rewritten = tree.addFile("rewritten.txt", "from Samba");
    test::setRecord(rewritten, test::SambaV5HiddenArchive);
    FileSystemService().getfile(rewritten).setAttributes(Bits::ReadOnly | Bits::Hidden | Bits::System | Bits::Archive);
    // Samba manages the file: read-only lives in its record, the permission stays.
    EXPECT_EQ(test::modeOf(rewritten), 0644u);

    // Samba's version 5 leaves the text empty: Wine sees a plain file (an
    // archive) where Samba sees hidden. The rewritten record's text shows
    // hidden and system; Wine takes read-only from the permission alone, so
    // a file that Samba manages shows it to Samba's clients, not to Wine.
    EXPECT_EQ(wineLetters(tree, wine, {asSambaWrote, rewritten}), (std::vector<std::string>{"A", "AHS"}));
}

} // namespace
} // namespace nerika
