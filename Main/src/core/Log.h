#pragma once

#include <string>

// Where log lines go.  The core library knows no engine: the game installs a
// sink that writes through the engine's log manager, a tool may install one for
// standard error.  Without a sink the log helpers do nothing.
class LogSink
{
public:
    virtual ~LogSink() = default;
    // level: 1 information, 2 warning, 3 error.
    virtual void write(const std::string& line, int level) = 0;
};

// Not owned.  Set it before other threads log; the helpers take no lock.
void setLogSink(LogSink* sink);
LogSink* getLogSink();

// `function` names the caller as "Class::method".  Never throw.
void logInfo(const char* function, const std::string& message);     // "%s: %s", level 1
void logWarning(const char* function, const std::string& message);  // "WARNING: In function %s: %s", level 2
void logError(const char* function, const std::string& message);    // "ERROR: In function %s: %s", level 3
