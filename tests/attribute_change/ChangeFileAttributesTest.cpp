/*
 * Changes real files in a temporary folder with ChangeFileAttributes and reads the attributes back
 * through FileSystemService, so that a true result alone does not pass. The braced triple holds
 * the bits to set, the bits to clear and whether the others are kept. Paths that are missing, a
 * folder or a symbolic link have to give false.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/TempTree.h"
#include "attribute_change/FileAttributesChangeModule.h"
#include "platform/AttributeBits.h"
#include "platform/FileSystemService.h"

namespace nerika {
namespace {

using test::TempTree;

std::uint32_t attributesOf(const std::string& path)
{
    // Bits outside the four attributes are dropped, so the comparisons below hold whatever else
    // the word carries.
    return FileSystemService().getfile(path).Attributes() & AttributeBits::All;
}

void setAttributesOf(const std::string& path, std::uint32_t attributes)
{
    // The starting word is written without ChangeFileAttributes, so the set-up does not depend on
    // the function under test.
    FileSystemService().getfile(path).setAttributes(attributes);
}

TEST(ChangeFileAttributesTest, MissingFileFailsAndNothingAppears)
{
    TempTree tree;
    const std::string missing = tree.path("gone.txt");
    // With keep true this request has nothing to change, and still the missing file must be
    // reported as a failure.
    for (const bool keep : {true, false}) {
        Failure reason;
        EXPECT_FALSE(ChangeFileAttributes(missing, {0, 0, keep}, reason));
        EXPECT_EQ(reason.path(), missing);
        EXPECT_FALSE(reason.systemError().empty());
        EXPECT_FALSE(ChangeFileAttributes(missing, {2, 1, keep}));
    }
    EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST(ChangeFileAttributesTest, FolderIsNotAFile)
{
    TempTree tree;
    const std::string folder = tree.addFolder("sub");
    // The folder exists, so this failure comes from what the path is, not from its absence.
    EXPECT_FALSE(ChangeFileAttributes(folder, {2, 0, true}));
}

TEST(ChangeFileAttributesTest, ChangesARealFile)
{
    TempTree tree;
    const std::string file = tree.addFile("a.txt", "content");
    // Each step below starts from the word the one before it left: 34, 1, 2, 2, then 0. Reordering
    // them changes the expected values.
    setAttributesOf(file, AttributeBits::Hidden | AttributeBits::Archive);

    // Read-only set, everything else cleared: 34 becomes 1.
    EXPECT_TRUE(ChangeFileAttributes(file, {1, 0, false}));
    EXPECT_EQ(attributesOf(file), AttributeBits::ReadOnly);

    // Hidden set and read-only cleared, the rest kept.
    EXPECT_TRUE(ChangeFileAttributes(file, {2, 1, true}));
    EXPECT_EQ(attributesOf(file), AttributeBits::Hidden);

    // Nothing ticked and keep: the file stays as it is.
    EXPECT_TRUE(ChangeFileAttributes(file, {0, 0, true}));
    EXPECT_EQ(attributesOf(file), AttributeBits::Hidden);

    // Nothing ticked without keep: every attribute goes.
    EXPECT_TRUE(ChangeFileAttributes(file, {0, 0, false}));
    EXPECT_EQ(attributesOf(file), 0u);
}

TEST(ChangeFileAttributesTest, OwnReadOnlyFileCanBeMadeHiddenAsOrdinaryUser)
{
    if (!test::runningAsOrdinaryUser())
        GTEST_SKIP() << "root may write any file; this needs an ordinary user";
    TempTree tree;
    const std::string file = tree.addFile("locked.txt", "content");
    setAttributesOf(file, AttributeBits::ReadOnly);

    // The file is already read-only when the hidden bit is added, and its owner must still
    // succeed: 1 becomes 3.
    EXPECT_TRUE(ChangeFileAttributes(file, {AttributeBits::Hidden, 0, true}));
    EXPECT_EQ(attributesOf(file), AttributeBits::ReadOnly | AttributeBits::Hidden);

    // And back: read-only cleared, hidden kept.
    EXPECT_TRUE(ChangeFileAttributes(file, {0, AttributeBits::ReadOnly, true}));
    EXPECT_EQ(attributesOf(file), AttributeBits::Hidden);
}

TEST(ChangeFileAttributesTest, SymbolicLinkIsNotChanged)
{
#ifdef _WIN32
    GTEST_SKIP() << "links need rights on Windows";
#else
    TempTree tree;
    const std::string file = tree.addFile("real.txt");
    const std::string link = tree.path("link.txt");
    std::filesystem::create_symlink(file, link);

    EXPECT_FALSE(ChangeFileAttributes(link, {AttributeBits::Hidden, 0, true}));
    // The target is read by its own path. Had the change followed the link, this would be Hidden
    // instead of 0.
    EXPECT_EQ(attributesOf(file), 0u);
#endif
}

} // namespace
} // namespace nerika
