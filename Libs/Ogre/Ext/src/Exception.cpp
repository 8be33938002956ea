/*
 * Builds, logs and throws the layer's own exceptions, which carry a number beside Ogre's data.
 * Silent mode suppresses the log entry but not the throw; it is a counter shared by all threads,
 * so every call that turns it on needs one that turns it off.
 */
#include "OgreExt/Exception.h"

#include <OgreLogManager.h>

#include <atomic>

namespace OgreExt
{
namespace
{
std::atomic<int> gSilentDepth{0};

// Every engine exception of ours that the engine's own code treats generically.
const int ENGINE_EXCEPTION_NUMBER = 9;
}

Exception::Exception(int number, const Ogre::String& description, const Ogre::String& source, const char* file,
                     long line)
    : Ogre::Exception(number, description, source, "OgreExt::Exception", file, line), mNumber(number)
{
}

void Exception::setSilentMode(bool silent)
{
    if (silent)
        ++gSilentDepth;
    else
    {
        // Stops at zero, so an extra setSilentMode(false) does not cancel a later true. A failed
        // exchange reloads depth, and the loop tests it again.
        int depth = gSilentDepth.load();
        while (depth > 0 && !gSilentDepth.compare_exchange_weak(depth, depth - 1))
        {
        }
    }
}

bool Exception::isSilentMode()
{
    return gSilentDepth.load() > 0;
}

int exceptionNumber(const Ogre::Exception& exception)
{
    const auto* own = dynamic_cast<const Exception*>(&exception);
    return own ? own->getNumber() : ENGINE_EXCEPTION_NUMBER;
}

Ogre::String playerDescription(const Ogre::Exception& exception)
{
    const Ogre::String& source = exception.getSource();
    // Gives "No mesh (in Loader)" for the description "No mesh" and the source "Loader".
    return source.empty() ? exception.getDescription() : exception.getDescription() + " (in " + source + ")";
}

void throwEngineException(int number, const Ogre::String& description, const Ogre::String& source,
                          const char* file, long line)
{
    Exception exception(number, description, source, file, line);
    Ogre::LogManager* logs = Ogre::LogManager::getSingletonPtr();
    if (!Exception::isSilentMode() && logs && logs->getDefaultLog())
        logs->logMessage(exception.getFullDescription(), Ogre::LML_CRITICAL);
    throw exception;
}
}
