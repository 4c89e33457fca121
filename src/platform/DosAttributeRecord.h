#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nerika {

// The value of the extended attribute user.DOSATTRIB, where Samba keeps a
// file's DOS attributes on Linux and where Wine looks for them. Two forms exist:
//  - text: "0x" and hexadecimal digits, with or without a closing NUL;
//  - Samba's binary record: a NUL-ended text, padding to a 2-byte boundary, a
//    little-endian u16 version, the same u16 again, padding to a 4-byte
//    boundary, then (versions 3, 4 and 5) a u32 valid_flags and the u32
//    attribute word, followed by fields this program does not interpret
//    (creation time and others), which it keeps byte for byte.
// Version 3 repeats the attribute word in its text ("0x20"); versions 4 and 5
// leave the text empty. Pure value type: no file access.
class DosAttributeRecord {
public:
    enum class Form { Text, Binary };

    // The record held in `value`, or nothing when it cannot be understood
    // (unknown version, the two version fields differing, too short, a text
    // that is not "0x" and hexadecimal digits).
    static std::optional<DosAttributeRecord> parse(std::string_view value);

    // A text record for a file that has none yet.
    static DosAttributeRecord textRecord(std::uint32_t attributes);

    Form form() const noexcept { return m_form; }
    // 0 for the text form.
    std::uint16_t version() const noexcept { return m_version; }
    // 0 for the text form.
    std::uint32_t validFlags() const noexcept { return m_validFlags; }
    std::uint32_t attributes() const noexcept { return m_attributes; }

    // Replaces the four bits of AttributeBits::All with those of `attributes`;
    // every other bit of the record stays as it was.
    void replaceAttributeBits(std::uint32_t attributes) noexcept;

    // The bytes to store: the text form as lowercase "0x.." without a NUL, the
    // binary form in its own version with all other fields unchanged.
    std::string serialize() const;

private:
    DosAttributeRecord() = default;
    static std::optional<DosAttributeRecord> parseText(std::string_view value);
    static std::optional<DosAttributeRecord> parseBinary(std::string_view value, std::size_t textEnd);

    Form m_form = Form::Text;
    std::uint16_t m_version = 0;
    std::uint32_t m_validFlags = 0;
    std::uint32_t m_attributes = 0;
    // Binary form: the text before the NUL (kept as read for versions 4 and 5,
    // rewritten from the attribute word for version 3) and everything after
    // the attribute word.
    std::string m_text;
    std::string m_tail;
};

} // namespace nerika
