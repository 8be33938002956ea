/*
 * Writes messages to the engine's default log, prefixed with the given function name; info,
 * warning and error differ only in prefix and level.
 */
#include "OgreExt/LayerLog.h"

#include <OgreLogManager.h>

namespace OgreExt
{
namespace LayerLog
{
namespace
{
void write(const std::string& line, Ogre::LogMessageLevel level)
{
    // Until the log manager and its default log exist, a message is dropped without notice.
    Ogre::LogManager* manager = Ogre::LogManager::getSingletonPtr();
    if (manager == nullptr || manager->getDefaultLog() == nullptr)
        return;
    try
    {
        manager->logMessage(line, level);
    }
    catch (...)
    {
        // Logging must never take the caller down.
    }
}
}

void info(const char* function, const std::string& message)
{
    write(std::string(function) + ": " + message, Ogre::LML_TRIVIAL);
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
