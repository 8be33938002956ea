#pragma once

#include "OgreExt/VisibilityFlags.h"

#include <cstdint>
#include <mutex>

namespace Ogre
{
class ParticleSystem;
class Viewport;
}

namespace OgreExt
{
// The game's global particle settings and the services the game asked of the
// engine's particle manager:
// - sorting: switched on or off for every system from then on;
// - emission: the visual-effects quality (0.25 .. 1): every emitter of a new
//   system emits at its rate times this factor;
// - the update delay is kept for the configuration but means nothing here;
// - multithreading: the engine updates particles on the main thread only, the
//   switch is kept for the debug screens;
// - reparsing the particle scripts, logging the systems;
// - reflected particles: every system carries its own visibility bit, which a
//   reflection viewport includes or leaves out of its mask;
// - one lock for the counters that particle affectors keep (the engine's own
//   lock is private to it).
// Main thread only, apart from the lock.
class ParticleSettings
{
public:
    // The visibility bit of particle systems (the only one they carry).
    static constexpr std::uint32_t PARTICLE_VISIBILITY_FLAG = VisibilityFlags::PARTICLE;

    static void setSort(bool sort);
    static bool getSort();
    // Clamped to 0 .. 1; applies to systems adopted from now on.
    static void setEmission(float factor);
    static float getEmission();
    static void setUpdateDelay(int delay);
    static int getUpdateDelay();
    static void setMultiThreadingEnabled(bool enabled);
    static bool isMultiThreadingEnabled();

    // Gives a new system the settings above: sorting, emission factor and the
    // visibility bit.  Applying it twice to one system changes nothing more.
    static void applyTo(Ogre::ParticleSystem* system);

    // Drops every particle template and parses every "*.particle" resource
    // again; existing systems keep what they have.  Returns the scripts read.
    static int reparse();
    // One log line per particle system of every scene manager: name, live
    // particles, emitting.
    static void log();
    // Includes the particle systems in a viewport's picture or leaves them out.
    static void setDrawReflected(Ogre::Viewport* viewport, bool draw);

    static std::recursive_mutex& particleLock();
};
}
