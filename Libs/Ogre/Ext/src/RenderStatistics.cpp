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
