/*
 * Formats warnings and errors with the name of the reporting function and passes them to Ogre's
 * default log.
 */
#include "PluginLog.h"

#include <OgreLogManager.h>

namespace QM
{
namespace PluginLog
{
namespace
{
void write(const std::string& line, Ogre::LogMessageLevel level)
{
    // Without a log manager or a default log, the message is silently dropped, so logging works at
    // any stage of the engine's life.
    Ogre::LogManager* manager = Ogre::LogManager::getSingletonPtr();
    if (manager == nullptr || manager->getDefaultLog() == nullptr)
        return;
    manager->logMessage(line, level);
}
}

void warning(const char* function, const std::string& message)
{
    write("WARNING: In function " + std::string(function) + ": " + message, Ogre::LML_NORMAL);
}

void error(const char* function, const std::string& message)
{
    write("ERROR: In function " + std::string(function) + ": " + message, Ogre::LML_CRITICAL);
}
}
}
