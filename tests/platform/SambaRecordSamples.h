#pragma once

// Attribute records as Samba writes them into user.DOSATTRIB, for the tests
// that parse, write or copy them.

#include <initializer_list>
#include <string>

namespace nerika::test {

// The bytes of `values`, in order.
inline std::string bytes(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values)
        out.push_back(static_cast<char>(v));
    return out;
}

// Samba 4.17 for a hidden, system file: version 5, valid_flags 0x11,
// attribute word 6, then the creation time.
inline const std::string Samba5HiddenSystem = bytes({0x00, 0x00, 0x05, 0x00, 0x05, 0x00, 0x00, 0x00,
                                                     0x11, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00,
                                                     0x80, 0x3b, 0x6f, 0x2c, 0x91, 0x5c, 0xd9, 0x01});

} // namespace nerika::test
