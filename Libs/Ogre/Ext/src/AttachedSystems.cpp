/*
 * Records which particle system is attached to which in two mirrored maps: owner to children in
 * attach order, and child to its single owner. Both maps change together under one mutex, or a
 * lookup from one side would contradict the other. The systems are plain pointers, not owned here,
 * so forgetSystem must drop a system before its pointer goes stale. A scene node serving as the
 * attachment root is found or made on request.
 */
#include "OgreExt/AttachedSystems.h"

#include "OgreExt/LayerLog.h"
#include "ParticleSystemWatch.h"

#include <OgreParticleSystem.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

#include <algorithm>
#include <map>
#include <mutex>

namespace OgreExt
{
const char* const AttachedSystems::ATTACH_ROOT_NAME = "OgreExt/AttachRoot";

namespace
{
struct Registry
{
    std::mutex mutex;
    std::map<const Ogre::ParticleSystem*, std::vector<Ogre::ParticleSystem*>> childrenByOwner;
    std::map<const Ogre::ParticleSystem*, Ogre::ParticleSystem*> ownerByChild;

    // The caller must hold the mutex. An owner that loses its last child loses its entry too, so
    // childrenByOwner keeps no empty lists.
    void removeChild(const Ogre::ParticleSystem* child)
    {
        const auto owner = ownerByChild.find(child);
        if (owner == ownerByChild.end())
            return;
        const auto children = childrenByOwner.find(owner->second);
        if (children != childrenByOwner.end())
        {
            auto& list = children->second;
            list.erase(std::remove(list.begin(), list.end(), child), list.end());
            if (list.empty())
                childrenByOwner.erase(children);
        }
        ownerByChild.erase(owner);
    }
};

Registry& registry()
{
    static Registry instance;
    return instance;
}
}

void AttachedSystems::registerAttachedSystem(Ogre::ParticleSystem* owner, Ogre::ParticleSystem* child)
{
    if (owner == nullptr || child == nullptr || owner == child)
    {
        LayerLog::warning("AttachedSystems::registerAttachedSystem",
                          "refused to attach '" + (child ? child->getName() : std::string("(null)"))
                              + "' to '" + (owner ? owner->getName() : std::string("(null)")) + "'");
        return;
    }
    // Done before locking: the mutex is not recursive, so nothing that might call back into this
    // class may run under it.
    ParticleSystemWatch::watch(owner);
    ParticleSystemWatch::watch(child);
    Registry& reg = registry();
    std::lock_guard<std::mutex> lock(reg.mutex);
    // Keeps one owner per child: with C under A, attaching C to B takes it off A's list, and
    // attaching it to A again moves it to the end instead of listing it twice.
    reg.removeChild(child);
    reg.childrenByOwner[owner].push_back(child);
    reg.ownerByChild[child] = owner;
}

void AttachedSystems::unregisterAttachedSystem(Ogre::ParticleSystem* owner, Ogre::ParticleSystem* child)
{
    Registry& reg = registry();
    std::lock_guard<std::mutex> lock(reg.mutex);
    const auto it = reg.ownerByChild.find(child);
    // A former owner cannot detach a child that has moved on: after C went from A to B,
    // unregistering (A, C) changes nothing.
    if (it != reg.ownerByChild.end() && it->second == owner)
        reg.removeChild(child);
}

Ogre::ParticleSystem* AttachedSystems::getParentForAttached(const Ogre::ParticleSystem* child)
{
    Registry& reg = registry();
    std::lock_guard<std::mutex> lock(reg.mutex);
    const auto it = reg.ownerByChild.find(child);
    return it != reg.ownerByChild.end() ? it->second : nullptr;
}

std::vector<Ogre::ParticleSystem*> AttachedSystems::getAttachedSystems(const Ogre::ParticleSystem* owner)
{
    Registry& reg = registry();
    std::lock_guard<std::mutex> lock(reg.mutex);
    const auto it = reg.childrenByOwner.find(owner);
    // Returns a copy, so the caller can walk it without the lock.
    return it != reg.childrenByOwner.end() ? it->second : std::vector<Ogre::ParticleSystem*>();
}

void AttachedSystems::forgetSystem(const Ogre::ParticleSystem* system)
{
    Registry& reg = registry();
    std::lock_guard<std::mutex> lock(reg.mutex);
    // The system may be child and owner at once, so both roles are cleared; its own children
    // become ownerless. The pointer serves only as a key and is not dereferenced.
    reg.removeChild(system);
    const auto children = reg.childrenByOwner.find(system);
    if (children == reg.childrenByOwner.end())
        return;
    for (const Ogre::ParticleSystem* child : children->second)
        reg.ownerByChild.erase(child);
    reg.childrenByOwner.erase(children);
}

void AttachedSystems::clear()
{
    Registry& reg = registry();
    std::lock_guard<std::mutex> lock(reg.mutex);
    reg.childrenByOwner.clear();
    reg.ownerByChild.clear();
}

Ogre::SceneNode* AttachedSystems::getSceneNodeForAttach(Ogre::SceneManager* sceneManager)
{
    if (sceneManager == nullptr)
        return nullptr;
    // Looked up by name rather than kept: clearing the scene destroys it, and the
    // next request makes a new one.
    if (sceneManager->hasSceneNode(ATTACH_ROOT_NAME))
        return sceneManager->getSceneNode(ATTACH_ROOT_NAME);
    return sceneManager->getRootSceneNode()->createChildSceneNode(ATTACH_ROOT_NAME);
}
}
