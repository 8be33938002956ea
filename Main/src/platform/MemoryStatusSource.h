#pragma once

#include <cstdint>

// The machine's physical memory, in bytes.
struct MemoryStatus
{
    std::uint64_t totalPhysical = 0;
    std::uint64_t availablePhysical = 0;
};

// Where memory figures come from; tests install a fake.
class MemoryStatusSource
{
public:
    virtual ~MemoryStatusSource() = default;
    // False (status untouched) when the figures cannot be read.
    virtual bool query(MemoryStatus& status) = 0;
};
