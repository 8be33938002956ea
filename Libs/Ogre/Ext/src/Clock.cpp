/*
 * Gives milliseconds from an installed source, or else from a steady clock that starts at the
 * first call.
 */
#include "OgreExt/Clock.h"

#include <chrono>

namespace OgreExt
{
namespace
{
std::function<std::uint32_t()>& source()
{
    static std::function<std::uint32_t()> installed;
    return installed;
}

std::uint32_t realTicks()
{
    using namespace std::chrono;
    static const steady_clock::time_point start = steady_clock::now();
    // Wraps to 0 after about 49.7 days, so compare times by unsigned difference.
    return static_cast<std::uint32_t>(duration_cast<milliseconds>(steady_clock::now() - start).count());
}
}

std::uint32_t Clock::getTickCount()
{
    return source() ? source()() : realTicks();
}

void Clock::setSource(std::function<std::uint32_t()> newSource)
{
    source() = std::move(newSource);
}
}
