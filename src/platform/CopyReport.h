#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace nerika {

// What a tree copy tells its caller besides the files it copied; each list in
// the order of a copy in one thread.
struct CopyReport {
    // What ntfs-3g would have shown a copy as, had it kept the system
    // attribute (Interix's special files: an empty file as a FIFO, a 1-byte
    // file as a socket, some small files by their first bytes as a device or
    // a symbolic link).
    enum class Special : std::uint8_t { Fifo, Socket, Device, SymbolicLink };
    struct WithoutSystem {
        std::string path;
        Special wouldBe = Special::Fifo;

        friend bool operator==(const WithoutSystem&, const WithoutSystem&) = default;
    };

    // Entries that were not copied (FIFOs, devices, sockets), by their source paths.
    std::vector<std::string> leftOut;
    // Files copied as regular files but without their system attribute, by
    // their source paths.
    std::vector<WithoutSystem> withoutSystem;
};

} // namespace nerika
