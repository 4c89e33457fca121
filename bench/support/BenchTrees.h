#pragma once

#include <string>
#include <string_view>
#include <vector>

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

// `count` empty files target-00000.txt, target-00001.txt, ... directly in the
// existing folder `folder`; returns their paths in that order.
std::vector<std::string> makeFlatFiles(const std::string& folder, int count);

// Creates (or empties) the file at `path` and writes `content` into it;
// throws when it cannot.
void makeFile(const std::string& path, std::string_view content = {});

} // namespace nerika::bench
