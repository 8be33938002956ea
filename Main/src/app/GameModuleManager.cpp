/*
 * Runs one game module after another and divides each frame among services, callbacks, module and
 * particles. start takes whatever mCurrentModule holds, activates it, renders until a frame
 * returns false, deactivates it and looks again. activate and shutdown only change that reference,
 * so a switch or an end requested inside a frame is carried out by start once rendering has
 * stopped. frameStarted and its helpers therefore test the reference again after steps that may
 * run scripts.
 */
#include "GameModuleManager.h"

#include "FrameDriver.h"
#include "FrameServices.h"
#include "Log.h"
#include "PeriodicCallback.h"

#include "OgreExt/Exception.h"

namespace
{
GameModuleManager* g_moduleManager = nullptr;

// Every module switch starts in this mode; the player's options may change it.
const char* const START_VIDEO_MODE = "1024 x 768 @ 32-bit colour";
}

GameModuleManager::GameModuleManager(FrameDriver& driver, FrameServices& services)
    : mDriver(driver), mServices(services)
{
    g_moduleManager = this;
}

GameModuleManager::~GameModuleManager()
{
    mCallbacks.clear();
    mPendingRemovals.clear();
    mCurrentModule = SharedRef<GameModule>();
    mModules.clear();
    // Cleared only if it still points here, so destroying an older manager does not unregister a
    // newer one.
    if (g_moduleManager == this)
        g_moduleManager = nullptr;
}

GameModuleManager* GameModuleManager::getSingletonPtr()
{
    return g_moduleManager;
}

void GameModuleManager::addModule(const SharedRef<GameModule>& module)
{
    if (!module)
        return;
    // Replacing the entry leaves mCurrentModule alone: a replaced module that is current stays so
    // until activate is called for the name again.
    mModules[module->getName()] = module;
    logInfo("GameModuleManager::addModule", "Game module '" + module->getName() + "' registered");
}

SharedRef<GameModule> GameModuleManager::getModule(const std::string& name) const
{
    auto found = mModules.find(name);
    return found == mModules.end() ? SharedRef<GameModule>() : found->second;
}

bool GameModuleManager::isModuleFlaggedActive(const std::string& name) const
{
    auto found = mModules.find(name);
    return found != mModules.end() && found->second->isActive();
}

std::string GameModuleManager::getActiveModuleName() const
{
    return mCurrentModule ? mCurrentModule->getName() : std::string();
}

void GameModuleManager::activate(const std::string& name)
{
    const char* function = "GameModuleManager::activate";
    logInfo(function, "Game module '" + name + "' activation has been requested.");
    auto found = mModules.find(name);
    if (found == mModules.end())
    {
        const std::string text = "Game module '" + name + "' is not found!";
        logError(function, text);
        QM_THROW(-1, text, function);
    }
    logInfo(function, "Game module '" + name + "' is found.");
    if (mCurrentModule == found->second)
        logWarning(function, "Game module '" + name + "' is already active.");
    else
        mCurrentModule = found->second;
}

void GameModuleManager::start()
{
    const char* function = "GameModuleManager::start";
    // The end of a frame loop does not end this one. Unless shutdown emptied the reference, the
    // next pass activates the module it holds, which is the same one again if no switch was
    // requested.
    while (mCurrentModule)
    {
        // During the frames activate may point mCurrentModule at the next module; this copy makes
        // sure that deactivate reaches the module that was activated.
        SharedRef<GameModule> module = mCurrentModule;
        const std::string name = module->getName();
        logInfo(function, "Activating game module '" + name + "'");
        mServices.setVideoMode(START_VIDEO_MODE);
        module->activate();
        mServices.applyUserOptions(true);
        logInfo(function, "Game module '" + name + "' activated");
        mDriver.renderFrames();
        logInfo(function, "Deactivating game module '" + name + "'");
        mServices.removeAllTimers();
        module->deactivate();
        logInfo(function, "Game module '" + name + "' deactivated");
    }
}

void GameModuleManager::shutdown()
{
    mCurrentModule = SharedRef<GameModule>();
}

