#include "OgreLogSink.h"

#include <OgreExt/EngineUtil.h>
#include <OgreLogManager.h>

void OgreLogSink::write(const std::string& line, int level)
{
    Ogre::LogManager* logs = Ogre::LogManager::getSingletonPtr();
    if (logs && logs->getDefaultLog())
        logs->logMessage(line, OgreExt::toEngineLogLevel(level));
}
