#pragma once

#include "Log.h"

// Writes the core library's log lines into the engine's default log, levels
// 1, 2, 3 as trivial, normal and critical.  Before the engine's log manager
// exists and after it is gone, lines are dropped.  Any thread.
class OgreLogSink : public LogSink
{
public:
    void write(const std::string& line, int level) override;
};
