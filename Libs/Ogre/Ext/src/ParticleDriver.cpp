/*
 * Freezes and releases the particle systems of all scene managers by setting their speed factor to
 * zero and later putting the old value back. Systems are held while the driver is not running or
 * is paused, so both conditions must clear before they move. Each started frame runs setRunning
 * again, which also brings systems created since then under the settings and the current hold.
 */
#include "OgreExt/ParticleDriver.h"

#include "OgreExt/ParticleSettings.h"

#include <OgreParticleSystem.h>
#include <OgreParticleSystemManager.h>
#include <OgreRoot.h>
#include <OgreSceneManager.h>

namespace OgreExt
{
template <class Call>
void ParticleDriver::forEachSystem(Call call)
{
    Ogre::Root* root = Ogre::Root::getSingletonPtr();
    if (root == nullptr)
        return;
    for (const auto& entry : root->getSceneManagers())
    {
        Ogre::SceneManager* sceneManager = entry.second;
        for (const auto& object :
             sceneManager->getMovableObjects(Ogre::ParticleSystemFactory::FACTORY_TYPE_NAME))
            call(sceneManager, static_cast<Ogre::ParticleSystem*>(object.second));
    }
}

void ParticleDriver::setRunning(bool running)
{
    mRunning = running;
    forEachSystem([](Ogre::SceneManager*, Ogre::ParticleSystem* system) { ParticleSettings::applyTo(system); });
    applyHolds();
}

void ParticleDriver::SetPause(bool pause)
{
    mPaused = pause;
    applyHolds();
}

void ParticleDriver::applyHolds()
{
    if (!mRunning || mPaused)
    {
        forEachSystem(
            [this](Ogre::SceneManager* sceneManager, Ogre::ParticleSystem* system)
            {
                const auto key = std::make_pair(sceneManager, system->getName());
                // A system already held has speed 0 by now. Recording it again would replace a
                // saved 2.0 with 0, and the release would leave it frozen.
                if (mHeldSpeeds.count(key) != 0)
                    return;
                mHeldSpeeds[key] = system->getSpeedFactor();
                system->setSpeedFactor(0.0f);
            });
        return;
    }
    // Scene managers destroyed meanwhile are gone from the root's list.
    forEachSystem(
        [this](Ogre::SceneManager* sceneManager, Ogre::ParticleSystem* system)
        {
            auto held = mHeldSpeeds.find(std::make_pair(sceneManager, system->getName()));
            if (held != mHeldSpeeds.end())
                system->setSpeedFactor(held->second);
        });
    // Emptied after the release so that the next hold records the speeds current at that time.
    mHeldSpeeds.clear();
}

bool ParticleDriver::frameStarted(const Ogre::FrameEvent&)
{
    setRunning(true);
    return true;
}

void ParticleDriver::stepFrame(Ogre::Real seconds)
{
    // Zero or negative time leaves the systems as they are.
    if (seconds <= 0.0f)
        return;
    forEachSystem([seconds](Ogre::SceneManager*, Ogre::ParticleSystem* system) { system->_update(seconds); });
}
}
