/*
 * Turns bytes into hexadecimal text and back, two digits a byte, with hexOf built on appendHex and
 * fromHex on hexDigit.
 */
#include "platform/HexText.h"

namespace nerika {

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string hexOf(std::string_view bytes)
{
    std::string out;
    appendHex(out, bytes);
    return out;
}

void appendHex(std::string& out, std::string_view bytes)
{
    static constexpr char Digits[] = "0123456789abcdef";
    const std::size_t at = out.size();
    // Growing once lets the loop write through a bare pointer; `bytes` must not view `out`, whose
    // storage may move here.
    out.resize(at + bytes.size() * 2);
    char* digit = out.data() + at;
    for (const char c : bytes) {
        // Where char is signed, 0xE9 would be negative and index before Digits.
        const auto byte = static_cast<unsigned char>(c);
        *digit++ = Digits[byte >> 4];
        *digit++ = Digits[byte & 0xF];
    }
}

bool fromHex(std::string_view digits, std::string& bytes)
{
    if (digits.size() % 2 != 0)
        return false;
    // An odd length leaves `bytes` untouched; a bad digit leaves the bytes decoded before it.
    bytes.clear();
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        const int high = hexDigit(digits[i]);
        const int low = hexDigit(digits[i + 1]);
        if (high < 0 || low < 0)
            return false;
        bytes.push_back(static_cast<char>((high << 4) | low));
    }
    return true;
}

} // namespace nerika
