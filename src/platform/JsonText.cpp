/*
 * Writes bytes as one quoted JSON string, taking runs of plain ASCII whole and the rest one UTF-8
 * sequence or stray byte at a time.
 */
#include "platform/JsonText.h"

#include "platform/Utf8Text.h"

namespace nerika::JsonText {

namespace {

constexpr const char* Digits = "0123456789abcdef";

void appendUnicodeEscape(std::string& out, unsigned value)
{
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4)
        out.push_back(Digits[(value >> shift) & 0xF]);
}

} // namespace

void appendString(std::string& out, std::string_view bytes)
{
    out.push_back('"');
    for (std::size_t i = 0; i < bytes.size();) {
        // A run of printable ASCII that needs no escape goes in at once.
        std::size_t plain = i;
        while (plain < bytes.size()) {
            const auto byte = static_cast<unsigned char>(bytes[plain]);
            if (byte < 0x20 || byte >= 0x7F || byte == '"' || byte == '\\')
                break;
            ++plain;
        }
        if (plain > i) {
            out.append(bytes.substr(i, plain - i));
            i = plain;
            continue;
        }
        // The byte at `i` is now a control character, a quote, a backslash, DEL or 0x80 and above.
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
            // The C1 range is tested on the decoded point because its bytes alone don't show it:
            // U+0085 arrives as C2 85.
            if (point < 0x20 || (point >= 0x7F && point <= 0x9F))
                appendUnicodeEscape(out, static_cast<unsigned>(point));
            else
                out.append(rest.substr(0, length));
        }
        i += length;
    }
    out.push_back('"');
}

} // namespace nerika::JsonText
