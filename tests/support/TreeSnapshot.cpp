/*
 * Turns a folder tree into a map of texts that two moments of a test can be compared by.
 * snapshotTree walks the tree without following links and describes each entry by its kind, with
 * attributesOf adding the attribute word for files.
 */
#include "support/TreeSnapshot.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/FileSystemService.h"

namespace fs = std::filesystem;

namespace nerika::test {

unsigned attributesOf(const std::string& path)
{
    return FileSystemService().getfile(path).Attributes();
}

TreeSnapshot snapshotTree(const std::string& folder)
{
    TreeSnapshot snapshot;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        const std::string relative = fs::relative(entry.path(), folder).generic_string();
        // Links are tested first, because is_directory() follows them and would record a link to a
        // folder as a folder.
        if (entry.is_symlink()) {
            snapshot[relative] = "link to " + fs::read_symlink(entry.path()).string();
        } else if (entry.is_directory()) {
            snapshot[relative] = "folder";
        } else {
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            snapshot[relative] = "file attributes " + std::to_string(attributesOf(entry.path().string()))
                                 + " content " + content;
        }
    }
    return snapshot;
}

} // namespace nerika::test
