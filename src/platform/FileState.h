#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nerika {

// Everything that a change of attributes can touch on one file, as stored:
// what an undo needs to put the file back exactly.
struct FileState {
    // One attribute record as the volume keeps it (an extended attribute on
    // POSIX), byte for byte.
    struct Record {
        std::string name;
        std::string bytes;
        friend bool operator==(const Record&, const Record&) = default;
    };

    // The four bits of AttributeBits::All as the file reads.
    std::uint32_t attributes = 0;
    // The permission bits (07777) on POSIX; 0 where the platform has none.
    std::uint32_t permissions = 0;
    // The attribute records the file has, in a fixed order of names; empty
    // where it has none (or the platform keeps the bits elsewhere). A record
    // listed without bytes is one that the file did not have, listed because
    // the change may make it.
    std::vector<Record> records;
    // The file itself (its device and inode on POSIX; 0 where the platform
    // gives none), so that another file put in its place reads differently.
    std::uint64_t device = 0;
    std::uint64_t inode = 0;

    // The record named `name`, or nullptr where none is listed.
    const Record* record(std::string_view name) const
    {
        for (const Record& listed : records)
            if (listed.name == name)
                return &listed;
        return nullptr;
    }
    Record* record(std::string_view name)
    {
        return const_cast<Record*>(static_cast<const FileState&>(*this).record(name));
    }

    friend bool operator==(const FileState&, const FileState&) = default;
};

} // namespace nerika
