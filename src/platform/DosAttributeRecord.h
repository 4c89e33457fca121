#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nerika {

// The value of the extended attribute user.DOSATTRIB, where Samba keeps a
// file's DOS attributes on Linux and where Wine looks for them. Two forms exist:
//  - text: "0x" and hexadecimal digits, with or without a closing NUL (Wine's
//    form, and Samba's oldest);
//  - Samba's binary record (its NDR-packed DOSATTRIB): a NUL-ended text,
//    padding to a 2-byte boundary, a little-endian u16 version, the same u16
//    again, padding to a 4-byte boundary, then the version's own fields:
//      1: attrib, ea_size, size, alloc_size, create_time, change_time
//      2: flags, attrib, ea_size, size, alloc_size, create_time, change_time,
//         write_time, a NUL-ended name
//      3: valid_flags, attrib, ea_size, size, alloc_size, create_time,
//         change_time
//      4: valid_flags, attrib, itime, create_time
//      5: valid_flags, attrib, create_time
//    (u32 each, u64 for sizes and times). Everything after the attribute word
//    is kept byte for byte.
// Samba reads only the binary fields; Wine reads only the text. Samba's packer
// repeats the attribute word in the text for versions 1 to 3 and leaves it
// empty for 4 and 5; a rewritten record carries the word in its text in every
// version, so that both see the same bits. Pure value type: no file access.
class DosAttributeRecord {
public:
    enum class Form { Text, Binary };

    // valid_flags' bit saying that the attribute word is set.
    static constexpr std::uint32_t AttributeValid = 0x1;

    // The record held in `value`, or nothing when it cannot be understood
    // (unknown version, the two version fields differing, shorter than its
    // version's fields, a text that is not "0x" and hexadecimal digits).
    static std::optional<DosAttributeRecord> parse(std::string_view value);

    // A text record for a file that has none yet.
    static DosAttributeRecord textRecord(std::uint32_t attributes);

    Form form() const noexcept { return m_form; }
    // 0 for the text form.
    std::uint16_t version() const noexcept { return m_version; }
    // 0 for the text form and for versions 1 and 2, which have none.
    std::uint32_t validFlags() const noexcept { return m_validFlags; }
    // The attribute word, as Samba reads it: in every version, whatever the
    // valid_flags of versions 3 to 5 say (Samba's parse_dos_attribute_blob,
    // source3/smbd/dosmode.c, takes the word of each version as it stands
    // and asks valid_flags only about the creation time; checked against
    // smbd 4.17 in SambaShareTest).
    std::uint32_t attributes() const noexcept { return m_attributes; }

    // Replaces the four bits of AttributeBits::All with those of `bits`;
    // every other bit of the word stays as it was read. valid_flags gain
    // AttributeValid, as Samba writes them.
    void replaceAttributeBits(std::uint32_t bits) noexcept;

    // The bytes to store: the text form as lowercase "0x.." without a NUL, the
    // binary form in its own version with the word also in its text and all
    // other fields unchanged.
    std::string serialize() const;

private:
    DosAttributeRecord() = default;
    static std::optional<DosAttributeRecord> parseText(std::string_view value);
    static std::optional<DosAttributeRecord> parseBinary(std::string_view value, std::size_t textEnd);

    Form m_form = Form::Text;
    std::uint16_t m_version = 0;
    std::uint32_t m_validFlags = 0;
    std::uint32_t m_attributes = 0;
    // Binary form: the fields between the version and the attribute word
    // (version 2's flags, the valid_flags of 3 to 5), and everything after
    // the attribute word.
    std::string m_head;
    std::string m_tail;
};

} // namespace nerika
