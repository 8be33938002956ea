/*
 * Creates and destroys input readers and timers for callers, who hand each object back to the
 * matching destroy call. A reader needs the input system singleton to exist first; without it the
 * request logs an error and returns null.
 */
#include "OgreExt/PlatformManager.h"

#include "OgreExt/InputReader.h"
#include "OgreExt/LayerLog.h"

#include <OgreTimer.h>

namespace OgreExt
{
InputReader* PlatformManager::createInputReader(bool, const std::string& owner)
{
    if (InputSystem::getSingletonPtr() == nullptr)
    {
        LayerLog::error("PlatformManager::createInputReader",
                        "no input system for the reader of '" + owner + "'");
        return nullptr;
    }
    return new InputReader(InputSystem::getSingletonPtr());
}

void PlatformManager::destroyInputReader(InputReader* reader)
{
    delete reader;
}

Ogre::Timer* PlatformManager::createTimer()
{
    return new Ogre::Timer();
}

void PlatformManager::destroyTimer(Ogre::Timer* timer)
{
    delete timer;
}
}
