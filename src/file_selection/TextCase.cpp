/*
 * Walks UTF-8 text once from front to back and appends its upper-case form to a new string. ASCII
 * letters are mapped by arithmetic; a longer valid sequence is decoded, mapped as one code point
 * by upperCodePoint and encoded again. upperCodePoint exists once for Windows and once for other
 * systems, and both ask for a fixed locale, so the result does not follow the user's settings. A
 * code point that cannot be mapped to exactly one other comes back unchanged.
 */
#include "file_selection/TextCase.h"

#include <cstdint>

#include "platform/Utf8Text.h"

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

#ifdef _WIN32

char32_t upperCodePoint(char32_t cp)
{
    wchar_t units[2];
    int count = 0;
    if (cp < 0x10000) {
        units[count++] = static_cast<wchar_t>(cp);
    } else {
        // Code points from 0x10000 up need a surrogate pair: U+10428 gives v = 0x428 and the units
        // 0xD801 and 0xDC28.
        const char32_t v = cp - 0x10000;
        units[count++] = static_cast<wchar_t>(0xD800 + (v >> 10));
        units[count++] = static_cast<wchar_t>(0xDC00 + (v & 0x3FF));
    }
    wchar_t mapped[4];
    const int written = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, units, count, mapped, 4,
                                      nullptr, nullptr, 0);
    if (written == 1)
        return static_cast<char32_t>(mapped[0]);
    // Two units count only as a surrogate pair, that is, as one code point. A failed call (0) or a
    // mapping to several characters falls through and keeps cp.
    if (written == 2 && mapped[0] >= 0xD800 && mapped[0] <= 0xDBFF && mapped[1] >= 0xDC00 && mapped[1] <= 0xDFFF)
        return 0x10000 + ((static_cast<char32_t>(mapped[0]) - 0xD800) << 10) + (static_cast<char32_t>(mapped[1]) - 0xDC00);
    return cp;
}

#else

// The C.UTF-8 locale's character classes: the Unicode simple case mapping,
// whatever locale the process itself runs in.
locale_t unicodeLocale()
{
    // The search runs once, on the first call, and the locale is kept for the life of the process.
    // When none of the names is installed the result is null, which upperCodePoint must test
    // before it calls towupper_l.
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
        const std::string_view rest = text.substr(pos);
        const std::size_t length = Utf8Text::sequenceLength(rest);
        // Just one byte is copied, so a valid sequence right after a stray byte is still found and
        // mapped.
        if (length == 0) {
            out.push_back(text[pos]);
            ++pos;
            continue;
        }
        // The position moves by the length read, not the length written, because the two can
        // differ: U+0250 takes two bytes and its capital U+2C6F three.
        Utf8Text::append(out, upperCodePoint(Utf8Text::decode(rest, length)));
        pos += length;
    }
    return out;
}

} // namespace nerika::TextCase
