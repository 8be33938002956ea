#pragma once

#include "ObjectAttribute.h"
#include "SharedRef.h"
#include "TLExplosionEffect.h"

#include <OgreVector.h>

#include <cstdint>
#include <queue>
#include <string>
#include <vector>

namespace Ogre
{
class SceneNode;
}

// One explosion of a battle: a scene node and the timed effects of its
// template, advanced once per logic step by the explosion manager, which
// drops it once nothing of it is left to start, stop or finish.
// Main thread only.
class TLExplosion
{
public:
    // Builds the effects of the template's "Effects" in the order of their
    // names through the explosion manager's factories; one the manager
    // cannot make is left out.  The node hangs below `parent` at `position`.
    TLExplosion(const ObjectAttributeRef& templateTree, Ogre::SceneNode* parent, const Ogre::Vector3& position,
                std::uint32_t startTick);
    ~TLExplosion();
    TLExplosion(const TLExplosion&) = delete;
    TLExplosion& operator=(const TLExplosion&) = delete;

    // One logic step at the manager's tick: effects due start, running ones
    // step, those past their end stop and finished ones are released.
    void update(std::uint32_t tick);
    // Nothing left to start, stop or wait for.
    bool isEmpty() const;

    const std::string& getName() const { return mName; }
    Ogre::SceneNode* getNode() const { return mNode; }
    const Ogre::Vector3& getPosition() const { return mPosition; }
    std::uint32_t getStartTick() const { return mStartTick; }
    std::size_t getRunningCount() const { return mRunning.size(); }
    std::size_t getStoppedCount() const { return mStopped.size(); }

private:
    struct LaterStart
    {
        bool operator()(const TLExplosionEffectRef& a, const TLExplosionEffectRef& b) const;
    };
    // Endless effects end after every other; then the earlier end first.
    struct LaterEnd
    {
        bool operator()(const TLExplosionEffectRef& a, const TLExplosionEffectRef& b) const;
    };
    using StartQueue = std::priority_queue<TLExplosionEffectRef, std::vector<TLExplosionEffectRef>, LaterStart>;
    using EndQueue = std::priority_queue<TLExplosionEffectRef, std::vector<TLExplosionEffectRef>, LaterEnd>;

    void createEffects(const ObjectAttributeRef& templateTree);
    void createEffect(const AttributeRef& description);
    void startDueEffects(std::uint32_t elapsed);
    void stopEndedEffects(std::uint32_t elapsed);
    void releaseEffects();
    void destroyNode();

    StartQueue mStartQueue;
    EndQueue mEndQueue;
    std::vector<TLExplosionEffectRef> mRunning;
    std::vector<TLExplosionEffectRef> mStopped;
    std::uint32_t mStartTick;
    Ogre::Vector3 mPosition;
    Ogre::SceneNode* mNode = nullptr;
    std::string mName;
};

using TLExplosionRef = SharedRef<TLExplosion>;
