/*
 * Thins out repeated log lines by counting them per kind and passing on only those the kind's
 * counter lets through. Each write feeds the current clock reading to that counter and, on a
 * non-zero count, logs the message at the caller's level. Clock and counters share one state,
 * which setClock resets as a whole.
 */
#include "TLRepeatedLog.h"

#include "Log.h"
#include "NetLogCounter.h"

#include <chrono>
#include <map>
#include <utility>

namespace
{
std::uint32_t steadyMilliseconds()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    // Wrapping at 32 bits is what the counter expects.
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

struct Repeats
{
    std::function<std::uint32_t()> clock = steadyMilliseconds;
    std::map<std::string, NetLogCounter> counters;
};

Repeats& repeats()
{
    static Repeats state;
    return state;
}
} // namespace

void TLRepeatedLog::write(Level level, const char* function, const std::string& key, const std::string& message)
{
    Repeats& state = repeats();
    // The newline keeps function and key apart: "ab" with "c" and "a" with "bc" stay two kinds.
    const std::uint32_t count = state.counters[std::string(function) + '\n' + key].add(state.clock());
    if (count == 0)
        return;
    const std::string line =
        count == 1 ? message : message + " (" + std::to_string(count) + " times since the last report)";
    switch (level)
    {
    case Level::INFO:
        logInfo(function, line);
        break;
    case Level::WARNING:
        logWarning(function, line);
        break;
    case Level::ERROR:
        logError(function, line);
        break;
    }
}

void TLRepeatedLog::setClock(std::function<std::uint32_t()> clock)
{
    Repeats& state = repeats();
    state.clock = clock ? std::move(clock) : std::function<std::uint32_t()>(steadyMilliseconds);
    // Readings of two clocks cannot be compared, so no counter may outlive its clock.
    state.counters.clear();
}
