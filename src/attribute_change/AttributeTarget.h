#pragma once

#include <cstdint>

namespace nerika {

// Something whose attribute word can be read and written, one call at a time.
class AttributeTarget {
public:
    virtual ~AttributeTarget() = default;
    virtual std::uint32_t readAttributes() = 0;
    virtual void writeAttributes(std::uint32_t attributes) = 0;
};

} // namespace nerika