void GameModuleManager::addPeriodicCallback(PeriodicCallback* callback)
{
    if (!callback)
        return;
    // Re-adding after a removal in the same frame keeps the callback.
    mPendingRemovals.erase(callback);
    mCallbacks.insert(callback);
}

void GameModuleManager::removePeriodicCallback(PeriodicCallback* callback)
{
    // Only marked here; the entry leaves mCallbacks at the start of the next callback pass, and
    // until then the mark keeps it from being called.
    if (callback)
        mPendingRemovals.insert(callback);
}

bool GameModuleManager::frameStarted(const Ogre::FrameEvent& event)
{
    mDriver.hideSystemCursor();
    // Counted before the test for a module, so the first frame is number 1 and frames without a
    // module count too.
    ++mFrameCount;
    mDriver.clearVisibleParticles();
    if (!mCurrentModule)
        return false;

    // Keeps the module alive to the frame's end whatever a script does to the
    // current module meanwhile.
    SharedRef<GameModule> module = mCurrentModule;
    mServices.captureInput();
    mServices.updateKeyTracker(event.timeSinceLastFrame);
    mServices.updateKeyBinder();

    // If the key bindings shut the module down, its frame is skipped and the result is false.
    const bool result = mCurrentModule && runModuleFrame(module, event);
    // Asks mCurrentModule rather than the local copy, since the module's frame may have switched
    // it. After a shutdown there is nobody to ask, and the particles advance.
    if (mCurrentModule && mCurrentModule->skipParticles())
    {
        mDriver.holdParticles();
        return result;
    }
    // Called before the two results are combined, so the particles still advance in the frame that
    // ends the loop.
    const bool particles = mDriver.particlesFrameStarted(event);
    return particles && result;
}

bool GameModuleManager::runModuleFrame(const SharedRef<GameModule>& module, const Ogre::FrameEvent& event)
{
    mServices.tickTransitions(event.timeSinceLastFrame);
    mServices.updateMedia(event.timeSinceLastFrame);
    if (!module->countsGuiTimers())
        mServices.updateGuiTimers(event.timeSinceLastFrame, module->paused());
    // A timer's script may have switched or shut down the module.
    if (!mCurrentModule)
        return false;
    runPeriodicCallbacks();
    if (!module->frameStarted(event))
        return false;
    // A module that called shutdown during its frame but returned true still ends the loop here.
    return static_cast<bool>(mCurrentModule);
}

void GameModuleManager::runPeriodicCallbacks()
{
    for (PeriodicCallback* removed : mPendingRemovals)
        mCallbacks.erase(removed);
    mPendingRemovals.clear();
    // A callback may add or remove callbacks: iterate over a snapshot and
    // skip any that were removed during this pass.
    const std::set<PeriodicCallback*> snapshot = mCallbacks;
    // A callback added during the pass is not in the snapshot and is first considered in the next
    // one.
    for (PeriodicCallback* callback : snapshot)
    {
        if (mPendingRemovals.count(callback) != 0)
            continue;
        // With a period of 30 the callback runs on frames 30, 60 and 90, counted from the
        // manager's first frame and not from when it was added.
        if (mFrameCount % callback->getPeriod() == 0)
            callback->onPeriod();
    }
}

bool GameModuleManager::frameEnded(const Ogre::FrameEvent& event)
{
    if (!mCurrentModule)
        return false;
    // Matches frameStarted: particles held this frame get no end-of-frame step, and the loop goes
    // on.
    if (mCurrentModule->skipParticles())
        return true;
    return mDriver.particlesFrameEnded(event);
}

void GameModuleManager::_onDeviceLost()
{
    // Every registered module is told, not just the current one, and before the particle systems.
    for (auto& entry : mModules)
        entry.second->_onDeviceLost();
    mDriver.particlesDeviceLost();
}

void GameModuleManager::_onDeviceRestored()
{
    for (auto& entry : mModules)
        entry.second->_onDeviceRestored();
    mDriver.particlesDeviceRestored();
}
