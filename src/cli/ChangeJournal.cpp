#include "cli/ChangeJournal.h"

#include <cerrno>
#include <fstream>
#include <stdexcept>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include "attribute_change/AttributeLetters.h"
#include "cli/JsonText.h"
#include "cli/JsonValue.h"
#include "platform/FileSystemError.h"

namespace nerika::cli {

namespace {

[[noreturn]] void fail(const char* operation, const std::string& path, int error)
{
    throw FileSystemError(operation, path, error, std::system_category().message(error));
}

std::string octal(std::uint32_t permissions)
{
    std::string digits;
    for (int shift = 9; shift >= 0; shift -= 3)
        digits.push_back(static_cast<char>('0' + ((permissions >> shift) & 7)));
    return digits;
}

std::string lettersWithoutDashes(const std::string& text)
{
    std::string letters;
    for (const char c : text)
        if (c != '-')
            letters.push_back(c);
    return letters;
}

bool bitsOf(const JsonValue* value, std::uint32_t& bits)
{
    if (!value || !value->isString())
        return false;
    const auto parsed = AttributeLetters::parse(lettersWithoutDashes(value->text()));
    if (!parsed)
        return false;
    bits = *parsed;
    return true;
}

// One entry line into `entry`; false when the line is not one.
bool readEntry(const JsonValue& line, ChangeJournal::Entry& entry)
{
    const JsonValue* path = line.member("path");
    const JsonValue* permissions = line.member("permissions");
    if (!path || !path->isString() || path->text().empty() || !bitsOf(line.member("attributes"), entry.before.attributes)
        || !bitsOf(line.member("after"), entry.after))
        return false;
    entry.path = path->text();
    if (permissions) {
        if (!permissions->isString())
            return false;
        std::uint32_t value = 0;
        for (const char c : permissions->text()) {
            if (c < '0' || c > '7')
                return false;
            value = value * 8 + static_cast<std::uint32_t>(c - '0');
        }
        entry.before.permissions = value;
    }
    if (const JsonValue* records = line.member("records")) {
        if (records->type() != JsonValue::Type::Array)
            return false;
        for (const JsonValue& record : records->items()) {
            const JsonValue* name = record.member("name");
            const JsonValue* bytes = record.member("bytes");
            FileState::Record read;
            if (!name || !name->isString() || !bytes || !bytes->isString() || !JsonText::fromHex(bytes->text(), read.bytes))
                return false;
            read.name = name->text();
            entry.before.records.push_back(std::move(read));
        }
    }
    return true;
}

} // namespace

ChangeJournal::ChangeJournal(const std::string& path)
    : m_path(path)
{
#ifdef _WIN32
    m_file = std::fopen(path.c_str(), "ab");
    if (!m_file)
        fail("cannot open the journal", path, errno);
#else
    // Never through a link at its end, never inherited by another program.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        fail("cannot open the journal", path, errno);
    m_file = ::fdopen(fd, "ab");
    if (!m_file) {
        const int error = errno;
        ::close(fd);
        fail("cannot open the journal", path, error);
    }
#endif
    // Written out in large blocks; sync() decides when they reach the disk.
    std::setvbuf(m_file, nullptr, _IOFBF, 1 << 20);
}

ChangeJournal::~ChangeJournal()
{
    if (m_file)
        std::fclose(m_file);
}

void ChangeJournal::write(const std::string& line)
{
    if (std::fwrite(line.data(), 1, line.size(), m_file) != line.size())
        fail("cannot write the journal", m_path, errno);
}

void ChangeJournal::beginRun(const std::string& start, std::uint32_t setBits, std::uint32_t clearBits,
                             bool keepOriginal)
{
    const auto letters = [](std::uint32_t bits) { return lettersWithoutDashes(AttributeLetters::format(bits)); };
    std::string line = "{\"journal\": \"nerika-cli\", \"version\": 1, \"start\": ";
    JsonText::appendString(line, start);
    line += ", \"set\": \"" + letters(setBits) + "\", \"clear\": \"" + letters(clearBits) + "\", \"keep\": ";
    line += keepOriginal ? "true}\n" : "false}\n";
    write(line);
}

void ChangeJournal::append(const std::string& path, const FileState& before, std::uint32_t after)
{
    std::string& line = m_line;
    line.assign("{\"path\": ");
    JsonText::appendString(line, path);
    line += ", \"attributes\": \"";
    line += AttributeLetters::format(before.attributes);
    line += "\", \"after\": \"";
    line += AttributeLetters::format(after);
    line += "\", \"permissions\": \"";
    line += octal(before.permissions);
    line += "\", \"records\": [";
    for (std::size_t i = 0; i < before.records.size(); ++i) {
        if (i > 0)
            line += ", ";
        line += "{\"name\": ";
        JsonText::appendString(line, before.records[i].name);
        line += ", \"bytes\": \"";
        line += JsonText::hex(before.records[i].bytes);
        line += "\"}";
    }
    line += "]}\n";
    write(line);
    if (++m_unflushed >= FlushEvery) {
        if (std::fflush(m_file) != 0)
            fail("cannot write the journal", m_path, errno);
        m_unflushed = 0;
    }
}

void ChangeJournal::sync()
{
    if (std::fflush(m_file) != 0)
        fail("cannot write the journal", m_path, errno);
#ifdef _WIN32
    if (::_commit(::_fileno(m_file)) != 0)
        fail("cannot write the journal", m_path, errno);
#else
    if (::fsync(::fileno(m_file)) != 0)
        fail("cannot write the journal", m_path, errno);
    if (!m_folderSynced) {
        // A journal made by this run exists for sure only once its folder's
        // entry is on disk too.
        const std::string::size_type slash = m_path.rfind('/');
        const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : m_path.substr(0, slash);
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
        m_folderSynced = true;
    }
#endif
    m_unflushed = 0;
}

std::vector<ChangeJournal::Entry> ChangeJournal::read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        fail("cannot read the journal", path, errno);
    std::vector<Entry> entries;
    std::string start;
    std::string text;
    std::size_t number = 0;
    std::string bad;
    std::size_t badLine = 0;
    while (std::getline(in, text)) {
        ++number;
        if (!bad.empty())
            throw std::runtime_error(path + ": line " + std::to_string(badLine) + " cannot be read");
        if (text.find_first_not_of(" \t\r") == std::string::npos)
            continue;
        const std::optional<JsonValue> line = JsonValue::parse(text);
        Entry entry;
        if (line && line->type() == JsonValue::Type::Object && line->member("journal")) {
            const JsonValue* folder = line->member("start");
            start = folder && folder->isString() ? folder->text() : std::string();
            continue;
        }
        if (!line || !readEntry(*line, entry)) {
            bad = text;
            badLine = number;
            continue;
        }
        entry.start = start;
        entry.line = number;
        entries.push_back(std::move(entry));
    }
    if (in.bad())
        fail("cannot read the journal", path, errno);
    // A cut-off last line is what a run killed while it wrote leaves; a
    // complete line that cannot be read is not.
    if (!bad.empty() && JsonValue::parse(bad))
        throw std::runtime_error(path + ": line " + std::to_string(badLine) + " cannot be read");
    return entries;
}

} // namespace nerika::cli
