#pragma once

#include <OgreFrameListener.h>

// The engine side of the main loop as the module manager sees it: rendering
// frames and moving the particle systems.  The application implements it over
// the engine root and the particle driver; tests drive the loop with a fake.
class FrameDriver
{
public:
    virtual ~FrameDriver() = default;

    // Renders frames until a frame listener returns false (the engine's
    // startRendering); the manager's frameStarted/frameEnded are among them.
    virtual void renderFrames() = 0;
    // The system cursor stays hidden whatever the window system did meanwhile.
    virtual void hideSystemCursor() = 0;

    virtual void clearVisibleParticles() = 0;
    // The particle systems advance this frame; false ends the loop.
    virtual bool particlesFrameStarted(const Ogre::FrameEvent& event) = 0;
    virtual bool particlesFrameEnded(const Ogre::FrameEvent& event) = 0;
    // The particle systems stand still this frame.
    virtual void holdParticles() = 0;
    virtual void particlesDeviceLost() = 0;
    virtual void particlesDeviceRestored() = 0;
};
