#pragma once

#include <OgreFrameListener.h>

namespace OgreExt
{
// A per-frame listener of the game, called by the frame hub in a fixed order
// (the engine's own listeners run in no order the game can rely on).  Every
// operation has a harmless default; `false` from `frameStarted` ends the
// rendering loop.  Destroying a listener takes it off the hub.
class FrameListener
{
public:
    FrameListener() = default;
    FrameListener(const FrameListener&) = delete;
    FrameListener& operator=(const FrameListener&) = delete;
    virtual ~FrameListener();

    virtual bool frameStarted(const Ogre::FrameEvent&) { return true; }
    // Called on every listener after all of them had `frameStarted`.
    virtual bool frameStartedSecond(const Ogre::FrameEvent&) { return true; }
    virtual bool frameEnded(const Ogre::FrameEvent&) { return true; }
    // Kept for render systems that lose their device; never raised under GL.
    virtual void _onDeviceLost() {}
    virtual void _onDeviceRestored() {}
};
}
