#pragma once

#include "CloseRequest.h"
#include "Log.h"
#include "ResourceProvider.h"
#include "ScriptContext.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <stdlib.h>

// Records every log line.
struct RecordingSink : LogSink
{
    std::vector<std::string> lines;
    void write(const std::string& line, int) override { lines.push_back(line); }
    bool has(const std::string& line) const
    {
        for (const std::string& l : lines)
            if (l == line)
                return true;
        return false;
    }
    int count(const std::string& line) const
    {
        int n = 0;
        for (const std::string& l : lines)
            n += l == line ? 1 : 0;
        return n;
    }
    bool contains(const std::string& part) const
    {
        for (const std::string& l : lines)
            if (l.find(part) != std::string::npos)
                return true;
        return false;
    }
};

// "res://" names out of a map; records the names asked for.
struct FakeProvider : ResourceProvider
{
    std::map<std::string, std::string> resources;
    std::vector<std::string> asked;
    bool throws = false;
    bool readResource(const std::string& name, std::string& bytes) override
    {
        asked.push_back(name);
        if (throws)
            throw std::runtime_error("archive unreadable");
        const auto it = resources.find(name);
        if (it == resources.end())
            return false;
        bytes = it->second;
        return true;
    }
    std::vector<std::string> readAllCopies(const std::string& name) override
    {
        std::string bytes;
        return readResource(name, bytes) ? std::vector<std::string>{bytes} : std::vector<std::string>();
    }
};

// Installs the recording sink and the fake provider for one test, and gives
// it a fresh folder for files.
class ScriptTestEnvironment
{
public:
    ScriptTestEnvironment()
    {
        setLogSink(&log);
        setResourceProvider(&provider);
        // mkdtemp: an address alone repeats between processes, and two suites
        // may run at once.
        std::string pattern = (std::filesystem::temp_directory_path() / "qm_script_test_XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot make a folder for the test in " + pattern);
        folder = pattern;
    }
    ~ScriptTestEnvironment()
    {
        setLogSink(nullptr);
        setResourceProvider(nullptr);
        std::filesystem::remove_all(folder);
    }
    std::string path(const std::string& name) const { return (folder / name).string(); }
    void writeFile(const std::string& name, const std::string& text) const
    {
        std::ofstream(path(name), std::ios::binary) << text;
    }

    RecordingSink log;
    FakeProvider provider;
    std::filesystem::path folder;
};

// Makes _ALERT append its message to the global "alerts" (a string).
inline void captureAlerts(ScriptContext& context)
{
    context.doString("alerts = '' function _ALERT(m) alerts = alerts .. m .. '\\n' end");
}

inline std::string globalText(ScriptContext& context, const std::string& name)
{
    return context.getGlobal(name).getString();
}

// No close request before the test, nor after it.
struct ClearedCloseRequest
{
    ClearedCloseRequest() { takeCloseRequest(); }
    ~ClearedCloseRequest() { takeCloseRequest(); }
};
