#pragma once

#include <cstdint>
#include <functional>

namespace OgreExt
{
// The layer's millisecond tick count (what the game used the system tick count
// for: event times, tooltip delays, network gates, double clicks).  Tests put in
// their own source so that time moves only when they say.  Main thread only.
class Clock
{
public:
    // Milliseconds since the first call (or what the installed source says);
    // wraps after about 49 days like the count it replaces.
    static std::uint32_t getTickCount();
    // An empty function restores the real clock.
    static void setSource(std::function<std::uint32_t()> source);
};
}
