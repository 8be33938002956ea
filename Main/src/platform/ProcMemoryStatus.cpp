/*
 * Reads the whole memory file as text, then collects its "name: amount kB" lines in a map and
 * picks the needed figures from there. Line order therefore does not matter, and parse() works on
 * any text without a file.
 */
#include "ProcMemoryStatus.h"

#include <fstream>
#include <map>
#include <sstream>

ProcMemoryStatus::ProcMemoryStatus(std::string path) : mPath(std::move(path))
{
}

bool ProcMemoryStatus::query(MemoryStatus& status)
{
    std::ifstream in(mPath);
    if (!in)
        return false;
    std::ostringstream text;
    text << in.rdbuf();
    return parse(text.str(), status);
}

bool ProcMemoryStatus::parse(const std::string& text, MemoryStatus& status)
{
    // Lines look like "MemAvailable:   12034524 kB".
    std::map<std::string, std::uint64_t> kilobytes;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line))
    {
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::istringstream value(line.substr(colon + 1));
        std::uint64_t amount = 0;
        std::string unit;
        // Lines without the kB unit are plain counts, not sizes, and are skipped.
        if (!(value >> amount) || !(value >> unit) || unit != "kB")
            continue;
        kilobytes[line.substr(0, colon)] = amount;
    }
    auto figure = [&kilobytes](const char* name, std::uint64_t& out) {
        auto found = kilobytes.find(name);
        if (found == kilobytes.end())
            return false;
        // Kilobytes become bytes: 12034524 kB gives 12323352576.
        out = found->second * 1024;
        return true;
    };
    MemoryStatus result;
    if (!figure("MemTotal", result.totalPhysical))
        return false;
    if (!figure("MemAvailable", result.availablePhysical))
    {
        std::uint64_t free = 0, buffers = 0, cached = 0;
        if (!figure("MemFree", free))
            return false;
        // Either of these may be missing and then adds zero; only MemFree is required here.
        figure("Buffers", buffers);
        figure("Cached", cached);
        result.availablePhysical = free + buffers + cached;
    }
    // Assigned last, so a failed parse leaves the caller's status untouched.
    status = result;
    return true;
}
