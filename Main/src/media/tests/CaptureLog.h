/*
 * Installs itself as the log sink for its own lifetime and keeps each line with its level, so a
 * test can count or search them afterwards. Nested instances must end in reverse order, because
 * each puts back the sink it found.
 */
#pragma once

#include "Log.h"

#include <string>
#include <vector>

// Collects log lines for one test and puts the previous sink back.
class CaptureLog : public LogSink
{
public:
    CaptureLog() : mPrevious(getLogSink()) { setLogSink(this); }
    ~CaptureLog() override { setLogSink(mPrevious); }
    void write(const std::string& line, int level) override { lines.push_back({line, level}); }
    int count(int level) const
    {
        int n = 0;
        for (const auto& l : lines)
            n += l.level == level;
        return n;
    }
    bool contains(const std::string& text) const
    {
        for (const auto& l : lines)
            if (l.text.find(text) != std::string::npos)
                return true;
        return false;
    }
    struct Line
    {
        std::string text;
        int level;
    };
    std::vector<Line> lines;

private:
    LogSink* mPrevious;
};
