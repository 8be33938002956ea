#pragma once

namespace Ogre
{
class ParticleSystem;
}

namespace OgreExt
{
// Tells the layer's per-system records (attached systems, system positions,
// particle orientations) when a particle system they know is destroyed, by
// whatever path: our façade, the scene manager directly, or a scene being
// cleared.  It sits in the system's one movable-object listener slot and passes
// every call on to the listener that was there before.  A listener set on the
// system after ours replaces it; the records of that system are then only
// cleared through the façade.  Main thread only.
class ParticleSystemWatch
{
public:
    static void watch(Ogre::ParticleSystem* system);
};
}
