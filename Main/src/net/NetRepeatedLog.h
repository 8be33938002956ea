#pragma once

#include "NetLogCounter.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

// The log of lines a peer can make us write as often as it sends: each kind
// of line follows NetLogCounter's rule (the first at once, then a count at
// most once an interval), so a flood costs a few lines, not one per datagram.
// A line's kind is its function, level and text with the digits left out:
// the cycle, position or address in it does not make it new.  The kinds
// tracked are bounded; past the bound every new kind shares one count.
// Thread-safe.
class NetRepeatedLog
{
public:
    using TickSource = std::function<std::uint32_t()>;
    static constexpr std::size_t MAX_KINDS = 256;

    explicit NetRepeatedLog(std::uint32_t intervalMs = 1000) : mIntervalMs(intervalMs) {}
    // Writes a line for every kind with occurrences not reported yet.
    ~NetRepeatedLog();
    NetRepeatedLog(const NetRepeatedLog&) = delete;
    NetRepeatedLog& operator=(const NetRepeatedLog&) = delete;

    // Each tells whether a line was written now.
    bool info(const char* function, const std::string& line) { return write(1, function, line); }
    bool warning(const char* function, const std::string& line) { return write(2, function, line); }
    bool error(const char* function, const std::string& line) { return write(3, function, line); }
    // Milliseconds of a monotonic clock; the steady clock unless a test gives its own.
    void setTickSource(TickSource ticks);

private:
    struct Kind
    {
        NetLogCounter counter;
        int level = 1;
        std::string function;
        std::string lastLine;
    };

    bool write(int level, const char* function, const std::string& line);
    Kind& kindOf(int level, const char* function, const std::string& line);
    std::uint32_t now() const;
    // withCount: the count is written even when it is 1.
    static void emit(int level, const std::string& function, const std::string& line, std::uint32_t count,
                     bool withCount);

    std::uint32_t mIntervalMs;
    std::mutex mLock;
    TickSource mTicks;
    std::map<std::string, Kind> mKinds;
};
