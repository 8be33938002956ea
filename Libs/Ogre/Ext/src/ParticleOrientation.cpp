/*
 * Finds the orientation kept for a particle, creating a default one on first request. A system
 * drawn by the oriented billboard renderer keeps its orientations there; others use a table per
 * system, guarded by a mutex, until forgetSystem drops it.
 */
#include "OgreExt/ParticleOrientation.h"

#include "OgreExt/OrientedBillboardRenderer.h"
#include "ParticleSystemWatch.h"

#include <OgreParticleSystem.h>

#include <map>
#include <mutex>
#include <unordered_map>

namespace OgreExt
{
namespace
{
struct SideTables
{
    std::mutex mutex;
    std::map<const Ogre::ParticleSystem*, std::unordered_map<const Ogre::Particle*, ParticleOrientation>>
        bySystem;
};

SideTables& sideTables()
{
    static SideTables tables;
    return tables;
}
}

ParticleOrientation& ParticleOrientation::of(Ogre::ParticleSystem* system, const Ogre::Particle* particle)
{
    if (system != nullptr)
    {
        if (auto* renderer = dynamic_cast<OrientedBillboardRenderer*>(system->getRenderer()))
            return renderer->getOrientation(particle);
    }
    SideTables& tables = sideTables();
    std::lock_guard<std::mutex> lock(tables.mutex);
    auto found = tables.bySystem.find(system);
    if (found == tables.bySystem.end())
    {
        // Watched once, when its table is made, so that the system's destruction leads to
        // forgetSystem. A null system gets a shared table of its own but has nothing to watch.
        if (system != nullptr)
            ParticleSystemWatch::watch(system);
        found = tables.bySystem.emplace(system, std::unordered_map<const Ogre::Particle*, ParticleOrientation>())
                    .first;
    }
    // unordered_map keeps references to its elements valid while others are added.
    return found->second[particle];
}

void ParticleOrientation::forgetSystem(const Ogre::ParticleSystem* system)
{
    SideTables& tables = sideTables();
    std::lock_guard<std::mutex> lock(tables.mutex);
    tables.bySystem.erase(system);
}
}
