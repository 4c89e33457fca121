#include "file_selection/TextCase.h"

#include <cstdint>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <clocale>
#include <cwctype>
#include <locale.h>
#include <wctype.h>
#endif

namespace nerika::TextCase {

namespace {

constexpr char32_t NoCodePoint = 0xFFFFFFFF;

// Decodes one well-formed UTF-8 sequence at text[pos] (shortest form, no
// surrogates, at most U+10FFFF). Returns NoCodePoint and leaves `length` at 1
// when the bytes there do not form one.
char32_t decode(std::string_view text, std::size_t pos, std::size_t& length)
{
    length = 1;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[pos + i]); };
    const unsigned char lead = byte(0);
    std::size_t need = 0;
    char32_t cp = 0;
    char32_t minimum = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 1;
        cp = lead & 0x1Fu;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 2;
        cp = lead & 0x0Fu;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 3;
        cp = lead & 0x07u;
        minimum = 0x10000;
    } else {
        return NoCodePoint;
    }
    if (text.size() - pos <= need)
        return NoCodePoint;
    for (std::size_t i = 1; i <= need; ++i) {
        const unsigned char next = byte(i);
        if ((next & 0xC0u) != 0x80u)
            return NoCodePoint;
        cp = (cp << 6) | (next & 0x3Fu);
    }
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return NoCodePoint;
    length = need + 1;
    return cp;
}

void encode(char32_t cp, std::string& out)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

#ifdef _WIN32

char32_t upperCodePoint(char32_t cp)
{
    wchar_t units[2];
    int count = 0;
    if (cp < 0x10000) {
        units[count++] = static_cast<wchar_t>(cp);
    } else {
        const char32_t v = cp - 0x10000;
        units[count++] = static_cast<wchar_t>(0xD800 + (v >> 10));
        units[count++] = static_cast<wchar_t>(0xDC00 + (v & 0x3FF));
    }
    wchar_t mapped[4];
    const int written = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, units, count, mapped, 4,
                                      nullptr, nullptr, 0);
    if (written == 1)
        return static_cast<char32_t>(mapped[0]);
    if (written == 2 && mapped[0] >= 0xD800 && mapped[0] <= 0xDBFF && mapped[1] >= 0xDC00 && mapped[1] <= 0xDFFF)
        return 0x10000 + ((static_cast<char32_t>(mapped[0]) - 0xD800) << 10) + (static_cast<char32_t>(mapped[1]) - 0xDC00);
    return cp;
}

#else

// The C.UTF-8 locale's character classes: the Unicode simple case mapping,
// whatever locale the process itself runs in.
locale_t unicodeLocale()
{
    static const locale_t locale = [] {
        for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
            if (locale_t l = newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(0)))
                return l;
        }
        return static_cast<locale_t>(0);
    }();
    return locale;
}

char32_t upperCodePoint(char32_t cp)
{
    const locale_t locale = unicodeLocale();
    if (locale == static_cast<locale_t>(0) || sizeof(wchar_t) < 4)
        return cp;
    const wint_t mapped = towupper_l(static_cast<wint_t>(cp), locale);
    if (mapped > 0x10FFFF || (mapped >= 0xD800 && mapped <= 0xDFFF))
        return cp;
    return static_cast<char32_t>(mapped);
}

#endif

} // namespace

std::string toUpper(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[pos]);
        if (c < 0x80) {
            out.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : static_cast<char>(c));
            ++pos;
            continue;
        }
        std::size_t length = 1;
        const char32_t cp = decode(text, pos, length);
        if (cp == NoCodePoint)
            out.push_back(text[pos]);
        else
            encode(upperCodePoint(cp), out);
        pos += length;
    }
    return out;
}

} // namespace nerika::TextCase
