#include "OgreLogSink.h"

#include <OgreExt/EngineUtil.h>
#include <OgreLogManager.h>

#include <mutex>

namespace
{
// The engine is built without locks around its logs, and the network threads
// log beside the game's loop: one line at a time, or two lines mix in the
// file's buffer.
std::mutex gOgreLogLock;
}

void OgreLogSink::write(const std::string& line, int level)
{
    std::lock_guard<std::mutex> lock(gOgreLogLock);
    Ogre::LogManager* logs = Ogre::LogManager::getSingletonPtr();
    if (logs && logs->getDefaultLog())
        logs->logMessage(line, OgreExt::toEngineLogLevel(level));
}
