#pragma once

#include <OgrePrerequisites.h>

namespace OgreExt
{
// The game's particle-system manager: creates, finds and destroys particle
// systems by name in a scene manager (the active module's, bound by the shell,
// or the owner's for effects that make systems of their own), and keeps the
// layer's records (attached systems, system positions) right when a system
// goes.  Creation from a missing template gives null instead of throwing; the
// caller decides whether that is worth a log line.  Main thread only.
class ParticleSystems
{
public:
    // The active module's scene manager, or null between modules.
    static void setSceneManager(Ogre::SceneManager* sceneManager);
    static Ogre::SceneManager* getSceneManager();

    static bool hasTemplate(const Ogre::String& templateName);

    // In the bound scene manager.  Null (with a log line for anything but a
    // missing template) when no manager is bound, the template is missing or the
    // name is taken.  The new system hangs on no node.
    static Ogre::ParticleSystem* createSystem(const Ogre::String& name, const Ogre::String& templateName);
    // In the owner's scene manager (the bound one for a null owner).
    static Ogre::ParticleSystem* createSystem(const Ogre::String& name, const Ogre::String& templateName,
                                              Ogre::ParticleSystem* owner);
    // In the given scene manager, bound or not (a module's own scene).
    static Ogre::ParticleSystem* createSystem(const Ogre::String& name, const Ogre::String& templateName,
                                              Ogre::SceneManager& sceneManager);

    // Null, silently, for an unknown name or when no manager is bound.
    static Ogre::ParticleSystem* getSystem(const Ogre::String& name);
    static Ogre::ParticleSystem* getSystem(const Ogre::String& name, Ogre::SceneManager* sceneManager);

    // Detaches the system from its node (destroying the offset node that a
    // system position made), takes it out of the attached-systems registry and
    // destroys it.  An unknown name does nothing.
    static void destroySystem(const Ogre::String& name);
    static void destroySystem(const Ogre::String& name, Ogre::SceneManager* sceneManager);
    static void destroySystem(Ogre::ParticleSystem* system);

    // Destroys every particle system of the bound scene manager; the systems
    // that affectors destroy on the way are skipped, not destroyed twice.
    static void clear();

    // Emission on or off.  Particles already emitted live on until they
    // expire; a null system is ignored.
    static void setEnabled(Ogre::ParticleSystem* system, bool enabled);
    // False for a null system.
    static bool isEnabled(const Ogre::ParticleSystem* system);
    // Emits nothing and shows nothing any more: disabled with no particle
    // left.  True for a null system.
    static bool isDisabledAndEmpty(const Ogre::ParticleSystem* system);
};
}
