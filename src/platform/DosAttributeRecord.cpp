#include "platform/DosAttributeRecord.h"

#include <cstdio>

#include "platform/AttributeBits.h"

namespace nerika {

namespace {

constexpr std::size_t alignUp(std::size_t offset, std::size_t boundary)
{
    return (offset + boundary - 1) / boundary * boundary;
}

std::uint16_t readU16(std::string_view bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at])
                                      | static_cast<unsigned char>(bytes[at + 1]) << 8);
}

std::uint32_t readU32(std::string_view bytes, std::size_t at)
{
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
    char buffer[16];
    const int length = std::snprintf(buffer, sizeof buffer, "0x%x", static_cast<unsigned>(value));
    return std::string(buffer, static_cast<std::size_t>(length));
}

int hexDigit(char c)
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
    if (text.size() < 3 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X'))
        return std::nullopt;
    std::uint64_t word = 0;
    for (char c : text.substr(2)) {
        const int digit = hexDigit(c);
        if (digit < 0)
            return std::nullopt;
        word = word << 4 | static_cast<std::uint64_t>(digit);
        if (word > 0xffffffffu)
            return std::nullopt;
    }
    DosAttributeRecord record;
    record.m_form = Form::Text;
    record.m_attributes = static_cast<std::uint32_t>(word);
    return record;
}

std::optional<DosAttributeRecord> DosAttributeRecord::parseBinary(std::string_view value, std::size_t textEnd)
{
    std::size_t offset = alignUp(textEnd + 1, 2);
    if (value.size() < offset + 4)
        return std::nullopt;
    const std::uint16_t version = readU16(value, offset);
    if (readU16(value, offset + 2) != version)
        return std::nullopt;
    if (version < 3 || version > 5)
        return std::nullopt;
    offset = alignUp(offset + 4, 4);
    if (value.size() < offset + 8)
        return std::nullopt;

    DosAttributeRecord record;
    record.m_form = Form::Binary;
    record.m_version = version;
    record.m_validFlags = readU32(value, offset);
    record.m_attributes = readU32(value, offset + 4);
    record.m_text = std::string(value.substr(0, textEnd));
    record.m_tail = std::string(value.substr(offset + 8));
    return record;
}

DosAttributeRecord DosAttributeRecord::textRecord(std::uint32_t attributes)
{
    DosAttributeRecord record;
    record.m_form = Form::Text;
    record.m_attributes = attributes;
    return record;
}

void DosAttributeRecord::replaceAttributeBits(std::uint32_t attributes) noexcept
{
    m_attributes = (m_attributes & ~AttributeBits::All) | (attributes & AttributeBits::All);
}

std::string DosAttributeRecord::serialize() const
{
    if (m_form == Form::Text)
        return hexText(m_attributes);

    std::string out = m_version == 3 ? hexText(m_attributes) : m_text;
    out.push_back('\0');
    out.resize(alignUp(out.size(), 2), '\0');
    appendU16(out, m_version);
    appendU16(out, m_version);
    out.resize(alignUp(out.size(), 4), '\0');
    appendU32(out, m_validFlags);
    appendU32(out, m_attributes);
    out.append(m_tail);
    return out;
}

} // namespace nerika
