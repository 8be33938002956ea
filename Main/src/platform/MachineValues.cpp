/*
 * Stores named 32-bit numbers as text lines and reads the file afresh on each call, so nothing is
 * cached between calls or objects. Writing loads the lines, drops those of the given key, appends
 * the new one and swaps the result in through a temporary file. Reading scans the same lines and
 * converts the text to a number under strict checks.
 */
#include "MachineValues.h"

#include "Log.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

namespace
{
// Splits "key=value"; the key is everything before the last '=' so that a
// damaged line never shadows another key.
bool splitLine(const std::string& line, std::string& key, std::string& value)
{
    const std::size_t equals = line.rfind('=');
    if (equals == std::string::npos)
        return false;
    key = line.substr(0, equals);
    value = line.substr(equals + 1);
    return true;
}

// Takes decimal digits alone, without sign or space, and leaves value untouched on failure. The
// limit of ten digits keeps stoull in range; 4294967296 has ten digits and is stopped by the
// comparison below.
bool parseNumber(const std::string& text, std::uint32_t& value)
{
    if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const unsigned long long number = std::stoull(text);
    if (number > 0xFFFFFFFFull)
        return false;
    value = static_cast<std::uint32_t>(number);
    return true;
}
}

MachineValues::MachineValues(std::string path) : mPath(std::move(path))
{
}

bool MachineValues::setValue(const std::string& key, std::uint32_t value)
{
    if (key.empty() || key.find_first_of("=\r\n") != std::string::npos)
    {
        logError("MachineValues::setValue", "unusable key '" + key + "'");
        return false;
    }
    std::vector<std::string> lines;
    {
        // A missing file reads as no lines, so the first write creates it. Lines without '=' are
        // carried over unchanged.
        std::ifstream in(mPath);
        std::string line, lineKey, lineValue;
        while (std::getline(in, line))
            if (!(splitLine(line, lineKey, lineValue) && lineKey == key))
                lines.push_back(line);
    }
    lines.push_back(key + "=" + std::to_string(value));

    const std::string temporary = mPath + ".tmp";
    {
        std::ofstream out(temporary, std::ios::trunc);
        for (const std::string& line : lines)
            out << line << '\n';
        // Flushing brings buffered write errors to the check below; the stream then closes with
        // its block, before the rename.
        out.flush();
        if (!out)
        {
            logError("MachineValues::setValue", "cannot write '" + temporary + "'");
            std::remove(temporary.c_str());
            return false;
        }
    }
    if (std::rename(temporary.c_str(), mPath.c_str()) != 0)
    {
        logError("MachineValues::setValue", "cannot replace '" + mPath + "'");
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

bool MachineValues::getValue(const std::string& key, std::uint32_t& value) const
{
    std::ifstream in(mPath);
    std::string line, lineKey, lineValue;
    bool found = false;
    // The last line of a key wins, as a hand-edited file would expect.
    while (std::getline(in, line))
        if (splitLine(line, lineKey, lineValue) && lineKey == key)
            found = parseNumber(lineValue, value);
    return found;
}
