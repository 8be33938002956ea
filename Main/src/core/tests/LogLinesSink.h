#pragma once

#include "Log.h"

#include <string>
#include <vector>

// Keeps every line the log writes, for a test to look through afterwards.
struct LogLinesSink : LogSink
{
    std::vector<std::string> lines;
    void write(const std::string& line, int) override { lines.push_back(line); }
};
