/*
 * Reads, edits and writes the attribute record of a file as plain bytes. Parsing chooses the text
 * or the binary form by the place of the first NUL, and either parser gives nothing rather than a
 * half-filled record. The binary parser splits the value around the attribute word, so that
 * replacing bits touches the word alone and serializing can put the other fields back around it.
 * Reader and writer must agree on the alignment and on which versions have valid flags.
 */
#include "platform/DosAttributeRecord.h"

#include <cstdio>

#include "platform/AttributeBits.h"
#include "platform/HexText.h"

namespace nerika {

namespace {

// Rounds up by integer division: 5 to a boundary of 4 gives 8 / 4 * 4 = 8, and 8 stays 8.
constexpr std::size_t alignUp(std::size_t offset, std::size_t boundary)
{
    return (offset + boundary - 1) / boundary * boundary;
}

// The caller has to check the length first. The cast to unsigned char keeps bytes from 0x80 up
// from being sign-extended over the other half.
std::uint16_t readU16(std::string_view bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at])
                                      | static_cast<unsigned char>(bytes[at + 1]) << 8);
}

std::uint32_t readU32(std::string_view bytes, std::size_t at)
{
    // Each byte is widened to 32 unsigned bits before its shift, so a high last byte never reaches
    // the sign bit of an int.
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return value;
}

void appendU16(std::string& out, std::uint16_t value)
{
    out.push_back(static_cast<char>(value & 0xff));
    out.push_back(static_cast<char>(value >> 8));
}

void appendU32(std::string& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

std::string hexText(std::uint32_t value)
{
    // The longest text is 0xffffffff, ten characters and a NUL, so the buffer cannot be too short.
    // A word of 33 gives 0x21 and zero gives 0x0.
    char buffer[16];
    const int length = std::snprintf(buffer, sizeof buffer, "0x%x", static_cast<unsigned>(value));
    return std::string(buffer, static_cast<std::size_t>(length));
}

} // namespace

std::optional<DosAttributeRecord> DosAttributeRecord::parse(std::string_view value)
{
    const std::size_t nul = value.find('\0');
    // A NUL with nothing after it closes a text record; bytes after the first
    // NUL make it a binary record.
    if (nul == std::string_view::npos)
        return parseText(value);
    if (nul + 1 == value.size())
        return parseText(value.substr(0, nul));
    return parseBinary(value, nul);
}

std::optional<DosAttributeRecord> DosAttributeRecord::parseText(std::string_view text)
{
    // Three characters is the least: the prefix and one digit.
    if (text.size() < 3 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X'))
        return std::nullopt;
    std::uint64_t word = 0;
    for (char c : text.substr(2)) {
        const int digit = hexDigit(c);
        if (digit < 0)
            return std::nullopt;
        word = word << 4 | static_cast<std::uint64_t>(digit);
        // Checked after each digit, so the 64-bit word cannot overflow however long the text is.
        // Leading zeros are accepted, while 0x100000000 fails at its ninth digit.
        if (word > 0xffffffffu)
            return std::nullopt;
    }
    DosAttributeRecord record;
    record.m_form = Form::Text;
    record.m_attributes = static_cast<std::uint32_t>(word);
    return record;
}

namespace {

// Where a version's attribute word lies after the version fields, and how
// many bytes of its own fields follow the word at least.
struct VersionLayout {
    // Counted from the first 4-byte boundary after the two version numbers.
    std::size_t wordOffset;
    std::size_t fieldsAfterWord;
    bool hasValidFlags;
    bool endsWithName;
};

std::optional<VersionLayout> layoutOf(std::uint16_t version)
{
    switch (version) {
    case 1:
        // One u32 and four u64 fields follow the word, 36 bytes in all.
        return VersionLayout{0, 4 + 4 * 8, false, false};
    case 2:
        return VersionLayout{4, 4 + 5 * 8, false, true};
    case 3:
        return VersionLayout{4, 4 + 4 * 8, true, false};
    case 4:
        return VersionLayout{4, 2 * 8, true, false};
    case 5:
        return VersionLayout{4, 8, true, false};
    default:
        return std::nullopt;
    }
}

} // namespace

std::optional<DosAttributeRecord> DosAttributeRecord::parseBinary(std::string_view value, std::size_t textEnd)
{
    // The text before the NUL is not examined; the word comes from the binary field. With the text
    // 0x21 the NUL is at 4, the versions start at 6, and the fields at 12. In version 5 the word
    // is then at 16, and the value needs at least 28 bytes.
    std::size_t offset = alignUp(textEnd + 1, 2);
    if (value.size() < offset + 4)
        return std::nullopt;
    const std::uint16_t version = readU16(value, offset);
    if (readU16(value, offset + 2) != version)
        return std::nullopt;
    const std::optional<VersionLayout> layout = layoutOf(version);
    if (!layout)
        return std::nullopt;
    offset = alignUp(offset + 4, 4);
    const std::size_t word = offset + layout->wordOffset;
    if (value.size() < word + 4 + layout->fieldsAfterWord)
        return std::nullopt;
    // The name has no fixed length, so its closing NUL is searched for only past the fixed fields,
    // whose own bytes may be zero.
    if (layout->endsWithName && value.find('\0', word + 4 + layout->fieldsAfterWord) == std::string_view::npos)
        return std::nullopt;

    DosAttributeRecord record;
    record.m_form = Form::Binary;
    record.m_version = version;
    if (layout->hasValidFlags)
        record.m_validFlags = readU32(value, offset);
    else
        record.m_head = std::string(value.substr(offset, layout->wordOffset));
    record.m_attributes = readU32(value, word);
    // Takes all that is left, including bytes beyond the version's minimum, so a longer record
    // keeps them when rewritten.
    record.m_tail = std::string(value.substr(word + 4));
    return record;
}

DosAttributeRecord DosAttributeRecord::textRecord(std::uint32_t attributes)
{
    DosAttributeRecord record;
    record.m_form = Form::Text;
    record.m_attributes = attributes;
    return record;
}

void DosAttributeRecord::replaceAttributeBits(std::uint32_t bits) noexcept
{
    // The mask is 0x27. A word of 0x31 given bits 0x02 keeps 0x10 and becomes 0x12.
    const std::uint32_t kept = m_attributes & ~AttributeBits::All;
    m_attributes = kept | (bits & AttributeBits::All);
    if (m_form == Form::Binary && m_version >= 3)
        m_validFlags |= AttributeValid;
}

std::string DosAttributeRecord::serialize() const
{
    if (m_form == Form::Text)
        return hexText(m_attributes);

    std::string out = hexText(m_attributes);
    out.push_back('\0');
    // The padding is worked out anew, because the new text may be longer or shorter than the one
    // read and the fields shift with it.
    out.resize(alignUp(out.size(), 2), '\0');
    appendU16(out, m_version);
    appendU16(out, m_version);
    out.resize(alignUp(out.size(), 4), '\0');
    if (m_version >= 3)
        appendU32(out, m_validFlags);
    else
        out.append(m_head);
    appendU32(out, m_attributes);
    out.append(m_tail);
    return out;
}

} // namespace nerika
