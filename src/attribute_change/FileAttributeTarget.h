#pragma once

#include "attribute_change/AttributeTarget.h"
#include "platform/FileAttributeHandle.h"

namespace nerika {

// A file held open for its change, seen as an attribute target. The handle
// reads the file once and then knows what it holds (what it read, or what it
// wrote since), so a read right after a read or a write costs nothing.
class FileAttributeTarget final : public AttributeTarget {
public:
    explicit FileAttributeTarget(FileAttributeHandle& file) : m_file(file) {}

    std::uint32_t readAttributes() override { return m_file.read(); }
    void writeAttributes(std::uint32_t attributes) override { m_file.write(attributes); }

private:
    FileAttributeHandle& m_file;
};

} // namespace nerika
