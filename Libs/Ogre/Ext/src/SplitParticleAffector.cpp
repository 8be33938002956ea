/*
 * Splits one affector step into three hooks: begin, one call for each active particle, and end,
 * all empty here. Only begin receives the elapsed time. With a null system, begin and end still
 * run.
 */
#include "OgreExt/SplitParticleAffector.h"

#include <OgreParticleSystem.h>

namespace OgreExt
{
SplitParticleAffector::SplitParticleAffector(Ogre::ParticleSystem* parent)
    : Ogre::ParticleAffector(parent)
{
}

void SplitParticleAffector::_affectParticles(Ogre::ParticleSystem* system, Ogre::Real timeElapsed)
{
    _affectParticlesBegin(system, timeElapsed);
    if (system != nullptr)
    {
        for (Ogre::Particle* particle : system->_getActiveParticles())
            _affectParticlesInProcess(particle);
    }
    _affectParticlesEnd();
}

void SplitParticleAffector::_affectParticlesBegin(Ogre::ParticleSystem*, Ogre::Real)
{
}

void SplitParticleAffector::_affectParticlesInProcess(Ogre::Particle*)
{
}

void SplitParticleAffector::_affectParticlesEnd()
{
}
}
