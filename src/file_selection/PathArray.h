#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace nerika {

// TargetFiles and FolderList: tables of paths owned by the caller. They start
// empty and grow as the collector writes them; the first empty entry, or the
// end of the table, ends the list.
//
// The paths' bytes lie packed in blocks, each path behind its length, and an
// index of 8 bytes an entry points into them: a million paths cost their own
// bytes and little more. A new block is added when the last one is full, so
// growing never moves the bytes already stored; a path longer than a block
// gets a block of its own. Paths are bytes: anything, a NUL included, is kept
// as it was given.
//
// A table may share the bytes of another (shareBytesWith): an entry written
// with the same path as the other table's entry at the same index keeps a
// reference to that entry instead of a copy, so that a collection that finds
// again what a list already holds costs its index alone.
class PathArray {
public:
    class const_iterator {
    public:
        using iterator_concept = std::random_access_iterator_tag;
        using iterator_category = std::input_iterator_tag;
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        using reference = std::string_view;
        using pointer = void;

        const_iterator() = default;
        const_iterator(const PathArray* table, std::size_t at) noexcept : m_table(table), m_at(at) {}

        std::string_view operator*() const { return (*m_table)[m_at]; }
        std::string_view operator[](difference_type n) const
        {
            return (*m_table)[static_cast<std::size_t>(static_cast<difference_type>(m_at) + n)];
        }
        const_iterator& operator++() noexcept { ++m_at; return *this; }
        const_iterator operator++(int) noexcept { const_iterator was = *this; ++m_at; return was; }
        const_iterator& operator--() noexcept { --m_at; return *this; }
        const_iterator operator--(int) noexcept { const_iterator was = *this; --m_at; return was; }
        const_iterator& operator+=(difference_type n) noexcept
        {
            m_at = static_cast<std::size_t>(static_cast<difference_type>(m_at) + n);
            return *this;
        }
        const_iterator& operator-=(difference_type n) noexcept { return *this += -n; }
        friend const_iterator operator+(const_iterator it, difference_type n) noexcept { return it += n; }
        friend const_iterator operator+(difference_type n, const_iterator it) noexcept { return it += n; }
        friend const_iterator operator-(const_iterator it, difference_type n) noexcept { return it -= n; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b) noexcept
        {
            return static_cast<difference_type>(a.m_at) - static_cast<difference_type>(b.m_at);
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) noexcept { return a.m_at == b.m_at; }
        friend auto operator<=>(const const_iterator& a, const const_iterator& b) noexcept { return a.m_at <=> b.m_at; }

    private:
        const PathArray* m_table = nullptr;
        std::size_t m_at = 0;
    };
    using iterator = const_iterator;
    using value_type = std::string_view;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using reference = std::string_view;
    using const_reference = std::string_view;

    // The smallest and the largest block that paths are packed into.
    static constexpr std::size_t SmallestBlock = 4 * 1024;
    static constexpr std::size_t LargestBlock = 1024 * 1024;

    PathArray() = default;
    // `count` entries, each `path`.
    PathArray(std::size_t count, std::string_view path);
    // The paths from `first` to `last`, in order.
    template <typename Iterator>
    PathArray(Iterator first, Iterator last)
    {
        assign(first, last);
    }
    PathArray(std::initializer_list<std::string_view> paths) : PathArray(paths.begin(), paths.end()) {}
    PathArray(const PathArray& other);
    PathArray& operator=(const PathArray& other);
    PathArray(PathArray&& other) noexcept = default;
    PathArray& operator=(PathArray&& other) noexcept = default;
    ~PathArray() = default;

    std::size_t size() const noexcept { return m_entries.size(); }
    bool empty() const noexcept { return m_entries.empty(); }

    // Entry `index`, valid until the entry is written again or the table is
    // cleared or goes; `index` must lie below size().
    std::string_view operator[](std::size_t index) const noexcept;
    // The same, throwing std::out_of_range for an index past the end.
    std::string_view at(std::size_t index) const;
    // A copy of entry `index`, for a caller that needs a string of its own.
    std::string string(std::size_t index) const { return std::string((*this)[index]); }
    std::string_view front() const noexcept { return (*this)[0]; }
    std::string_view back() const noexcept { return (*this)[size() - 1]; }

    const_iterator begin() const noexcept { return const_iterator(this, 0); }
    const_iterator end() const noexcept { return const_iterator(this, size()); }

    // Adds `path` as the last entry.
    void push_back(std::string_view path);
    // Writes entry `index`: past the end the table grows to it, with empty
    // entries between; an entry within it gets `path` instead of what it held.
    void set(std::size_t index, std::string_view path);
    // Empties the table and adds the paths from `first` to `last`.
    template <typename Iterator>
    void assign(Iterator first, Iterator last)
    {
        clear();
        for (; first != last; ++first)
            push_back(std::string_view(*first));
    }
    // Empties the table and adds `count` entries, each `path`.
    void assign(std::size_t count, std::string_view path);
    // Keeps the first `count` entries (or adds empty ones up to `count`).
    void resize(std::size_t count);
    // Empties the table. Its storage stays for the next collection to reuse,
    // and so does the table whose bytes it shares.
    void clear() noexcept;

    // Bytes held for the paths, used or not (the index aside), not counting
    // those of the table shared with.
    std::size_t storedBytes() const noexcept;

    // From now on, an entry written with the path that the same entry of
    // `other` holds refers to it instead of holding a copy; this table keeps
    // `other` alive, which must not be written meanwhile. Entries already
    // written stay as they are, those that referred to a table shared before
    // get bytes of their own. Null ends the sharing.
    void shareBytesWith(std::shared_ptr<const PathArray> other);

    // The same paths in the same order.
    friend bool operator==(const PathArray& a, const PathArray& b) noexcept;

private:
    struct Block {
        std::unique_ptr<char[]> bytes;
        std::size_t capacity = 0;
        std::size_t used = 0;
        // A block made for one long path; it goes when the table is cleared.
        bool single = false;
    };
    struct StoredPath {
        // The block, or NoBlock for an empty entry, or SharedEntry for the
        // entry `offset` of the table shared with; where the path's length
        // begins in it.
        std::uint32_t block = 0;
        std::uint32_t offset = 0;
    };
    static constexpr std::uint32_t NoBlock = 0xffffffffu;
    static constexpr std::uint32_t SharedEntry = 0xfffffffeu;

    // Stores `path` as entry `index` (behind its length, or as a reference
    // to the shared table's entry) and returns where.
    StoredPath store(std::size_t index, std::string_view path);
    // Stores `path` behind its length in a block of this table.
    StoredPath storeOwn(std::string_view path);
    // Room for `bytes` bytes in a block: the block's index, with its `used`
    // not yet moved on.
    std::uint32_t blockWithRoom(std::size_t bytes);
    std::uint32_t addBlock(std::size_t capacity, bool single);

    std::vector<StoredPath> m_entries;
    std::vector<Block> m_blocks;
    // The block that paths are being added to.
    std::size_t m_current = 0;
    // The table whose bytes equal entries refer to; none by default.
    std::shared_ptr<const PathArray> m_shared;
};

// Free-function forms kept for the callers that manage the tables.
inline PathArray makePathArray()
{
    return PathArray();
}

inline void clearPathArray(PathArray& array)
{
    array.clear();
}

} // namespace nerika
