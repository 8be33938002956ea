#pragma once

#include <cstddef>
#include <vector>

namespace Ogre
{
class MovableObject;
class RenderTarget;
class SceneManager;
class SceneNode;
}

namespace OgreExt
{
// The figures the game's statistics show.  The engine does not count graph
// updates or hardware buffers, so those are always 0.
struct RenderStatistics
{
    float lastFPS = 0.0f;
    float avgFPS = 0.0f;
    float bestFPS = 0.0f;
    float worstFPS = 0.0f;
    std::size_t triangleCount = 0;
    std::size_t renderCount = 0;        // draw calls ("batches") of the last frame
    std::size_t graphUpdates = 0;
    std::size_t vertexBufferCount = 0;
    std::size_t indexBufferCount = 0;

    // All zero for a null target.
    static RenderStatistics of(const Ogre::RenderTarget* target);
    // Scene nodes reachable from the root node, the root included; nodes made
    // but never put into the graph are not counted.
    static std::size_t countSceneNodes(Ogre::SceneManager* sceneManager);
    // Every scene node the manager made and has not destroyed, in the graph
    // or not, the root included, without a walk over them: a count taken for
    // each unit a battle makes must not cost the whole scene.
    static std::size_t countAllSceneNodes(const Ogre::SceneManager* sceneManager);
    // The objects attached to the node and to all nodes below it, depth first.
    static void collectAttachedObjects(Ogre::SceneNode* node, std::vector<Ogre::MovableObject*>& objects);
};
}
