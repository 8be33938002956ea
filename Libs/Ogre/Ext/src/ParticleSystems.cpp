#include "OgreExt/ParticleSystems.h"

#include "OgreExt/LayerLog.h"
#include "OgreExt/AttachedSystems.h"
#include "OgreExt/ParticleOrientation.h"
#include "OgreExt/ParticlePosition.h"

#include <OgreException.h>
#include <OgreParticleSystem.h>
#include <OgreParticleSystemManager.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

#include <vector>

namespace OgreExt
{
namespace
{
Ogre::SceneManager* gBoundSceneManager = nullptr;

const Ogre::String PARTICLE_SYSTEM_TYPE = "ParticleSystem";
}

void ParticleSystems::setSceneManager(Ogre::SceneManager* sceneManager)
{
    gBoundSceneManager = sceneManager;
}

Ogre::SceneManager* ParticleSystems::getSceneManager()
{
    return gBoundSceneManager;
}

bool ParticleSystems::hasTemplate(const Ogre::String& templateName)
{
    Ogre::ParticleSystemManager* manager = Ogre::ParticleSystemManager::getSingletonPtr();
    return manager != nullptr && manager->getTemplate(templateName) != nullptr;
}

Ogre::ParticleSystem* ParticleSystems::createSystem(const Ogre::String& name, const Ogre::String& templateName)
{
    return createSystem(name, templateName, nullptr);
}

Ogre::ParticleSystem* ParticleSystems::createSystem(const Ogre::String& name, const Ogre::String& templateName,
                                                    Ogre::ParticleSystem* owner)
{
    Ogre::SceneManager* sceneManager = owner != nullptr ? owner->_getManager() : gBoundSceneManager;
    if (sceneManager == nullptr)
    {
        LayerLog::error("ParticleSystems::createSystem", "no scene manager for '" + name + "'");
        return nullptr;
    }
    if (!hasTemplate(templateName))
        return nullptr;
    try
    {
        return sceneManager->createParticleSystem(name, templateName);
    }
    catch (const Ogre::Exception& e)
    {
        LayerLog::error("ParticleSystems::createSystem",
                        "cannot create '" + name + "' from '" + templateName + "': " + e.getDescription());
        return nullptr;
    }
}

Ogre::ParticleSystem* ParticleSystems::getSystem(const Ogre::String& name)
{
    return getSystem(name, gBoundSceneManager);
}

Ogre::ParticleSystem* ParticleSystems::getSystem(const Ogre::String& name, Ogre::SceneManager* sceneManager)
{
    if (sceneManager == nullptr || !sceneManager->hasParticleSystem(name))
        return nullptr;
    return sceneManager->getParticleSystem(name);
}

void ParticleSystems::destroySystem(const Ogre::String& name)
{
    destroySystem(getSystem(name));
}

void ParticleSystems::destroySystem(const Ogre::String& name, Ogre::SceneManager* sceneManager)
{
    destroySystem(getSystem(name, sceneManager));
}

void ParticleSystems::destroySystem(Ogre::ParticleSystem* system)
{
    if (system == nullptr)
        return;
    Ogre::SceneManager* sceneManager = system->_getManager();
    if (Ogre::SceneNode* offsetNode = ParticlePosition::getOffsetNode(system))
    {
        offsetNode->detachObject(system);
        if (offsetNode->numAttachedObjects() == 0 && offsetNode->numChildren() == 0 && sceneManager != nullptr)
            sceneManager->destroySceneNode(offsetNode);
    }
    else if (Ogre::SceneNode* node = system->getParentSceneNode())
    {
        node->detachObject(system);
    }
    if (sceneManager == nullptr)
    {
        LayerLog::error("ParticleSystems::destroySystem", "'" + system->getName() + "' belongs to no scene manager");
        return;
    }
    // The registry still knows the system while its affectors end their children.
    sceneManager->destroyParticleSystem(system);
    // Keys only from here on; the watch has usually forgotten it already.
    AttachedSystems::forgetSystem(system);
    ParticlePosition::forgetSystem(system);
    ParticleOrientation::forgetSystem(system);
}

void ParticleSystems::clear()
{
    if (gBoundSceneManager == nullptr)
        return;
    // By name: destroying one system can destroy others (an affector's children).
    std::vector<Ogre::String> names;
    for (const auto& entry : gBoundSceneManager->getMovableObjects(PARTICLE_SYSTEM_TYPE))
        names.push_back(entry.first);
    for (const Ogre::String& name : names)
        destroySystem(name, gBoundSceneManager);
}
}
