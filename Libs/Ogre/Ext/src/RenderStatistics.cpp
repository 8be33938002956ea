#include "OgreExt/RenderStatistics.h"

#include <OgreRenderTarget.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

namespace OgreExt
{
namespace
{
std::size_t countBelow(const Ogre::Node* node)
{
    std::size_t count = 1;
    for (const Ogre::Node* child : node->getChildren())
        count += countBelow(child);
    return count;
}
}

RenderStatistics RenderStatistics::of(const Ogre::RenderTarget* target)
{
    RenderStatistics result;
    if (target == nullptr)
        return result;
    const Ogre::RenderTarget::FrameStats& stats = target->getStatistics();
    result.lastFPS = stats.lastFPS;
    result.avgFPS = stats.avgFPS;
    result.bestFPS = stats.bestFPS;
    result.worstFPS = stats.worstFPS;
    result.triangleCount = stats.triangleCount;
    result.renderCount = stats.batchCount;
    return result;
}

std::size_t RenderStatistics::countSceneNodes(Ogre::SceneManager* sceneManager)
{
    return sceneManager != nullptr ? countBelow(sceneManager->getRootSceneNode()) : 0;
}

namespace
{
// The engine keeps the nodes it made in a list it does not show; a derived
// class may name it, and the member pointer so named reads any manager's.
struct MadeSceneNodes : Ogre::SceneManager
{
    static std::size_t of(const Ogre::SceneManager& manager)
    {
        return (manager.*(&MadeSceneNodes::mSceneNodes)).size();
    }
};
}

std::size_t RenderStatistics::countAllSceneNodes(const Ogre::SceneManager* sceneManager)
{
    // The root is made apart from the list.
    return sceneManager != nullptr ? MadeSceneNodes::of(*sceneManager) + 1 : 0;
}

void RenderStatistics::collectAttachedObjects(Ogre::SceneNode* node, std::vector<Ogre::MovableObject*>& objects)
{
    if (node == nullptr)
        return;
    for (Ogre::MovableObject* object : node->getAttachedObjects())
        objects.push_back(object);
    for (Ogre::Node* child : node->getChildren())
        collectAttachedObjects(static_cast<Ogre::SceneNode*>(child), objects);
}
}
