#pragma once

#include "GameModule.h"
#include "SharedRef.h"

#include "OgreExt/FrameListener.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>

class FrameDriver;
class FrameServices;
class PeriodicCallback;

// Owns the game modules by name and runs the main loop: activate the
// requested module, render frames until the loop ends, deactivate it, go on
// with the next request.  As the game's frame listener it drives input, key
// bindings, transitions, media, periodic callbacks, the running module and
// the particle systems every frame.  One instance, made by the application's
// set-up, which also registers it with the frame hub.  Main thread only.
class GameModuleManager : public OgreExt::FrameListener
{
public:
    // The driver and the services must outlive the manager.
    GameModuleManager(FrameDriver& driver, FrameServices& services);
    ~GameModuleManager() override;
    static GameModuleManager* getSingletonPtr();

    // Replaces a module of the same name.
    void addModule(const SharedRef<GameModule>& module);
    // Null when not registered.
    SharedRef<GameModule> getModule(const std::string& name) const;
    // The active flag of the module of that name; false when none is registered.
    bool isModuleFlaggedActive(const std::string& name) const;
    // Empty when no module is current.
    std::string getActiveModuleName() const;

    // Makes the module current; the loop activates it.  Throws the engine
    // exception -1 for an unregistered name (the current module stays).
    void activate(const std::string& name);
    // Returns when no module is requested any more.
    void start();
    // Ends the loop: the frame in progress (or the next one) returns false.
    void shutdown();

    // Not owned.  Adding twice changes nothing; a removal takes effect at
    // once for calls and the entry leaves at the next frame.
    void addPeriodicCallback(PeriodicCallback* callback);
    void removePeriodicCallback(PeriodicCallback* callback);

    std::uint32_t getFrameCount() const { return mFrameCount; }

    // OgreExt::FrameListener
    bool frameStarted(const Ogre::FrameEvent& event) override;
    bool frameEnded(const Ogre::FrameEvent& event) override;
    void _onDeviceLost() override;
    void _onDeviceRestored() override;

private:
    void runPeriodicCallbacks();
    bool runModuleFrame(const SharedRef<GameModule>& module, const Ogre::FrameEvent& event);

    FrameDriver& mDriver;
    FrameServices& mServices;
    std::map<std::string, SharedRef<GameModule>> mModules;
    SharedRef<GameModule> mCurrentModule;
    std::set<PeriodicCallback*> mCallbacks;
    std::set<PeriodicCallback*> mPendingRemovals;
    std::uint32_t mFrameCount = 0;
};
