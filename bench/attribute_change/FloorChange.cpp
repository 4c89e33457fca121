// nerika-floor-change FOLDER: sets the hidden bit of every regular file below
// FOLDER with the least that the change must do, the C floor of the change
// benchmarks (lgetxattr and lsetxattr of user.DOSATTRIB on whole paths), in one
// thread; links are not followed. For whole-program comparisons
// (bench/compare-copy.sh: `cp -a` followed by this).

#include <cstdio>

#include <ftw.h>

#include "FloorCalls.h"
#include "platform/AttributeBits.h"

namespace {

long failed = 0;

int visit(const char* path, const struct stat*, int type, struct FTW*)
{
    if (type == FTW_F) {
        const std::uint32_t word = nerika::bench::floorRead(path);
        if (!nerika::bench::floorWrite(path, word | nerika::AttributeBits::Hidden))
            ++failed;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: nerika-floor-change FOLDER\n");
        return 2;
    }
    if (::nftw(argv[1], visit, 64, FTW_PHYS) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    if (failed != 0) {
        std::fprintf(stderr, "nerika-floor-change: %ld files could not be changed\n", failed);
        return 1;
    }
    return 0;
}
