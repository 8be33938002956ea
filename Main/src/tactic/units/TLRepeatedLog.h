#pragma once

#include <cstdint>
#include <functional>
#include <string>

// Log lines that a unit or a script can write without end (one per dead
// shell, one per shot of a gun without its port, one per unit of a missing
// template) go through here, under NetLogCounter's rule: the first line of a
// kind is written at once, later ones are counted and written as one line
// with their count at most once a second.  A kind is the function with a key
// the caller chooses: the line without the parts that vary.  Main thread only.
namespace TLRepeatedLog
{
enum class Level
{
    INFO,
    WARNING,
    ERROR
};

void write(Level level, const char* function, const std::string& key, const std::string& message);
inline void warning(const char* function, const std::string& key, const std::string& message)
{
    write(Level::WARNING, function, key, message);
}
inline void error(const char* function, const std::string& key, const std::string& message)
{
    write(Level::ERROR, function, key, message);
}

// Milliseconds of a steady clock by default; tests put in their own, and an
// empty function puts the default back.  Either way every kind is forgotten.
void setClock(std::function<std::uint32_t()> clock);
} // namespace TLRepeatedLog
