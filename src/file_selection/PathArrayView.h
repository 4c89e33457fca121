#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "file_selection/PathArray.h"

namespace nerika {

// The first entries of a PathArray, as a list that does not own them: what a
// run hands to the confirmation and to the change. It stays valid while the
// table is not written to.
class PathArrayView {
public:
    using const_iterator = PathArray::const_iterator;
    using iterator = const_iterator;
    using value_type = std::string_view;
    using size_type = std::size_t;

    PathArrayView() = default;
    // Entries 0 to count - 1 of `table`; `count` is at most its size.
    PathArrayView(const PathArray& table, std::size_t count) noexcept : m_table(&table), m_count(count) {}
    // Every entry of `table`.
    PathArrayView(const PathArray& table) noexcept : m_table(&table), m_count(table.size()) {}

    std::size_t size() const noexcept { return m_count; }
    bool empty() const noexcept { return m_count == 0; }
    std::string_view operator[](std::size_t index) const noexcept { return (*m_table)[index]; }
    std::string string(std::size_t index) const { return m_table->string(index); }

    // The table whose first entries these are; null for an empty view made without one.
    const PathArray* table() const noexcept { return m_table; }

    const_iterator begin() const noexcept { return const_iterator(m_table, 0); }
    const_iterator end() const noexcept { return const_iterator(m_table, m_count); }

    // The entries as strings of their own.
    std::vector<std::string> strings() const { return std::vector<std::string>(begin(), end()); }

private:
    const PathArray* m_table = nullptr;
    std::size_t m_count = 0;
};

} // namespace nerika
