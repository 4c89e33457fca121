/*
 * Checks results on the disk after the work: attribute words against an expected value, and a
 * copied folder against its source. The folder check lists both sides as sorted relative paths,
 * walks the source list to find missing or differing files, and compares the counts last. Problems
 * come back as a number or a text, and files that cannot be read count as differing.
 */
#include "ReadBack.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/Failure.h"
#include "platform/FileSystemService.h"

namespace nerika::bench {

namespace {

namespace fs = std::filesystem;

// The regular files below `root`, as paths relative to it, sorted.
std::vector<fs::path> regularFilesBelow(const fs::path& root, std::error_code& error)
{
    std::vector<fs::path> files;
    // A failure to open or advance the walk ends the loop and returns the files found so far, so
    // the caller must look at `error` before using the list.
    for (fs::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
        if (it->is_regular_file(error))
            files.push_back(it->path().lexically_relative(root));
    }
    std::sort(files.begin(), files.end());
    return files;
}

bool sameBytes(const fs::path& a, const fs::path& b)
{
    std::ifstream in1(a, std::ios::binary);
    std::ifstream in2(b, std::ios::binary);
    if (!in1 || !in2)
        return false;
    // With both ends given, equal also returns false when one file is merely the beginning of the
    // other.
    return std::equal(std::istreambuf_iterator<char>(in1), std::istreambuf_iterator<char>(),
                      std::istreambuf_iterator<char>(in2), std::istreambuf_iterator<char>());
}

} // namespace

std::size_t countAttributesDiffering(const std::vector<std::string>& paths, std::uint32_t mask,
                                     std::uint32_t expected, std::size_t stride)
{
    const FileSystemService fileSystem;
    std::size_t differing = 0;
    const auto check = [&](const std::string& path) {
        try {
            // Both sides are masked, so bits outside `mask` never count: with mask 0x1, the words
            // 0x1 and 0x3 agree.
            if ((fileSystem.getfile(path).Attributes() & mask) != (expected & mask))
                ++differing;
        } catch (const Failure&) {
            ++differing;
        }
    };
    // A stride of 0 is taken as 1, as the loop would otherwise never advance; a stride of 3 over 8
    // paths checks 0, 3 and 6.
    for (std::size_t i = 0; i < paths.size(); i += std::max<std::size_t>(stride, 1))
        check(paths[i]);
    return differing;
}

std::string differenceOfCopy(const std::string& source, const std::string& copy, std::size_t contentStride)
{
    std::error_code error;
    const std::vector<fs::path> original = regularFilesBelow(source, error);
    if (error)
        return "cannot list " + source + ": " + error.message();
    const std::vector<fs::path> copied = regularFilesBelow(copy, error);
    if (error)
        return "cannot list " + copy + ": " + error.message();
    for (std::size_t i = 0; i < original.size(); ++i) {
        const fs::path from = fs::path(source) / original[i];
        const fs::path to = fs::path(copy) / original[i];
        if (!std::binary_search(copied.begin(), copied.end(), original[i]))
            return to.string() + " is missing";
        std::error_code fromError;
        std::error_code toError;
        // file_size returns the same value for every failure, so two failed calls would look
        // equal; the error codes catch that.
        if (fs::file_size(from, fromError) != fs::file_size(to, toError) || fromError || toError)
            return to.string() + " differs in size from " + from.string();
        // The test for 0 turns the byte comparison off and also keeps the remainder from dividing
        // by zero.
        if (contentStride != 0 && i % contentStride == 0 && !sameBytes(from, to))
            return to.string() + " differs in its bytes from " + from.string();
    }
    // Every source file has been found in the copy by now, so a different count can only mean
    // extra files in the copy.
    if (copied.size() != original.size())
        return copy + " holds " + std::to_string(copied.size()) + " files, " + source + " " +
               std::to_string(original.size());
    return {};
}

} // namespace nerika::bench
