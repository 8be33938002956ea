/*
 * Forwards log lines to one process-wide sink held in an atomic pointer. The public helpers differ
 * in prefix and level and meet in one writer, which drops the line when no sink is set.
 */
#include "Log.h"

#include <atomic>

namespace
{
std::atomic<LogSink*> gSink{nullptr};

void writeLine(const char* prefix, const char* function, const std::string& message, int level)
{
    // Loaded once, so the null test and the call use the same sink. The acquire pairs with the
    // release in setLogSink: a thread that sees the pointer also sees the sink's construction.
    LogSink* sink = gSink.load(std::memory_order_acquire);
    if (!sink)
        return;
    try
    {
        std::string line(prefix);
        line += function ? function : "";
        line += ": ";
        line += message;
        sink->write(line, level);
    }
    catch (...)
    {
        // Logging never throws into its caller.
    }
}
}

void setLogSink(LogSink* sink)
{
    gSink.store(sink, std::memory_order_release);
}

LogSink* getLogSink()
{
    return gSink.load(std::memory_order_acquire);
}

void logInfo(const char* function, const std::string& message)
{
    writeLine("", function, message, 1);
}

void logWarning(const char* function, const std::string& message)
{
    writeLine("WARNING: In function ", function, message, 2);
}

void logError(const char* function, const std::string& message)
{
    writeLine("ERROR: In function ", function, message, 3);
}
