// nerika-bench-tree FOLDER [FILES]: builds the collection benchmark's tree
// (100,000 files in 1,000 folders) inside the existing, empty FOLDER; with
// FILES (10000, 100000, 1000000, ...), the sized tree of that many files.

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "BenchTrees.h"

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: nerika-bench-tree FOLDER [FILES]\n");
        return 2;
    }
    try {
        if (argc == 3)
            nerika::bench::makeSizedTree(argv[1], std::atoi(argv[2]));
        else
            nerika::bench::makeCollectionTree(argv[1]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "nerika-bench-tree: %s\n", error.what());
        return 1;
    }
    return 0;
}
