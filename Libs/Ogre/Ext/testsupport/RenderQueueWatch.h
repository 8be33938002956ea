#pragma once

#include <OgreMovableObject.h>
#include <OgreRenderQueue.h>

#include <utility>
#include <vector>

// Records the group and priority of every renderable queued for drawing.
// Without a render system the passes cannot be sorted, so nothing is
// actually queued.
class RenderQueueWatch : public Ogre::RenderQueue::RenderableListener
{
public:
    bool renderableQueued(Ogre::Renderable*, Ogre::uint8 group, Ogre::ushort priority, Ogre::Technique**,
                          Ogre::RenderQueue*) override
    {
        queued.emplace_back(group, priority);
        return false;
    }
    // What the object puts into a fresh queue, as (group, priority).
    static std::vector<std::pair<int, int>> queuedBy(Ogre::MovableObject& object)
    {
        Ogre::RenderQueue queue;
        RenderQueueWatch watch;
        queue.setRenderableListener(&watch);
        object._updateRenderQueue(&queue);
        return watch.queued;
    }
    std::vector<std::pair<int, int>> queued;
};
