#pragma once

#include <cstdint>

// Every call of the global operator new in the program, counted by the
// replacement in AllocationCounter.cpp, which a benchmark that reads the
// count links in.  Relaxed: the count is read around single-threaded work.
namespace AllocationCounter
{
std::uint64_t count();
}
