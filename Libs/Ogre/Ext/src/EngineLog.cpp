/*
 * Writes one line to the engine's default log under a process-wide lock, and drops it while there
 * is no log manager or default log.
 */
#include "OgreExt/EngineLog.h"

#include "OgreExt/EngineUtil.h"

#include <OgreLogManager.h>

#include <mutex>

namespace OgreExt
{
namespace
{
std::mutex gEngineLogLock;
}

void writeEngineLog(const std::string& line, int level)
{
    std::lock_guard<std::mutex> lock(gEngineLogLock);
    Ogre::LogManager* logs = Ogre::LogManager::getSingletonPtr();
    if (logs != nullptr && logs->getDefaultLog() != nullptr)
        logs->logMessage(line, toEngineLogLevel(level));
}
} // namespace OgreExt
