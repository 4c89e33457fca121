/*
 * Reads JSON text into a tree of JsonValue objects. JsonValue::parse runs a JsonParser, whose
 * parseValue picks a reader by the first character and is called again by parseObject and
 * parseArray for what they hold. All of them share the position m_at, which only moves forward. A
 * false from any step is passed straight up and ends the parse, so the half-filled tree is dropped
 * and the caller gets nothing.
 */
#include "platform/JsonValue.h"

#include <charconv>

#include "platform/Utf8Text.h"

namespace nerika {

// A recursive-descent reader over one text; the depth is bounded so that
// no input can exhaust the stack.
class JsonParser {
public:
    explicit JsonParser(std::string_view text) : m_text(text) {}

    std::optional<JsonValue> document()
    {
        JsonValue value;
        if (!parseValue(value, 0))
            return std::nullopt;
        skipSpace();
        if (m_at != m_text.size())
            return std::nullopt;
        return value;
    }

private:
    // The outermost value has depth 0, so 65 nested arrays are read when the innermost is empty,
    // but a value inside that one, at depth 65, is refused.
    static constexpr int MaxDepth = 64;

    void skipSpace()
    {
        while (m_at < m_text.size()
               && (m_text[m_at] == ' ' || m_text[m_at] == '\t' || m_text[m_at] == '\n' || m_text[m_at] == '\r'))
            ++m_at;
    }

    // White space is skipped even when `c` is not found, so callers may try another character
    // next.
    bool take(char c)
    {
        skipSpace();
        if (m_at < m_text.size() && m_text[m_at] == c) {
            ++m_at;
            return true;
        }
        return false;
    }

    // Unlike take(), skips no white space. A text that ends too soon compares unequal. What
    // follows the word is left to the caller: "truex" passes here and fails at the x.
    bool word(std::string_view w)
    {
        if (m_text.substr(m_at, w.size()) != w)
            return false;
        m_at += w.size();
        return true;
    }

    bool parseValue(JsonValue& value, int depth)
    {
        if (depth > MaxDepth)
            return false;
        skipSpace();
        if (m_at >= m_text.size())
            return false;
        const char c = m_text[m_at];
        if (c == '"') {
            value.m_type = JsonValue::Type::String;
            return parseString(value.m_text);
        }
        if (c == '{')
            return parseObject(value, depth);
        if (c == '[')
            return parseArray(value, depth);
        if (c == 't' || c == 'f') {
            value.m_type = JsonValue::Type::Boolean;
            value.m_boolean = c == 't';
            return word(c == 't' ? "true" : "false");
        }
        if (c == 'n') {
            value.m_type = JsonValue::Type::Null;
            return word("null");
        }
        // Whatever starts no other kind is tried as a number; from_chars ignores the locale and
        // reports an error for a value out of range, such as 1e999.
        value.m_type = JsonValue::Type::Number;
        const char* begin = m_text.data() + m_at;
        const char* end = m_text.data() + m_text.size();
        const auto [next, error] = std::from_chars(begin, end, value.m_number);
        if (error != std::errc() || next == begin)
            return false;
        m_at += static_cast<std::size_t>(next - begin);
        return true;
    }

    bool parseObject(JsonValue& value, int depth)
    {
        value.m_type = JsonValue::Type::Object;
        ++m_at;
        // The empty object is settled before the loop, so a name must follow every comma and
        // {"a":1,} is refused.
        if (take('}'))
            return true;
        do {
            skipSpace();
            std::string name;
            // parseString steps over its first character unseen, so the quote has to be checked
            // before the call.
            if (m_at >= m_text.size() || m_text[m_at] != '"' || !parseString(name) || !take(':'))
                return false;
            JsonValue item;
            if (!parseValue(item, depth + 1))
                return false;
            // Name and item are added together, which keeps m_names[i] paired with m_items[i]. A
            // repeated name is kept as a further pair.
            value.m_names.push_back(std::move(name));
            value.m_items.push_back(std::move(item));
        } while (take(','));
        return take('}');
    }

    bool parseArray(JsonValue& value, int depth)
    {
        value.m_type = JsonValue::Type::Array;
        ++m_at;
        if (take(']'))
            return true;
        do {
            JsonValue item;
            if (!parseValue(item, depth + 1))
                return false;
            value.m_items.push_back(std::move(item));
        } while (take(','));
        return take(']');
    }

    // Needs exactly four digits, the highest first: "00e9" gives 0xE9.
    bool hex4(unsigned& value)
    {
        if (m_at + 4 > m_text.size())
            return false;
        value = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = m_text[m_at++];
            value <<= 4;
            if (c >= '0' && c <= '9')
                value |= static_cast<unsigned>(c - '0');
            else if (c >= 'a' && c <= 'f')
                value |= static_cast<unsigned>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                value |= static_cast<unsigned>(c - 'A' + 10);
            else
                return false;
        }
        return true;
    }

    // Appends the unescaped bytes to `out`, which may be partly filled on failure. Bytes from 0x80
    // up are copied without a UTF-8 check, and a text that ends before the closing quote fails.
    bool parseString(std::string& out)
    {
        ++m_at; // the opening quote
        while (m_at < m_text.size()) {
            const char c = m_text[m_at++];
            if (c == '"')
                return true;
            // Without the cast, bytes from 0x80 up would be negative where char is signed and be
            // refused as control characters.
            if (static_cast<unsigned char>(c) < 0x20)
                return false;
            if (c != '\\') {
                out.push_back(c);
                continue;
            }
            if (m_at >= m_text.size())
                return false;
            const char e = m_text[m_at++];
            switch (e) {
            case '"':
            case '\\':
            case '/':
                out.push_back(e);
                break;
            case 'b':
                out.push_back('\b');
                break;
            case 'f':
                out.push_back('\f');
                break;
            case 'n':
                out.push_back('\n');
                break;
            case 'r':
                out.push_back('\r');
                break;
            case 't':
                out.push_back('\t');
                break;
            case 'u': {
                unsigned unit = 0;
                if (!hex4(unit))
                    return false;
                if (unit >= 0xDC80 && unit <= 0xDCFF) {
                    out.push_back(static_cast<char>(unit & 0xFF)); // an escaped byte
                } else if (unit >= 0xD800 && unit <= 0xDBFF) {
                    unsigned low = 0;
                    if (!word("\\u") || !hex4(low) || low < 0xDC00 || low > 0xDFFF)
                        return false;
                    Utf8Text::append(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
                    return false;
                } else {
                    Utf8Text::append(out, unit);
                }
                break;
            }
            default:
                return false;
            }
        }
        return false;
    }

    std::string_view m_text;
    std::size_t m_at = 0;
};

std::optional<JsonValue> JsonValue::parse(std::string_view text)
{
    return JsonParser(text).document();
}

const JsonValue* JsonValue::member(std::string_view name) const noexcept
{
    // Among repeated names the first wins. Values other than objects have no names and so give
    // null. The pointer leads into this value's own items and is valid only as long as they are.
    for (std::size_t i = 0; i < m_names.size(); ++i)
        if (m_names[i] == name)
            return &m_items[i];
    return nullptr;
}

} // namespace nerika
