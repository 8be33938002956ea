#pragma once

#include <OgreVector.h>

namespace Ogre
{
class Particle;
class ParticleSystem;
}

namespace OgreExt
{
// A particle's two orientation vectors: the "oriented_billboard" renderer
// draws the particle as the quad spanned by `first` x half its width and
// `second` x half its height.  A particle nobody oriented lies in the XY plane.
struct ParticleOrientation
{
    Ogre::Vector3 first = Ogre::Vector3::UNIT_X;
    Ogre::Vector3 second = Ogre::Vector3::UNIT_Y;

    // The orientation of `particle`, a particle of `system`, made on first use.
    // It lives in the system's renderer when that is "oriented_billboard", else
    // in a side table kept until the system is destroyed (turning it then
    // changes nothing visible).  Engine particles are pooled, so an entry is
    // reused by the next particle in the same slot: affectors set it in
    // `_initParticle`.  Main thread, or the thread that updates `system`.
    static ParticleOrientation& of(Ogre::ParticleSystem* system, const Ogre::Particle* particle);

    // Drops the side table of a system that is going.
    static void forgetSystem(const Ogre::ParticleSystem* system);
};
}
