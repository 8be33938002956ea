#pragma once

#include <vector>

namespace Ogre
{
class ParticleSystem;
class SceneManager;
class SceneNode;
}

namespace OgreExt
{
// Which particle systems are attached to which: an owner system keeps child
// systems that belong to its effect (one per particle, a companion, …); a child
// has at most one owner.  Being attached changes nothing else about a system:
// the children are made, moved and destroyed by whoever registered them.
// Destroying a system, by any path, removes it from the registry as owner and as
// child.  Also home of the scene-wide node under which such children hang.
// Main thread; the registry itself is locked, so an engine worker thread that
// updates particle systems may register and unregister too.
class AttachedSystems
{
public:
    // Registering a child that has an owner moves it to `owner`.  A null system,
    // or a system as its own child, is refused with a warning.
    static void registerAttachedSystem(Ogre::ParticleSystem* owner, Ogre::ParticleSystem* child);
    // Nothing happens unless `child` is registered with `owner`.
    static void unregisterAttachedSystem(Ogre::ParticleSystem* owner, Ogre::ParticleSystem* child);
    // Null when `child` is not registered.  The pointer is only a key: a system
    // that was destroyed is no longer registered.
    static Ogre::ParticleSystem* getParentForAttached(const Ogre::ParticleSystem* child);
    // In registration order.
    static std::vector<Ogre::ParticleSystem*> getAttachedSystems(const Ogre::ParticleSystem* owner);

    // Removes `system` as owner and as child (its children keep living, ownerless).
    static void forgetSystem(const Ogre::ParticleSystem* system);
    static void clear();

    // One node per scene manager, a child of its root node, made on the first
    // request and destroyed with the scene; null for a null manager.
    static Ogre::SceneNode* getSceneNodeForAttach(Ogre::SceneManager* sceneManager);
    static const char* const ATTACH_ROOT_NAME;
};
}
