#pragma once

#include "SharedRef.h"

#include <OgreFrameListener.h>
#include <OgreRoot.h>

#include <string>

namespace OgreExt
{
class GuiElement;
class MouseMotionListener;
}

// One of the game's top-level modes (tactical level, strategic level, main
// menu).  Exactly one runs at a time; the module manager activates it, feeds
// it frames and deactivates it.  A module asks for a switch with
// `deactivateOnNextFrame`; in its next `frameStarted` it calls
// GameModuleManager::activate with the stored name and returns false, so the
// frame loop ends in the frame of the request.
class GameModule
{
public:
    GameModule(const SharedRef<Ogre::Root>& root, const std::string& name);
    GameModule(const GameModule&) = delete;
    GameModule& operator=(const GameModule&) = delete;
    virtual ~GameModule();

    virtual void activate() = 0;
    virtual void deactivate() = 0;
    // false ends the frame loop.
    virtual bool frameStarted(const Ogre::FrameEvent& event) = 0;
    // An empty name stands for the default module (g_DefaultModuleName).
    virtual void deactivateOnNextFrame(const std::string& name) = 0;
    virtual bool paused() = 0;
    // While true, the particle systems stand still.
    virtual bool skipParticles() { return paused(); }
    // Device events of render systems that lose their device; never raised
    // under GL, kept so modules can rebuild device resources where they are.
    virtual void _onDeviceLost() {}
    virtual void _onDeviceRestored() {}
    // The module's own active flag, for the modules that keep one (the main
    // menu: its background battle runs inside the tactical module, which must
    // know whose frames these are).  The others answer false.
    virtual bool isActive() const { return false; }
    // True while the module counts the GUI timers down itself, with its own
    // steps: the module manager then leaves them alone in its frames.
    virtual bool countsGuiTimers() const { return false; }
    // The strategic level answers whether it plays a campaign; the others
    // never do.
    virtual bool isCampaignRunning() const { return false; }
    // The page the module opens when it is next shown ("Credits"); only the
    // main menu takes one, every other module logs that it does not.
    virtual void setStartRequest(const std::string& page);

    const std::string& getName() const { return mName; }

protected:
    // A module's own tooltip stands in for the engine's while it is active:
    // activation remembers the engine's (with its mouse-motion listener)
    // before installing its own, deactivation gives it back.
    void rememberTooltip();
    // The remembered pair becomes the engine's again (both null when nothing
    // was remembered) and is forgotten; returns the element given back.
    OgreExt::GuiElement* giveBackTooltip();

    SharedRef<Ogre::Root> mRoot;
    std::string mName;
    OgreExt::GuiElement* mPreviousTooltip = nullptr;   // not owned
    OgreExt::MouseMotionListener* mPreviousTooltipListener = nullptr;
};

// The module a switch with an empty name goes to; only the program entry
// changes it.
extern std::string g_DefaultModuleName;
