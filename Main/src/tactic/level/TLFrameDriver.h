#pragma once

#include "Attribute.h"

#include <string>


// What the battle's frame loop asks of the application around its logic
// steps: the GUI timers, the module switch, cache mode, the idle sleep, the
// particle systems and the data handed over between modules.
// The default reaches the running application; tests put a recording one in.
// Main thread only.
class TLFrameDriver
{
public:
    virtual ~TLFrameDriver() = default;

    virtual void updateGuiTimers(float frameTime, bool paused);
    virtual void activateModule(const std::string& name);
    // Cache mode builds the object cache and leaves: no battle is played.
    virtual bool isCacheMode() const;
    virtual void shutdownModules();
    // A window in the background gives the machine back its time.
    virtual void sleepWhileInactive();
    // The particle systems' pause, a hold beside the module manager's.
    virtual void pauseParticles(bool pause);
    // One extra particle frame of the given seconds.
    virtual void stepParticles(float seconds);
    // What one module hands the next (the battle's set-up); null before the
    // application exists.
    virtual AttributeRef* getInterModuleData();
};
