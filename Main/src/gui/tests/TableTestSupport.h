/*
 * Lets table tests run without archives: text becomes UTF-16LE bytes, a provider serves them by
 * resource name, and a log sink keeps the lines written. Provider and sink register themselves
 * when constructed and clear the registration when destroyed. They do not restore an earlier one,
 * so two of a kind must not overlap.
 */
#pragma once

#include "Log.h"
#include "ResourceProvider.h"
#include "TextConvert.h"

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

// UTF-8 test text as the UTF-16LE bytes of a table file.
inline std::string tableBytes(const std::string& utf8)
{
    std::string bytes;
    for (char16_t unit : utf8ToUtf16(utf8))
    {
        // Low byte first: 0x6226 is stored as 26 62.
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}

// Archives in memory: every copy of a name, in archive order.  Installed for
// the lifetime of the object.
class FakeResourceProvider : public ResourceProvider
{
public:
    FakeResourceProvider() { setResourceProvider(this); }
    ~FakeResourceProvider() override { setResourceProvider(nullptr); }
    bool readResource(const std::string& name, std::string& bytes) override
    {
        if (name == throwingName)
            throw std::runtime_error("archive unreadable");
        auto found = copies.find(name);
        // A name with an empty list counts as missing, which also keeps back() off an empty
        // vector.
        if (found == copies.end() || found->second.empty())
            return false;
        // The last copy wins, as it does for a key when copies are merged.
        bytes = found->second.back();
        return true;
    }
    std::vector<std::string> readAllCopies(const std::string& name) override
    {
        if (name == throwingName)
            throw std::runtime_error("archive unreadable");
        auto found = copies.find(name);
        return found == copies.end() ? std::vector<std::string>() : found->second;
    }
    std::map<std::string, std::vector<std::string>> copies;
    std::string throwingName;
};

class RecordingLog : public LogSink
{
public:
    RecordingLog() { setLogSink(this); }
    ~RecordingLog() override { setLogSink(nullptr); }
    void write(const std::string& line, int) override { lines.push_back(line); }
    std::vector<std::string> lines;
};

