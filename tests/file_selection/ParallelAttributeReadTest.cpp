#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "CollectorFixtures.h"
#include "file_selection/GetSelectedFileModule.h"
#include "platform/AttributeBits.h"
#include "platform/FileSystemService.h"
#include "platform/NativePath.h"
#include "support/ManyFiles.h"
#include "support/TempTree.h"

// A collection that reads attributes does so on worker threads. Whatever the
// tree and the filter, the outcome must be the one that reading every file in
// turn in the caller's thread gives: the result, both counters, both tables
// (entries past the last one written included) and the failure's reason.

namespace nerika {
namespace {

using test::TempTree;

// Files per folder of the test tree, in pre-order: folders of several
// batches of reads, a small one and an empty one.
struct FolderLayout {
    const char* relative;
    int txt;
    int dat;
};
const FolderLayout Folders[] = {
    {"", 400, 200}, {"a", 150, 150}, {"a/x", 700, 30}, {"b", 3, 2}, {"c", 0, 0}, {"d", 600, 300},
};

// Files whose record cannot be read, as "folder/name" (all *.txt files).
struct TreeCase {
    const char* name;
    std::vector<std::string> broken;
};

const TreeCase Trees[] = {
    {"clean", {}},
    {"brokenInTheMiddle", {"a/x/t000350.txt"}},
    {"brokenFirstFile", {"d000000.dat"}},
    {"brokenLastFile", {"d/t000599.txt"}},
    {"twoBrokenTheFirstCounts", {"a/t000149.txt", "d/t000003.txt"}},
};

struct FilterCase {
    const char* name;
    const char* extension;
    std::int16_t mask;
    bool exact;
};

const FilterCase Filters[] = {
    {"partialHidden", "", AttributeBits::Hidden, false},
    {"partialHiddenTxt", "txt", AttributeBits::Hidden, false},
    {"partialReadOnlySystemTXT", "TXT", AttributeBits::ReadOnly | AttributeBits::System, false},
    {"exactNothingSet", "", 0, true},
    {"exactReadOnlyArchive", "", AttributeBits::ReadOnly | AttributeBits::Archive, true},
    {"exactHiddenDat", "dat", AttributeBits::Hidden, true},
};

// An attribute word for the n-th file, so that every filter selects some of
// the files and leaves others.
std::uint32_t patternFor(int n)
{
    std::uint32_t value = 0;
    if (n % 3 == 0)
        value |= AttributeBits::Hidden;
    if (n % 5 == 0)
        value |= AttributeBits::ReadOnly;
    if (n % 4 == 0)
        value |= AttributeBits::Archive;
    if (n % 7 == 0)
        value |= AttributeBits::System;
    return value;
}

std::string lowerCase(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// Builds the tree of every row once: <root>/<tree name>/<Folders>.
class ParallelAttributeReadTest
    : public testing::TestWithParam<std::tuple<TreeCase, FilterCase>> {
protected:
    static void SetUpTestSuite()
    {
        trees = new TempTree;
        for (const TreeCase& treeCase : Trees) {
            if (!buildTree(*trees, treeCase))
                recordsUnsupported = true;
        }
    }

public:
    // <root>/<tree name>/<Folders>, with the tree's broken records; false when
    // the records cannot be written here.
    static bool buildTree(const TempTree& root, const TreeCase& treeCase)
    {
        std::vector<std::string> paths;
        for (const FolderLayout& layout : Folders) {
            const std::string folder =
                root.addFolder(std::string(treeCase.name) + (*layout.relative ? "/" : "") + layout.relative);
            for (const std::string& name : test::addEmptyFiles(folder, "d", layout.dat, ".dat"))
                paths.push_back(NativePath::join(folder, name));
            for (const std::string& name : test::addEmptyFiles(folder, "t", layout.txt, ".txt"))
                paths.push_back(NativePath::join(folder, name));
        }
        // The broken records go in while every file is still writable.
        bool written = true;
        std::vector<std::string> brokenPaths;
        for (const std::string& broken : treeCase.broken) {
            brokenPaths.push_back(root.path(std::string(treeCase.name) + "/" + broken));
            written = test::writeRawDosRecord(brokenPaths.back(), "not a record") && written;
        }
        const FileSystemService fileSystem;
        for (std::size_t n = 0; n < paths.size(); ++n) {
            const std::uint32_t value = patternFor(static_cast<int>(n));
            if (value != 0 && std::find(brokenPaths.begin(), brokenPaths.end(), paths[n]) == brokenPaths.end())
                fileSystem.getfile(paths[n]).setAttributes(value);
        }
        return written;
    }

protected:
    static void TearDownTestSuite()
    {
        delete trees;
        trees = nullptr;
    }

    struct Outcome {
        bool result = false;
        std::int32_t FileCount = 0;
        std::int32_t FolderCount = 0;
        PathArray TargetFiles;
        PathArray FolderList;
        nerika::Failure Failure;
    };

    static Outcome collect(const std::string& start, const FilterCase& filter, unsigned readers)
    {
        Outcome outcome;
        // Tables that hold entries from before, as a caller that did not
        // clear them would pass.
        outcome.TargetFiles.assign(3000, "before");
        outcome.FolderList.assign(8, "before");
        GetSelectedFileModule collector;
        collector.attributeReaders = readers;
        outcome.result = collector.CollectSelectedFiles(start, outcome.TargetFiles, outcome.FolderList,
                                                        filter.extension, filter.mask, true, filter.exact);
        outcome.FileCount = collector.FileCount;
        outcome.FolderCount = collector.FolderCount;
        outcome.Failure = collector.Failure;
        return outcome;
    }

    static TempTree* trees;
    static bool recordsUnsupported;
};

TempTree* ParallelAttributeReadTest::trees = nullptr;
bool ParallelAttributeReadTest::recordsUnsupported = false;

TEST_P(ParallelAttributeReadTest, GivesWhatReadingInTurnGives)
{
    const auto& [treeCase, filter] = GetParam();
    if (recordsUnsupported)
        GTEST_SKIP() << "no user.DOSATTRIB here";
    const std::string start = trees->path(treeCase.name);

    const Outcome inTurn = collect(start, filter, 1);
    // The rows are meant to fail part-way where a broken file is reached.
    bool reachesBroken = false;
    for (const std::string& broken : treeCase.broken)
        reachesBroken = reachesBroken || *filter.extension == '\0'
            || lowerCase(GetSelectedFileModule::GetExtension(broken)) == lowerCase(filter.extension);
    ASSERT_EQ(inTurn.result, !reachesBroken);
    EXPECT_EQ(inTurn.Failure.empty(), inTurn.result);

    for (const unsigned readers : {2u, 16u, 0u}) {
        SCOPED_TRACE("readers " + std::to_string(readers));
        const Outcome parallel = collect(start, filter, readers);
        EXPECT_EQ(parallel.result, inTurn.result);
        EXPECT_EQ(parallel.FileCount, inTurn.FileCount);
        EXPECT_EQ(parallel.FolderCount, inTurn.FolderCount);
        EXPECT_EQ(parallel.TargetFiles, inTurn.TargetFiles);
        EXPECT_EQ(parallel.FolderList, inTurn.FolderList);
        EXPECT_EQ(parallel.Failure, inTurn.Failure);
    }
}

// A folder that cannot be listed, before or after a file whose record cannot
// be read: whichever comes first in the scan's order ends the collection.
TEST(ParallelListingFailureTest, FirstFailureInScanOrderCountsAsOrdinaryUser)
{
    if (!test::runningAsOrdinaryUser())
        GTEST_SKIP() << "root lists any folder; this needs an ordinary user";
    struct Case {
        TreeCase tree;
        const char* locked;
        const char* reasonNames;
    };
    const Case cases[] = {
        {{"lockedX", {}}, "a/x", "a/x"},
        {{"lockedXBrokenAfter", {"d/t000003.txt"}}, "a/x", "a/x"},
        {{"lockedDBrokenBefore", {"a/x/t000350.txt"}}, "d", "t000350.txt"},
    };
    const FilterCase filter{"partialHidden", "", AttributeBits::Hidden, false};
    TempTree root;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tree.name);
        if (!ParallelAttributeReadTest::buildTree(root, c.tree))
            GTEST_SKIP() << "no user.DOSATTRIB here";
        const std::string start = root.path(c.tree.name);
        ASSERT_TRUE(test::setMode(NativePath::join(start, c.locked), 0));

        const auto collect = [&](unsigned readers, PathArray& TargetFiles, PathArray& FolderList,
                                 GetSelectedFileModule& collector) {
            collector.attributeReaders = readers;
            return collector.CollectSelectedFiles(start, TargetFiles, FolderList, filter.extension, filter.mask, true,
                                                  filter.exact);
        };
        PathArray inTurnTargets;
        PathArray inTurnFolders;
        GetSelectedFileModule inTurn;
        ASSERT_FALSE(collect(1, inTurnTargets, inTurnFolders, inTurn));
        EXPECT_GT(inTurn.FileCount, 0);
        EXPECT_NE(inTurn.Failure.text().find(c.reasonNames), std::string::npos) << inTurn.Failure.text();

        for (const unsigned readers : {2u, 16u}) {
            SCOPED_TRACE("readers " + std::to_string(readers));
            PathArray TargetFiles;
            PathArray FolderList;
            GetSelectedFileModule parallel;
            EXPECT_FALSE(collect(readers, TargetFiles, FolderList, parallel));
            EXPECT_EQ(parallel.FileCount, inTurn.FileCount);
            EXPECT_EQ(parallel.FolderCount, inTurn.FolderCount);
            EXPECT_EQ(TargetFiles, inTurnTargets);
            EXPECT_EQ(FolderList, inTurnFolders);
            EXPECT_EQ(parallel.Failure, inTurn.Failure);
        }
        ASSERT_TRUE(test::setMode(NativePath::join(start, c.locked), 0755));
    }
}

INSTANTIATE_TEST_SUITE_P(TreesAndFilters, ParallelAttributeReadTest,
                         testing::Combine(testing::ValuesIn(Trees), testing::ValuesIn(Filters)),
                         [](const testing::TestParamInfo<std::tuple<TreeCase, FilterCase>>& testCase) {
                             return std::string(std::get<0>(testCase.param).name) + "_"
                                 + std::get<1>(testCase.param).name;
                         });

} // namespace
} // namespace nerika
