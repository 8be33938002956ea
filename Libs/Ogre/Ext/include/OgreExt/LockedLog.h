#pragma once

#include <string>

namespace Ogre
{
class Log;
class LogManager;
}

namespace OgreExt
{
// Makes the log `name` (the default log when asked) whose file the game
// writes, one whole line at a time under one lock for every such log,
// stamped "hh:mm:ss: " as the engine stamps its lines.  The installed engine
// writes its own files without a lock and takes its time stamps from the C
// library's one shared buffer, while its worker threads, the network threads
// and the game's loop all log.  The file is emptied when the log is made;
// it stays open, so that a log made again under the name starts it anew.
Ogre::Log* createLockedLog(Ogre::LogManager& logs, const std::string& name, bool defaultLog);
} // namespace OgreExt
