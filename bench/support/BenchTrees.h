#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/File.h"

namespace nerika::test {
class TempTree;
}

// The files and folder trees that the benchmarks run on (and
// bench/compare-find.sh, through nerika-bench-tree). Each benchmark makes
// them inside its own scratch folder, a test::TempTree.

namespace nerika::bench {

// 10 folders below the root, each holding 99 folders: 1,000 folders. Each of
// them holds 100 empty files: 100,000 files, every second one *.txt and the
// others *.dat; every tenth file is hidden.
inline constexpr int TopFolders = 10;
inline constexpr int FoldersPerTopFolder = 99;
inline constexpr int FilesPerFolder = 100;
inline constexpr int CollectionTreeFolders = TopFolders * (1 + FoldersPerTopFolder);
inline constexpr int CollectionTreeFiles = CollectionTreeFolders * FilesPerFolder;
inline constexpr int CollectionTreeTxtFiles = CollectionTreeFiles / 2;
inline constexpr int CollectionTreeHiddenFiles = CollectionTreeFiles / 10;

// Builds the tree inside the existing folder `root`.
void makeCollectionTree(const std::string& root);

// Trees of 10,000, 100,000 or 1,000,000 files for the benchmarks that show
// how a collection grows: 100 empty files a folder, in 10 folders below the
// root that hold the rest of the folders (the root holds no file). One file
// in ten is *.txt (the others *.dat), and another one in ten is hidden.
struct SizedTree {
    int files = 0;
    // Every folder below the root (what the collector's walk counts).
    int folders = 0;
    int txtFiles = 0;
    int hiddenFiles = 0;
};

// The shape of the tree with `files` files, a multiple of 1,000.
SizedTree sizedTreeShape(int files);

// Builds that tree inside the existing, empty folder `root`.
void makeSizedTree(const std::string& root, int files);

// The folder of that tree inside the kept scratch folder ($NERIKA_BENCH_SCRATCH,
// or /tmp/nerika-bench-trees): built on first use and left there for later
// runs, since a tree of 1,000,000 files takes a minute to make. A tree whose
// building did not finish is made again.
std::string keptSizedTree(int files);

// `count` empty files target-00000.txt, target-00001.txt, ... directly in the
// existing folder `folder`; returns their paths in that order.
std::vector<std::string> makeFlatFiles(const std::string& folder, int count);

// Such flat files in a scratch folder of their own, with their paths and
// their File objects in the same order; the folder goes with the object or
// at clear().
struct FlatFileSet {
    FlatFileSet();
    ~FlatFileSet();

    // False (with the reason on standard error) when the folder does not
    // hold the `count` files afterwards.
    bool make(int count);
    void clear();

    std::unique_ptr<test::TempTree> scratch;
    std::vector<std::string> paths;
    std::vector<File> files;
};

// Creates (or empties) the file at `path` and writes `content` into it;
// throws when it cannot.
void makeFile(const std::string& path, std::string_view content = {});

} // namespace nerika::bench
