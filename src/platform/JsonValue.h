#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nerika {

// One parsed JSON value, as the journal reader needs it. Strings hold bytes:
// \udc80 to \udcff (see JsonText.h) give back the byte they stand for, any
// other escape its UTF-8.
class JsonValue {
public:
    enum class Type { Null, Boolean, Number, String, Array, Object };

    // The value that `text` holds (with nothing after it but white space), or
    // nothing when it is not JSON.
    static std::optional<JsonValue> parse(std::string_view text);

    Type type() const noexcept { return m_type; }
    bool isString() const noexcept { return m_type == Type::String; }
    const std::string& text() const noexcept { return m_text; }
    double number() const noexcept { return m_number; }
    bool boolean() const noexcept { return m_boolean; }
    const std::vector<JsonValue>& items() const noexcept { return m_items; }
    // The member called `name` of an object; null when there is none.
    const JsonValue* member(std::string_view name) const noexcept;

private:
    friend class JsonParser;

    Type m_type = Type::Null;
    bool m_boolean = false;
    double m_number = 0;
    std::string m_text;
    std::vector<JsonValue> m_items;
    std::vector<std::string> m_names; // one for each item of an object
};

} // namespace nerika
