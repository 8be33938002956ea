/*
 * Listens for the end of particle systems and has the per-system records dropped at that moment.
 * One listener object serves all watched systems and maps each to the listener it displaced, which
 * may be null. Every callback looks up that earlier listener and forwards to it, so its owner
 * still receives the events.
 */
#include "ParticleSystemWatch.h"

#include "OgreExt/AttachedSystems.h"
#include "OgreExt/ParticleOrientation.h"
#include "OgreExt/ParticlePosition.h"

#include <OgreMovableObject.h>
#include <OgreParticleSystem.h>

#include <map>

namespace OgreExt
{
namespace
{
class ChainedListener : public Ogre::MovableObject::Listener
{
public:
    void add(Ogre::MovableObject* object)
    {
        Ogre::MovableObject::Listener* previous = object->getListener();
        // Watching a system twice must not record this listener as its own predecessor, or each
        // forwarded call would recurse without end.
        if (previous == this)
            return;
        mPrevious[object] = previous;
        object->setListener(this);
    }

    void objectDestroyed(Ogre::MovableObject* object) override
    {
        // Removes the entry before anything else, so a new system at the same address starts
        // without a stale predecessor.
        Ogre::MovableObject::Listener* previous = take(object);
        // The cast relies on watch being the one way in, as it accepts particle systems only. Ogre
        // calls this from the object's destructor, so the pointer may serve only as a key.
        auto* system = static_cast<Ogre::ParticleSystem*>(object);
        AttachedSystems::forgetSystem(system);
        ParticlePosition::forgetSystem(system);
        ParticleOrientation::forgetSystem(system);
        if (previous != nullptr)
            previous->objectDestroyed(object);
    }

    void objectAttached(Ogre::MovableObject* object) override
    {
        if (Ogre::MovableObject::Listener* previous = find(object))
            previous->objectAttached(object);
    }

    void objectDetached(Ogre::MovableObject* object) override
    {
        if (Ogre::MovableObject::Listener* previous = find(object))
            previous->objectDetached(object);
    }

    void objectMoved(Ogre::MovableObject* object) override
    {
        if (Ogre::MovableObject::Listener* previous = find(object))
            previous->objectMoved(object);
    }

    bool objectRendering(const Ogre::MovableObject* object, const Ogre::Camera* camera) override
    {
        Ogre::MovableObject::Listener* previous = find(object);
        // With no earlier listener the answer must be true; false would keep the system from being
        // drawn.
        return previous == nullptr || previous->objectRendering(object, camera);
    }

    const Ogre::LightList* objectQueryLights(const Ogre::MovableObject* object) override
    {
        Ogre::MovableObject::Listener* previous = find(object);
        // Null tells Ogre to find the lights itself, as it would with no listener.
        return previous != nullptr ? previous->objectQueryLights(object) : nullptr;
    }

private:
    Ogre::MovableObject::Listener* find(const Ogre::MovableObject* object) const
    {
        const auto it = mPrevious.find(object);
        // Null stands both for an unknown object and for one that had no listener before; callers
        // treat them alike.
        return it != mPrevious.end() ? it->second : nullptr;
    }

    Ogre::MovableObject::Listener* take(const Ogre::MovableObject* object)
    {
        const auto it = mPrevious.find(object);
        if (it == mPrevious.end())
            return nullptr;
        Ogre::MovableObject::Listener* previous = it->second;
        mPrevious.erase(it);
        return previous;
    }

    std::map<const Ogre::MovableObject*, Ogre::MovableObject::Listener*> mPrevious;
};

ChainedListener& chainedListener()
{
    static ChainedListener listener;
    return listener;
}
}

void ParticleSystemWatch::watch(Ogre::ParticleSystem* system)
{
    if (system != nullptr)
        chainedListener().add(system);
}
}
