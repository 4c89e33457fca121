#pragma once

#include "attribute_change/AttributeTarget.h"
#include "platform/File.h"

namespace nerika {

// A file of the file-system service seen as an attribute target: every read
// and write goes to the file system at once.
class FileAttributeTarget final : public AttributeTarget {
public:
    explicit FileAttributeTarget(const File& file) : m_file(file) {}

    std::uint32_t readAttributes() override { return m_file.Attributes(); }
    void writeAttributes(std::uint32_t attributes) override { m_file.setAttributes(attributes); }

private:
    const File& m_file;
};

} // namespace nerika
