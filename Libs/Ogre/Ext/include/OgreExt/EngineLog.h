#pragma once

#include <string>

namespace OgreExt
{
// One line into the engine's default log at the game's level (1 information,
// 2 warning, 3 error), nothing while there is none.  The engine is built
// without locks around its logs, and the network threads log beside the
// game's loop: every writer of the default log from more than one thread goes
// through here, one line at a time, or two lines mix in the file's buffer.
void writeEngineLog(const std::string& line, int level);
} // namespace OgreExt
