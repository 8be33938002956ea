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
    if (type != EXTERIOR_FAR)
    {
        LayerLog::warning("SceneTypes::getSceneManager", "unknown scene type '" + std::to_string(type) + "'");
        return nullptr;
    }
    if (root.hasSceneManager(EXTERIOR_FAR_NAME))
        return root.getSceneManager(EXTERIOR_FAR_NAME);
    return root.createSceneManager(Ogre::DefaultSceneManagerFactory::FACTORY_TYPE_NAME, EXTERIOR_FAR_NAME);
}

void SceneTypes::setMinDist(float)
{
}

void SceneTypes::setKDist(float)
{
}
}
