#pragma once

#include <OgreParticleAffector.h>

namespace OgreExt
{
// The affector interface the game's effects are written against: one call
// before the particles of a frame, one for every live particle, one after them.
// The engine calls `_affectParticles` once per update of the owning system; this
// class splits that call, so derived affectors override only the hooks they
// need (and the engine's `_initParticle` for new particles).  The hooks run on
// the thread that updates the system.
class SplitParticleAffector : public Ogre::ParticleAffector
{
public:
    explicit SplitParticleAffector(Ogre::ParticleSystem* parent);

    void _affectParticles(Ogre::ParticleSystem* system, Ogre::Real timeElapsed) final;

    // Once per update of `system`, before any particle; `timeElapsed` in seconds.
    virtual void _affectParticlesBegin(Ogre::ParticleSystem* system, Ogre::Real timeElapsed);
    // Once for every live particle of that update.
    virtual void _affectParticlesInProcess(Ogre::Particle* particle);
    // Once after the last particle of that update.
    virtual void _affectParticlesEnd();
};
}
