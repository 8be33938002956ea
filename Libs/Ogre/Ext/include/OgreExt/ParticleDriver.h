#pragma once

#include <OgrePrerequisites.h>

#include <map>
#include <string>
#include <utility>

namespace OgreExt
{
// Decides each frame whether the particle systems move.  The engine advances
// every system through its frame-time controller while it renders; while the
// game must hold them, every system of every scene manager is given speed 0,
// remembered and given back when they run again (systems made meanwhile start
// at 0 too).  Two holds decide it: the module manager's frame decision
// (`setRunning`) and the battle's pause (`SetPause`); systems move only while
// neither holds.  An extra particle step
// (several game steps in one frame) advances every system by a given time.
// Every frame it also gives systems it has not seen yet the global particle
// settings.  The game's module manager calls `setRunning` once per frame before
// rendering.  Main thread only.
class ParticleDriver
{
public:
    // The module manager's decision for this frame; also adopts new systems.
    void setRunning(bool running);
    bool isRunning() const { return mRunning; }
    // The battle's pause, kept until it is lifted whatever the module manager
    // decides meanwhile.  A flag, not a count: pausing twice and resuming once
    // resumes.
    void SetPause(bool pause);
    bool isPaused() const { return mPaused; }
    // Same as setRunning (true): what the module manager calls when particles
    // run this frame.
    bool frameStarted(const Ogre::FrameEvent& event);
    // One more step of every system by `seconds` (scaled by each system's speed,
    // so held systems stay where they are).
    void stepFrame(Ogre::Real seconds);
    // Nothing to clear: the engine keeps no list of visible particles apart
    // from what it renders.
    void clearVisibleParticles(bool) {}

private:
    template <class Call>
    void forEachSystem(Call call);
    // Holds or gives back every system as the two holds now decide.
    void applyHolds();

    bool mRunning = true;
    bool mPaused = false;
    // Speeds to give back, by scene manager and system name (a system destroyed
    // meanwhile is simply not found).
    std::map<std::pair<Ogre::SceneManager*, std::string>, Ogre::Real> mHeldSpeeds;
};
}
