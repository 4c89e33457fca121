/*
 * Builds the folder trees and flat file sets that benchmarks run on. Names come from a running
 * number, so a given count gives the same paths at each build. One tree has a fixed size; the
 * other takes its file count, checks it and derives its folders from sizedTreeShape. keptSizedTree
 * puts that second tree in a scratch folder that outlives the process, with a mark file written
 * once the tree is built. FlatFileSet instead owns a temporary folder and drops it with the
 * object.
 */
#include "BenchTrees.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#include "platform/AttributeBits.h"
#include "platform/FileSystemService.h"
#include "platform/NativePath.h"
#include "support/TempTree.h"

namespace nerika::bench {

namespace {

// The format must hold exactly one int conversion; a name longer than 63 characters would be cut
// off.
std::string numbered(const char* format, int number)
{
    char name[64];
    std::snprintf(name, sizeof name, format, number);
    return name;
}

void fillFolder(const FileSystemService& fileSystem, const std::string& folder)
{
    for (int i = 0; i < FilesPerFolder; ++i) {
        const std::string path = NativePath::join(folder, numbered(i % 2 == 0 ? "file-%03d.txt" : "file-%03d.dat", i));
        makeFile(path);
        // Numbers 0, 10, 20 and so on are even, so the hidden files of this tree are all *.txt: 10
        // of the 100 in a folder.
        if (i % 10 == 0)
            fileSystem.getfile(path).setAttributes(AttributeBits::Hidden);
    }
}

} // namespace

void makeCollectionTree(const std::string& root)
{
    const FileSystemService fileSystem;
    for (int t = 0; t < TopFolders; ++t) {
        const std::string top = NativePath::join(root, numbered("top-%02d", t));
        std::filesystem::create_directory(top);
        fillFolder(fileSystem, top);
        for (int s = 0; s < FoldersPerTopFolder; ++s) {
            const std::string sub = NativePath::join(top, numbered("sub-%02d", s));
            std::filesystem::create_directory(sub);
            fillFolder(fileSystem, sub);
        }
    }
}

SizedTree sizedTreeShape(int files)
{
    SizedTree shape;
    shape.files = files;
    shape.folders = files / FilesPerFolder;
    shape.txtFiles = files / 10;
    shape.hiddenFiles = files / 10;
    return shape;
}

void makeSizedTree(const std::string& root, int files)
{
    const SizedTree shape = sizedTreeShape(files);
    if (files <= 0 || files % (TopFolders * FilesPerFolder) != 0)
        throw std::invalid_argument("a sized tree holds a multiple of 1,000 files");
    const FileSystemService fileSystem;
    // The top folder holds files itself and so counts as one of its share: 10,000 files need 100
    // folders, 10 for each top folder, which leaves 9 subfolders.
    const int subfolders = shape.folders / TopFolders - 1;
    const auto fill = [&fileSystem](const std::string& folder) {
        std::filesystem::create_directory(folder);
        for (int i = 0; i < FilesPerFolder; ++i) {
            const std::string path =
                NativePath::join(folder, numbered(i % 10 == 0 ? "file-%03d.txt" : "file-%03d.dat", i));
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (fd < 0)
                throw std::system_error(errno, std::generic_category(), "cannot create " + path);
            ::close(fd);
            // Remainder 5 never meets the remainder 0 that makes a *.txt, so the hidden files are
            // all *.dat and the two tenths do not overlap.
            if (i % 10 == 5)
                fileSystem.getfile(path).setAttributes(AttributeBits::Hidden);
        }
    };
    for (int t = 0; t < TopFolders; ++t) {
        const std::string top = NativePath::join(root, numbered("top-%02d", t));
        fill(top);
        for (int s = 0; s < subfolders; ++s)
            fill(NativePath::join(top, numbered("sub-%03d", s)));
    }
}

std::string keptSizedTree(int files)
{
    const char* configured = std::getenv("NERIKA_BENCH_SCRATCH");
    const std::filesystem::path scratch =
        configured && *configured ? std::filesystem::path(configured) : std::filesystem::path("/tmp/nerika-bench-trees");
    const std::filesystem::path tree = scratch / numbered("files-%d", files);
    // The mark lies beside the tree, so that nothing lists it.
    const std::filesystem::path complete = scratch / numbered("files-%d.complete", files);
    if (std::filesystem::exists(complete) && std::filesystem::is_directory(tree))
        return tree.string();
    // Leftovers of a broken build go first, because makeSizedTree expects an empty folder.
    std::filesystem::remove_all(tree);
    std::filesystem::create_directories(tree);
    std::fprintf(stderr, "building %d files in %d folders under %s (kept for later runs)\n", files,
                 sizedTreeShape(files).folders, tree.c_str());
    makeSizedTree(tree.string(), files);
    // Made only after makeSizedTree has returned; an earlier mark would let a later run take a
    // half-built tree for a finished one.
    makeFile(complete.string());
    return tree.string();
}

void makeFile(const std::string& path, std::string_view content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    // A failed open leaves the stream in its failed state and the write then does nothing, so this
    // one test reports that case too.
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

std::vector<std::string> makeFlatFiles(const std::string& folder, int count)
{
    std::vector<std::string> paths;
    paths.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        // Padding to five digits keeps the order by name equal to the order by number up to 99999.
        paths.push_back(NativePath::join(folder, numbered("target-%05d.txt", i)));
        makeFile(paths.back());
    }
    return paths;
}

// Defined here, where TempTree is a complete type: the header only declares it, and the unique_ptr
// needs the full type to delete it.
FlatFileSet::FlatFileSet() = default;
FlatFileSet::~FlatFileSet() = default;

bool FlatFileSet::make(int count)
{
    scratch = std::make_unique<test::TempTree>();
    paths = makeFlatFiles(scratch->root(), count);
    files = FileSystemService().getfolder(scratch->root()).Files();
    // Only the number of files is compared, not their names. After a false return the members stay
    // filled until clear() or the next make().
    if (files.size() != paths.size()) {
        std::fprintf(stderr, "the scratch folder does not hold the %d files\n", count);
        return false;
    }
    return true;
}

void FlatFileSet::clear()
{
    // The File objects and paths go before the folder they refer to, the same order in which the
    // destructor drops the members.
    files.clear();
    paths.clear();
    scratch.reset();
}

} // namespace nerika::bench
