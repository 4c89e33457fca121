/*
 * Rewrites a name for display, one UTF-8 sequence at a time. escaped takes each sequence's length
 * from Utf8Text, decodes it, and then copies its bytes or passes them to appendControl or
 * appendOctal. The index moves on by at least one byte each round, so the loop ends on malformed
 * input too.
 */
#include "platform/TerminalText.h"

#include "platform/Utf8Text.h"

namespace nerika::TerminalText {

namespace {

void appendOctal(std::string& out, unsigned char byte)
{
    // Writes three digits even for small values, so that a digit following in the name isn't read
    // as part of the escape: 0x1B gives \033.
    out.push_back('\\');
    out.push_back(static_cast<char>('0' + ((byte >> 6) & 7)));
    out.push_back(static_cast<char>('0' + ((byte >> 3) & 7)));
    out.push_back(static_cast<char>('0' + (byte & 7)));
}

void appendControl(std::string& out, unsigned char byte)
{
    switch (byte) {
    case '\a':
        out += "\\a";
        return;
    case '\b':
        out += "\\b";
        return;
    case '\t':
        out += "\\t";
        return;
    case '\n':
        out += "\\n";
        return;
    case '\v':
        out += "\\v";
        return;
    case '\f':
        out += "\\f";
        return;
    case '\r':
        out += "\\r";
        return;
    default:
        appendOctal(out, byte);
    }
}

} // namespace

std::string escaped(std::string_view name)
{
    std::string out;
    out.reserve(name.size());
    for (std::size_t i = 0; i < name.size();) {
        const std::string_view rest = name.substr(i);
        const std::size_t length = Utf8Text::sequenceLength(rest);
        // Just one byte is given up here, so a valid sequence right after it is still recognised:
        // 0xFF followed by "a" gives \377a.
        if (length == 0) {
            appendOctal(out, static_cast<unsigned char>(name[i]));
            ++i;
            continue;
        }
        const char32_t point = Utf8Text::decode(rest, length);
        if (point < 0x20 || point == 0x7F) {
            appendControl(out, static_cast<unsigned char>(point));
#ifndef _WIN32
        } else if (point == '\\') {
            // The separator on Windows; on POSIX doubled, so that an escape
            // above cannot be mistaken for a name's own text.
            out += "\\\\";
#endif
        } else if (point >= 0x80 && point <= 0x9F) {
            // These points take two bytes in UTF-8, and each gets its own escape: U+009B is C2 9B
            // and becomes \302\233.
            for (std::size_t k = 0; k < length; ++k)
                appendOctal(out, static_cast<unsigned char>(name[i + k]));
        } else {
            out.append(rest.substr(0, length));
        }
        i += length;
    }
    return out;
}

} // namespace nerika::TerminalText
