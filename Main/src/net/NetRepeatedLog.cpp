/*
 * Writes log lines while holding back repeats. Each line is reduced to a key, the key finds a
 * counter, and the counter tells whether to write now and for how many occurrences; what is still
 * held back at the end is written by the destructor.
 */
#include "NetRepeatedLog.h"

#include "Log.h"

#include <cctype>
#include <chrono>

namespace
{
// Ordinary keys begin with the level's digits, so none can equal this one.
const char* const OTHER_KINDS = "\x01";

std::string kindKey(int level, const char* function, const std::string& line)
{
    // The separator keeps the function's end apart from the line's start. "Cycle 12 ended" and
    // "Cycle 7 ended" both become "Cycle  ended" and share a key.
    std::string key = std::to_string(level) + function + '\x02';
    key.reserve(key.size() + line.size());
    for (const char c : line)
    {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            key += c;
    }
    return key;
}
}

NetRepeatedLog::~NetRepeatedLog()
{
    for (auto& [key, kind] : mKinds)
    {
        if (const std::uint32_t pending = kind.counter.takePending())
            emit(kind.level, kind.function, kind.lastLine, pending, true);
    }
}

void NetRepeatedLog::setTickSource(TickSource ticks)
{
    std::lock_guard<std::mutex> lock(mLock);
    mTicks = std::move(ticks);
}

bool NetRepeatedLog::write(int level, const char* function, const std::string& line)
{
    std::lock_guard<std::mutex> lock(mLock);
    Kind& kind = kindOf(level, function, line);
    // Kept even when nothing is written, for the destructor's closing report.
    kind.lastLine = line;
    const std::uint32_t count = kind.counter.add(now());
    if (count != 0)
        emit(level, function, line, count, false);
    return count != 0;
}

// Under mLock.
NetRepeatedLog::Kind& NetRepeatedLog::kindOf(int level, const char* function, const std::string& line)
{
    std::string key = kindKey(level, function, line);
    auto found = mKinds.find(key);
    if (found != mKinds.end())
        return found->second;
    // Once the shared entry exists, emplace() below returns it and drops the new one, so the map
    // holds at most MAX_KINDS + 1 entries.
    if (mKinds.size() >= MAX_KINDS)
        key = OTHER_KINDS;
    Kind made{NetLogCounter(mIntervalMs), level, function, std::string()};
    return mKinds.emplace(key, std::move(made)).first->second;
}

// Under mLock.
std::uint32_t NetRepeatedLog::now() const
{
    if (mTicks)
        return mTicks();
    const auto sinceStart = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(sinceStart).count());
}

void NetRepeatedLog::emit(int level, const std::string& function, const std::string& line, std::uint32_t count,
                          bool withCount)
{
    // A first line appears alone, while a count of 40 adds "(40 like this since the last report)".
    const std::string text = withCount || count > 1
                                 ? line + " (" + std::to_string(count) + " like this since the last report)"
                                 : line;
    if (level >= 3)
        logError(function.c_str(), text);
    else if (level == 2)
        logWarning(function.c_str(), text);
    else
        logInfo(function.c_str(), text);
}
