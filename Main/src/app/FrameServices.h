#pragma once

#include <string>

// The application's services that the module manager calls around module
// activation and in every frame, in a fixed order.  Services that later parts
// of the game add (key binder, GUI timers, media) are reached through these
// calls, so the manager itself never changes when they arrive.
class FrameServices
{
public:
    virtual ~FrameServices() = default;

    // Before each activation: the fixed mode, then the player's options
    // (which may switch the mode again).
    virtual void setVideoMode(const std::string& mode) = 0;
    virtual void applyUserOptions(bool moduleStart) = 0;
    // After the frame loop of a module ends, before its deactivation.
    virtual void removeAllTimers() = 0;

    // Per frame, in this order; the key binder may run scripts that switch or
    // shut down the module.
    virtual void captureInput() = 0;
    virtual void updateKeyTracker(float frameTime) = 0;
    virtual void updateKeyBinder() = 0;
    // Only while a module is still current after the key bindings.
    virtual void tickTransitions(float frameTime) = 0;
    virtual void updateMedia(float frameTime) = 0;
    // The GUI timers count down here for every level module, so no module
    // can forget them; `paused` is the module's own pause.
    virtual void updateGuiTimers(float frameTime, bool paused) = 0;
};
