// nerika-bench-tree FOLDER: builds the collection benchmark's tree (100,000
// files in 1,000 folders) inside the existing, empty FOLDER.

#include <cstdio>
#include <exception>

#include "BenchTrees.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: nerika-bench-tree FOLDER\n");
        return 2;
    }
    try {
        nerika::bench::makeCollectionTree(argv[1]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "nerika-bench-tree: %s\n", error.what());
        return 1;
    }
    return 0;
}
