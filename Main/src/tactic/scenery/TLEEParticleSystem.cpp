/*
 * Runs one Ogre particle system on the node of an explosion. The constructor only reads the
 * template's name; _notifyStart creates the system and attaches it, _notifyStop switches its
 * emission off, and isFinished then waits for the remaining particles. The destructor takes the
 * system off the node and destroys it by name.
 */
#include "TLEEParticleSystem.h"

#include "ConfigValues.h"
#include "Log.h"
#include "QMCC.h"
#include "TLExplosion.h"

#include "OgreExt/Exception.h"
#include "OgreExt/ParticleSystems.h"

#include <OgreParticleSystem.h>
#include <OgreSceneNode.h>

TLEEParticleSystem::TLEEParticleSystem(const ObjectAttributeRef& description, TLExplosion& explosion)
    : TLExplosionEffect(description, explosion), mNode(explosion.getNode())
{
    const AttributeRef system = description->getChild("System");
    if (!system)
        QM_THROW(9,
                 "Cannot find 'System' attribute for effect '" + getName() + "' of explosion '" +
                     explosion.getName() + "'",
                 "TLEEParticleSystem::TLEEParticleSystem");
    mSystemTemplate = system->toString();
}

TLEEParticleSystem::~TLEEParticleSystem()
{
    if (mSystem == nullptr)
        return;
    // Copied, because the system that holds the name is destroyed while the name is still in use.
    const std::string name = mSystem->getName();
    try
    {
        if (mNode != nullptr && mSystem->getParentSceneNode() == mNode)
            mNode->detachObject(name);
    }
    catch (const Ogre::Exception&)
    {
        // The scene is going anyway; the system is still destroyed below.
    }
    try
    {
        OgreExt::ParticleSystems::destroySystem(name);
    }
    catch (const Ogre::Exception&)
    {
        // Nothing is left to release when the engine refuses.
    }
}

void TLEEParticleSystem::_notifyStart()
{
    // Several explosions may play the same template at once, and Ogre wants a different name for
    // each system.
    const std::string name = "TLEEPS_" + mSystemTemplate + "_" + QMCC::makeUniqueNumberedName();
    mSystem = OgreExt::ParticleSystems::createSystem(name, mSystemTemplate);
    if (mSystem == nullptr)
    {
        logWarning("TLEEParticleSystem::_notifyStart", "TLEEParticleSystem: Can't find effect " + mSystemTemplate);
        return;
    }
    if (mNode != nullptr)
        mNode->attachObject(mSystem);
}

void TLEEParticleSystem::_notifyStop()
{
    OgreExt::ParticleSystems::setEnabled(mSystem, false);
}

bool TLEEParticleSystem::isFinished() const
{
    // A system that could not be created counts as finished, so it does not keep its explosion
    // alive. A system that has not emitted yet has no particles either; TLExplosion asks only
    // after _notifyStop.
    return mSystem == nullptr || mSystem->getNumParticles() == 0;
}

TLExplosionEffectRef TLEEParticleSystemFactory::createEffect(const ObjectAttributeRef& description,
                                                             TLExplosion& explosion)
{
    return TLExplosionEffectRef(new TLEEParticleSystem(description, explosion));
}
