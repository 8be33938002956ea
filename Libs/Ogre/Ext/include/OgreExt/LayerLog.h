#pragma once

#include <string>

// The layer is one shared library linked by the game and both plug-ins, which
// log through it too, so it cannot carry its own copy of the game's log sink:
// it writes through the engine's log manager, which the game's sink writes to
// as well.  Lines take the
// game's forms so that both sources read alike in one log.
namespace OgreExt
{
namespace LayerLog
{
void info(const char* function, const std::string& message);
void warning(const char* function, const std::string& message);
void error(const char* function, const std::string& message);
}
}
