/*
 * Keeps a list of paths as small entries that name a block and an offset, with the bytes packed
 * into blocks. New paths go through store(), which refers to the shared table when the same index
 * there holds the same path, and otherwise appends length and bytes to a block. Reading turns an
 * entry back into a view by its block number, two numbers being reserved for empty and shared
 * entries. set() may overwrite an entry in place; other space given up comes back when clear()
 * rewinds the blocks.
 */
#include "file_selection/PathArray.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <stdexcept>

namespace nerika {

namespace {

// A path's length goes in front of its bytes, seven bits a byte, the low
// bits first; a byte with its top bit set has more after it.
std::size_t lengthBytes(std::size_t length) noexcept
{
    // Must agree with writeLength(), since the room set aside for a path is computed from it: 1
    // byte up to 127, 2 bytes from 128 to 16383.
    std::size_t bytes = 1;
    while (length >= 0x80) {
        length >>= 7;
        ++bytes;
    }
    return bytes;
}

// 300 is written as 0xac 0x02: the low seven bits (44) with the top bit set, then 300 >> 7 = 2.
// readLength() adds them up again as 44 + (2 << 7).
char* writeLength(char* to, std::size_t length) noexcept
{
    while (length >= 0x80) {
        *to++ = static_cast<char>(static_cast<unsigned char>(length & 0x7f) | 0x80);
        length >>= 7;
    }
    *to++ = static_cast<char>(length);
    return to;
}

const char* readLength(const char* from, std::size_t& length) noexcept
{
    length = 0;
    unsigned shift = 0;
    for (;;) {
        const auto byte = static_cast<unsigned char>(*from++);
        length |= static_cast<std::size_t>(byte & 0x7f) << shift;
        if ((byte & 0x80) == 0)
            return from;
        shift += 7;
    }
}

} // namespace

PathArray::PathArray(std::size_t count, std::string_view path)
{
    assign(count, path);
}

void PathArray::assign(std::size_t count, std::string_view path)
{
    clear();
    // Each entry has bytes of its own, as a shorter path written to it later
    // takes their place.
    m_entries.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        push_back(path);
}

// The copy holds bytes of its own throughout and shares with no table, even where `other` does.
PathArray::PathArray(const PathArray& other)
{
    m_entries.reserve(other.size());
    for (const std::string_view path : other)
        push_back(path);
}

PathArray& PathArray::operator=(const PathArray& other)
{
    if (this != &other) {
        PathArray copy(other);
        *this = std::move(copy);
    }
    return *this;
}

std::string_view PathArray::operator[](std::size_t index) const noexcept
{
    const StoredPath entry = m_entries[index];
    if (entry.block == NoBlock)
        return {};
    // Here `offset` is an index into the shared table, whose entry may in turn refer to a table
    // that it shares with.
    if (entry.block == SharedEntry)
        return (*m_shared)[entry.offset];
    std::size_t length = 0;
    const char* bytes = readLength(m_blocks[entry.block].bytes.get() + entry.offset, length);
    return {bytes, length};
}

std::string_view PathArray::at(std::size_t index) const
{
    if (index >= size())
        throw std::out_of_range("path table index " + std::to_string(index) + " is out of range (the table holds "
                                + std::to_string(size()) + ")");
    return (*this)[index];
}

void PathArray::push_back(std::string_view path)
{
    m_entries.push_back(store(m_entries.size(), path));
}

void PathArray::set(std::size_t index, std::string_view path)
{
    if (index >= size()) {
        m_entries.resize(index, StoredPath{NoBlock, 0});
        push_back(path);
        return;
    }
    StoredPath& entry = m_entries[index];
    if (entry.block != NoBlock && entry.block != SharedEntry && !path.empty()) {
        // A path no longer than the one it replaces takes its place.
        Block& block = m_blocks[entry.block];
        char* at = block.bytes.get() + entry.offset;
        std::size_t oldLength = 0;
        // Room is judged by the path stored now: once a 10-byte path (11 bytes with its length)
        // has given way to one of 4 bytes, the next in-place write has 5 bytes to use.
        const std::size_t room = static_cast<std::size_t>(readLength(at, oldLength) - at) + oldLength;
        if (lengthBytes(path.size()) + path.size() <= room) {
            // The new path may be a piece of the old one: copy it out first.
            const std::less<const char*> before;
            if (!before(path.data(), at) && before(path.data(), at + room)) {
                // Writing the length could overwrite the source, and memcpy() must not be given
                // overlapping ranges.
                const std::string own(path);
                char* bytes = writeLength(at, own.size());
                std::memcpy(bytes, own.data(), own.size());
            } else {
                char* bytes = writeLength(at, path.size());
                std::memcpy(bytes, path.data(), path.size());
            }
            return;
        }
    }
    entry = store(index, path);
}

void PathArray::resize(std::size_t count)
{
    m_entries.resize(count, StoredPath{NoBlock, 0});
}

void PathArray::clear() noexcept
{
    // Erasing blocks shifts the numbers of those behind them, so the entries that name blocks are
    // dropped as well.
    m_entries.clear();
    std::erase_if(m_blocks, [](const Block& block) { return block.single; });
    for (Block& block : m_blocks)
        block.used = 0;
    m_current = 0;
}

bool operator==(const PathArray& a, const PathArray& b) noexcept
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

std::size_t PathArray::storedBytes() const noexcept
{
    std::size_t bytes = 0;
    for (const Block& block : m_blocks)
        bytes += block.capacity;
    return bytes;
}

void PathArray::shareBytesWith(std::shared_ptr<const PathArray> other)
{
    // An entry that referred to its own table would lead operator[] back to itself without end.
    if (other.get() == this || other == m_shared)
        return;
    // The entries that refer to the table shared until now get bytes of their own.
    for (StoredPath& entry : m_entries) {
        // Resolved while `m_shared` is still the old table, as the offsets are indices into that
        // one.
        if (entry.block == SharedEntry)
            entry = storeOwn((*m_shared)[entry.offset]);
    }
    m_shared = std::move(other);
}

PathArray::StoredPath PathArray::store(std::size_t index, std::string_view path)
{
    if (!path.empty() && m_shared && index < m_shared->size() && index < SharedEntry && (*m_shared)[index] == path)
        return StoredPath{SharedEntry, static_cast<std::uint32_t>(index)};
    return storeOwn(path);
}

PathArray::StoredPath PathArray::storeOwn(std::string_view path)
{
    if (path.empty())
        return StoredPath{NoBlock, 0};
    const std::size_t need = lengthBytes(path.size()) + path.size();
    const std::uint32_t index = blockWithRoom(need);
    Block& block = m_blocks[index];
    // Offsets fit 32 bits: a block for several paths is at most 1 MiB, and a larger one holds a
    // single path at offset 0.
    const std::size_t offset = block.used;
    char* bytes = writeLength(block.bytes.get() + offset, path.size());
    std::memcpy(bytes, path.data(), path.size());
    block.used += need;
    return StoredPath{index, static_cast<std::uint32_t>(offset)};
}

std::uint32_t PathArray::blockWithRoom(std::size_t bytes)
{
    if (bytes > LargestBlock)
        return addBlock(bytes, true);
    // The search doesn't go back: the tail of a block that was passed over stays unused until
    // clear().
    for (; m_current < m_blocks.size(); ++m_current) {
        const Block& block = m_blocks[m_current];
        if (!block.single && block.capacity - block.used >= bytes)
            return static_cast<std::uint32_t>(m_current);
    }
    // Each new block doubles the last, up to the largest.
    std::size_t capacity = SmallestBlock;
    // Blocks made for one long path don't count for the doubling. After a 4096-byte block comes
    // one of 8192; a first path needing 5002 bytes gets a block of just that size, and the next
    // block has 10004.
    for (auto block = m_blocks.rbegin(); block != m_blocks.rend(); ++block) {
        if (!block->single) {
            capacity = std::min(LargestBlock, 2 * block->capacity);
            break;
        }
    }
    const std::uint32_t index = addBlock(std::max(capacity, bytes), false);
    m_current = index;
    return index;
}

std::uint32_t PathArray::addBlock(std::size_t capacity, bool single)
{
    // Keeps block numbers below the two reserved values.
    if (m_blocks.size() >= SharedEntry)
        throw std::length_error("the path table has no room for another block");
    Block block;
    // Left uninitialised: only the bytes that paths are written to are touched.
    block.bytes = std::make_unique_for_overwrite<char[]>(capacity);
    block.capacity = capacity;
    block.single = single;
    m_blocks.push_back(std::move(block));
    return static_cast<std::uint32_t>(m_blocks.size() - 1);
}

} // namespace nerika
