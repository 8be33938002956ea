/*
 * Maps a scene type number to a named scene manager of the root. The manager is made with the
 * default factory on the first request and found by name afterwards, so repeated calls share it;
 * an unknown number logs a warning and returns null.
 */
#include "OgreExt/SceneTypes.h"

#include "OgreExt/LayerLog.h"

#include <OgreRoot.h>
#include <OgreSceneManager.h>
#include <OgreSceneManagerEnumerator.h>

#include <string>

namespace OgreExt
{
Ogre::SceneManager* SceneTypes::getSceneManager(Ogre::Root& root, int type)
{
    const char* name = type == EXTERIOR_FAR ? EXTERIOR_FAR_NAME : type == GENERIC ? GENERIC_NAME : nullptr;
    if (name == nullptr)
    {
        LayerLog::warning("SceneTypes::getSceneManager", "unknown scene type '" + std::to_string(type) + "'");
        return nullptr;
    }
    if (root.hasSceneManager(name))
        return root.getSceneManager(name);
    return root.createSceneManager(Ogre::DefaultSceneManagerFactory::FACTORY_TYPE_NAME, name);
}

void SceneTypes::setMinDist(float)
{
}

void SceneTypes::setKDist(float)
{
}
}
