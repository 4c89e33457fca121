#include "BenchTrees.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "platform/AttributeBits.h"
#include "platform/FileSystemService.h"
#include "platform/NativePath.h"

namespace nerika::bench {

namespace {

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

void makeFile(const std::string& path, std::string_view content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

std::vector<std::string> makeFlatFiles(const std::string& folder, int count)
{
    std::vector<std::string> paths;
    paths.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        paths.push_back(NativePath::join(folder, numbered("target-%05d.txt", i)));
        makeFile(paths.back());
    }
    return paths;
}

} // namespace nerika::bench
