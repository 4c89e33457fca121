/*
 * Writes byte strings as quoted JSON strings, and turns bytes into hex digits and back. Input need
 * not be valid UTF-8: appendString goes through it one sequence at a time and escapes a byte that
 * starts none, so the output stays plain text.
 */
#include "cli/JsonText.h"

#include "cli/Utf8Text.h"

namespace nerika::cli::JsonText {

namespace {

constexpr const char* Digits = "0123456789abcdef";

void appendUnicodeEscape(std::string& out, unsigned value)
{
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4)
        out.push_back(Digits[(value >> shift) & 0xF]);
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

void appendString(std::string& out, std::string_view bytes)
{
    out.push_back('"');
    for (std::size_t i = 0; i < bytes.size();) {
        const std::string_view rest = bytes.substr(i);
        const std::size_t length = Utf8Text::sequenceLength(rest);
        if (length == 0) {
            appendUnicodeEscape(out, 0xDC00u | static_cast<unsigned char>(bytes[i]));
            ++i;
            continue;
        }
        const char32_t point = Utf8Text::decode(rest, length);
        switch (point) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            // JSON demands escapes only below 0x20; DEL and the controls up to 0x9F are escaped as
            // well.
            if (point < 0x20 || (point >= 0x7F && point <= 0x9F))
                appendUnicodeEscape(out, static_cast<unsigned>(point));
            else
                out.append(rest.substr(0, length));
        }
        i += length;
    }
    out.push_back('"');
}

std::string hex(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        // Where char is signed, a byte from 0x80 up would otherwise index before the start of
        // Digits.
        const auto byte = static_cast<unsigned char>(c);
        out.push_back(Digits[byte >> 4]);
        out.push_back(Digits[byte & 0xF]);
    }
    return out;
}

bool fromHex(std::string_view digits, std::string& bytes)
{
    if (digits.size() % 2 != 0)
        return false;
    bytes.clear();
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        const int high = hexValue(digits[i]);
        const int low = hexValue(digits[i + 1]);
        // On a bad digit `bytes` keeps the pairs already read: "41zz" returns false and leaves
        // "A".
        if (high < 0 || low < 0)
            return false;
        bytes.push_back(static_cast<char>((high << 4) | low));
    }
    return true;
}

} // namespace nerika::cli::JsonText
