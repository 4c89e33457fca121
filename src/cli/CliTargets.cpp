/*
 * Finds the files that list and change work on. readList turns the text behind --files-from into
 * paths, and collect walks paths in order: a folder goes through GetSelectedFileModule, a single
 * file through that module's own filter functions, so one filter rule serves both. The collect
 * that fills an array is the other one with a `take` that appends and never stops. readList
 * reports trouble by throwing Failure, collect by returning false with `failure` filled.
 */
#include "cli/CliTargets.h"

#include <cerrno>
#include <cstdio>
#include <istream>
#include <iterator>
#include <system_error>

#include "file_selection/GetSelectedFileModule.h"
#include "platform/Failure.h"
#include "platform/FileSystemService.h"
#include "platform/NativePath.h"
#include "platform/PathParts.h"

namespace nerika::cli {

namespace {

std::string readAll(const std::string& from, std::istream& in)
{
    // Only the exact text "-" means standard input; a file of that name can be given as "./-".
    if (from == "-")
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::FILE* file = std::fopen(from.c_str(), "rb");
    if (!file) {
        const int error = errno;
        throw Failure(from, Failure::Operation::ReadList, error, std::system_category().message(error));
    }
    std::string text;
    char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        text.append(buffer, n);
    const bool failed = std::ferror(file) != 0;
    // errno is saved before fclose, which may overwrite it, and the file is closed before the
    // throw because a FILE* does not close itself.
    const int error = errno;
    std::fclose(file);
    if (failed)
        throw Failure(from, Failure::Operation::ReadList, error, std::system_category().message(error));
    return text;
}

// The name of a path: what follows its last separator.
std::string nameOf(const std::string& path)
{
    const std::size_t separator = path.find_last_of(NativePath::Separator);
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

} // namespace

std::vector<std::string> CliTargets::readList(const std::string& from, bool nullSeparated, std::istream& in)
{
    const std::string text = readAll(from, in);
    const char separator = nullSeparated ? '\0' : '\n';
    std::vector<std::string> paths;
    std::size_t start = 0;
    while (start < text.size()) {
        // The last path needs no separator after it: its end becomes the text's size, and `start`
        // then moves past it and ends the loop. "a\n\nb" gives "a" and "b".
        std::size_t end = text.find(separator, start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            paths.emplace_back(text, start, end - start);
        start = end + 1;
    }
    return paths;
}

bool CliTargets::collect(const CliOptions& options, const std::vector<std::string>& paths, PathArray& targets,
                         Failure& failure)
{
    return collect(
        options, paths,
        [&targets](std::string_view path) {
            targets.push_back(path);
            return true;
        },
        failure);
}

bool CliTargets::collect(const CliOptions& options, const std::vector<std::string>& paths,
                         const std::function<bool(std::string_view path)>& take, Failure& failure)
{
    const FileSystemService fileSystem;
    const auto mask = static_cast<std::int16_t>(options.filterBits);
    for (const std::string& path : paths) {
        // The normalized form serves the folder test and the walk; a single file is opened and
        // handed on as it was written.
        const std::string folder = PathParts::normalizeFolder(path);
        if (fileSystem.folderexists(folder)) {
            PathArray found = makePathArray();
            PathArray folders = makePathArray();
            GetSelectedFileModule collector;
            bool taking = true;
            // `taking` keeps take's last answer beyond the call, so that a stop can be told from a
            // folder that has simply run out.
            collector.fileSelected = [&](std::string_view file) { return taking = take(file); };
            const bool collected = collector.CollectSelectedFiles(folder, found, folders, options.extension, mask,
                                                                  options.wholeTree, options.exactMatch);
            if (!collected) {
                failure = collector.Failure;
                return false;
            }
            // A stop also skips the remaining paths, and it counts as success.
            if (!taking)
                return true;
            continue;
        }
        try {
            // The attributes are read in either case, so a path that cannot be opened ends the
            // collection with a failure. FilePasses gets them only when the filter looks at them,
            // and 0 otherwise.
            const bool needsAttributes = GetSelectedFileModule::FilterReadsAttributes(mask, options.exactMatch);
            // Opened as the change opens it: a regular file, reached without links.
            const std::uint32_t attributes = fileSystem.getfile(path).Attributes();
            if (GetSelectedFileModule::FilePasses(nameOf(path), needsAttributes ? attributes : 0, options.extension,
                                                  mask, options.exactMatch)
                && !take(path))
                return true;
        } catch (const std::exception& error) {
            // `take` runs inside this try too, so an exception from it becomes a failure of this
            // path, unless the failure already names one.
            failure = Failure::of(error);
            if (failure.path().empty())
                failure = failure.withPath(path);
            return false;
        }
    }
    return true;
}

} // namespace nerika::cli
