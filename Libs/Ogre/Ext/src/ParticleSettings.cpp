/*
 * Holds the global particle settings and puts them on particle systems, each system once. The
 * setters only store values: applyTo reads sorting and emission when it first meets a system, so a
 * later change does not reach systems already marked. Separate helpers reload the particle
 * templates, log the live systems and switch particles on or off for one viewport.
 */
#include "OgreExt/ParticleSettings.h"

#include "OgreExt/LayerLog.h"

#include <OgreParticleEmitter.h>
#include <OgreParticleSystem.h>
#include <OgreParticleSystemManager.h>
#include <OgreResourceGroupManager.h>
#include <OgreRoot.h>
#include <OgreSceneManager.h>
#include <OgreViewport.h>

#include <algorithm>

namespace OgreExt
{
namespace
{
bool gSort = true;
float gEmission = 1.0f;
int gUpdateDelay = 0;
bool gMultiThreading = false;

// Marks a system that already has the settings, so its emitters are not scaled twice.
const char* const APPLIED_KEY = "OgreExt.ParticleSettings.applied";
}

void ParticleSettings::setSort(bool sort) { gSort = sort; }
bool ParticleSettings::getSort() { return gSort; }

void ParticleSettings::setEmission(float factor)
{
    // Clamped to 0 through 1, so the factor can thin out particles but not add any: 1.5 is stored
    // as 1.
    gEmission = std::clamp(factor, 0.0f, 1.0f);
}

float ParticleSettings::getEmission() { return gEmission; }
void ParticleSettings::setUpdateDelay(int delay) { gUpdateDelay = delay; }
int ParticleSettings::getUpdateDelay() { return gUpdateDelay; }

void ParticleSettings::setMultiThreadingEnabled(bool enabled)
{
    // Only the stored switch changes here; no thread is started or stopped.
    gMultiThreading = enabled;
    LayerLog::info("ParticleSettings::setMultiThreadingEnabled",
                   std::string("switch ") + (enabled ? "on" : "off") + "; particles update on the main thread");
}

bool ParticleSettings::isMultiThreadingEnabled() { return gMultiThreading; }

void ParticleSettings::applyTo(Ogre::ParticleSystem* system)
{
    if (system == nullptr)
        return;
    Ogre::UserObjectBindings& bindings = system->getUserObjectBindings();
    if (bindings.getUserAny(APPLIED_KEY).has_value())
        return;
    bindings.setUserAny(APPLIED_KEY, Ogre::Any(true));
    system->setSortingEnabled(gSort);
    // Replaces the system's flags, leaving just this bit, which is what lets setDrawReflected hide
    // particles through a viewport's mask.
    system->setVisibilityFlags(PARTICLE_VISIBILITY_FLAG);
    for (unsigned short i = 0; i < system->getNumEmitters(); ++i)
    {
        Ogre::ParticleEmitter* emitter = system->getEmitter(i);
        // At a factor of 0.5 a rate of 40 becomes 20. A second pass would make it 10, which the
        // mark set above prevents.
        emitter->setEmissionRate(emitter->getEmissionRate() * gEmission);
    }
}

int ParticleSettings::reparse()
{
    Ogre::ParticleSystemManager& particles = Ogre::ParticleSystemManager::getSingleton();
    Ogre::ResourceGroupManager& groups = Ogre::ResourceGroupManager::getSingleton();
    // Old templates go first, because Ogre does not accept a second template under an existing
    // name.
    particles.removeAllTemplates();
    int scripts = 0;
    for (const Ogre::String& group : groups.getResourceGroups())
    {
        Ogre::StringVectorPtr names = groups.findResourceNames(group, "*.particle");
        for (const Ogre::String& name : *names)
        {
            try
            {
                Ogre::DataStreamPtr stream = groups.openResource(name, group);
                particles.parseScript(stream, group);
                // Reached only when parsing did not throw, so the result counts the scripts read.
                // A failing script is logged and the loop goes on with the next.
                ++scripts;
            }
            catch (const Ogre::Exception& e)
            {
                LayerLog::error("ParticleSettings::reparse", "cannot read '" + name + "': " + e.getDescription());
            }
        }
    }
    return scripts;
}

void ParticleSettings::log()
{
    Ogre::Root* root = Ogre::Root::getSingletonPtr();
    if (root == nullptr)
        return;
    for (const auto& entry : root->getSceneManagers())
    {
        for (const auto& object : entry.second->getMovableObjects(Ogre::ParticleSystemFactory::FACTORY_TYPE_NAME))
        {
            auto* system = static_cast<Ogre::ParticleSystem*>(object.second);
            LayerLog::info("ParticleSettings::log", "'" + system->getName() + "' particles "
                                                        + std::to_string(system->getNumParticles())
                                                        + (system->getEmitting() ? " emitting" : " not emitting"));
        }
    }
}

void ParticleSettings::setDrawReflected(Ogre::Viewport* viewport, bool draw)
{
    if (viewport == nullptr)
        return;
    const std::uint32_t mask = viewport->getVisibilityMask();
    // Only the particle bit changes. If that bit were 4, a mask of 7 would become 3 when off and 7
    // again when on.
    viewport->setVisibilityMask(draw ? (mask | PARTICLE_VISIBILITY_FLAG) : (mask & ~PARTICLE_VISIBILITY_FLAG));
}

// Recursive, so a thread already holding the lock may take it again without blocking itself.
std::recursive_mutex& ParticleSettings::particleLock()
{
    static std::recursive_mutex lock;
    return lock;
}
}
