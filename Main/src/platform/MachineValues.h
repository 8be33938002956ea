#pragma once

#include <cstdint>
#include <string>

// Machine-wide named numbers that outlive the process, kept in a small text
// file of the installation ("key=value" lines).  Keys are paths such as
// "SOFTWARE\Orvenholt\Corvane\PID".  A write replaces the file through a
// temporary copy, so a crash never leaves it half written.  Main thread.
class MachineValues
{
public:
    explicit MachineValues(std::string path);

    // False (logged) for a key holding '=' or a line break, or when the file
    // cannot be written; other keys' lines are kept.
    bool setValue(const std::string& key, std::uint32_t value);
    // False when the file or the key is missing or its value is no number.
    bool getValue(const std::string& key, std::uint32_t& value) const;

private:
    std::string mPath;
};
