#pragma once

#include <string>

// The plug-in writes through the engine's log, which the game's own log sink
// writes to as well, in the game's line forms; it has no copy of the game's sink.
namespace QM
{
namespace PluginLog
{
void warning(const char* function, const std::string& message);
void error(const char* function, const std::string& message);
}
}
