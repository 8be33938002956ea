#pragma once

#include <cstddef>
#include <cstdint>

// Asks memory for every cache line of an object ahead of its use, so that a
// step walking hundreds of units far apart waits less.  Only a hint: it reads
// and changes nothing, and a null object is ignored.
inline void prefetchWhole(const void* object, std::size_t size)
{
    constexpr std::uintptr_t LINE = 64;
    if (object == nullptr || size == 0)
        return;
    const auto first = reinterpret_cast<std::uintptr_t>(object) & ~(LINE - 1);
    const auto last = reinterpret_cast<std::uintptr_t>(object) + size - 1;
    for (std::uintptr_t line = first; line <= last; line += LINE)
        __builtin_prefetch(reinterpret_cast<const void*>(line));
}

template <typename T>
void prefetchWhole(const T& object)
{
    prefetchWhole(&object, sizeof(T));
}
