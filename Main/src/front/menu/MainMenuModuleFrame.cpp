/*
 * Drives the menu frame by frame. Credits move first, then a startup video may end the frame
 * early, so neither the scene nor a module switch comes before the video is over. A null
 * mRenderWindow asks for the scene to be built, and a name in mNextModule asks for the switch.
 * Otherwise the battle or the GUI timers advance, and a requested start page opens last, when the
 * menu is already up.
 */
#include "MainMenuModule.h"

#include "CreditsMenu.h"
#include "GameModuleManager.h"
#include "Log.h"
#include "MainMenu.h"
#include "MediaCenter.h"
#include "QuillmarApplication.h"
#include "TacticLevelModule.h"

#include "OgreExt/ActionEvent.h"
#include "OgreExt/Clock.h"
#include "OgreExt/CursorOverlay.h"
#include "OgreExt/GuiSystem.h"
#include "OgreExt/InputReader.h"
#include "OgreExt/KeyCode.h"

#include <OgreOverlayContainer.h>

namespace
{
const char* const FRAME = "MainMenuModule::frameStarted";

bool isEscapeDown()
{
    const OgreExt::InputReader* input = theQMApp != nullptr ? theQMApp->getInputReader() : nullptr;
    return input != nullptr && input->isKeyDown(OgreExt::KC_ESCAPE);
}

// The event lives on the stack, so it is valid only during the call.
void runMenuAction(MainMenu& menu, int id, const char* command)
{
    OgreExt::ActionEvent event(nullptr, id, command, OgreExt::Clock::getTickCount(), 0);
    menu.actionPerformed(&event);
}

Ogre::OverlayContainer* cursorElement()
{
    const OgreExt::CursorOverlay* cursor = OgreExt::CursorOverlay::getSingletonPtr();
    return cursor != nullptr ? cursor->getCursorGui() : nullptr;
}
}

bool MainMenuModule::frameStarted(const Ogre::FrameEvent& event)
{
    const bool escape = isEscapeDown();
    scrollCredits(event, escape);
    if (!passStartupVideo())
        return true;
    if (mRenderWindow == nullptr)
        setUpScene();
    // Checked before the battle's frame, so the battle does not advance once a switch is due, and
    // nothing of the menu runs after it.
    if (!mNextModule.empty())
        return switchModule();
    if (mBackgroundBattle != nullptr)
        mBackgroundBattle->frameStarted(event);
    else if (theQMApp != nullptr)
        theQMApp->updateGuiTimers(event.timeSinceLastFrame, paused());
    OgreExt::GuiSystem* gui = OgreExt::GuiSystem::getSingletonPtr();
    if (gui != nullptr && gui->hasViewportChanged() && theQMApp != nullptr)
        theQMApp->setCursorPosition(0.5f, 0.5f);
    openStartScreen();
    return mActive;
}

// The credits move with the frames' time, counted only in frames whose tick
// moved on, so a frame drawn twice does not scroll twice.
bool MainMenuModule::scrollCredits(const Ogre::FrameEvent& event, bool escape)
{
    CreditsMenu* credits = mMainMenu ? mMainMenu->getCredits() : nullptr;
    if (credits == nullptr || !credits->isShown())
        return false;
    const std::uint32_t ticks = OgreExt::Clock::getTickCount();
    // The first frame only records the tick. If the ticks then read 1000, 1016, 1016 with frames
    // of 0.016 s, the credits move by 0.016 s once and by 0 for the repeated tick.
    const float elapsed = mTicksSeen && ticks != mLastTicks ? event.timeSinceLastFrame : 0.0f;
    mTicksSeen = true;
    mLastTicks = ticks;
    if (!credits->scroll(elapsed) || escape)
        runMenuAction(*mMainMenu, 0, MainMenu::CREDITS_EXIT);
    return true;
}

// Escape held skips video after video; after the last the menu comes.
bool MainMenuModule::passStartupVideo()
{
    MediaCenter* media = theQMApp != nullptr ? theQMApp->getMediaCenter() : nullptr;
    if (media == nullptr || !media->isVideoPlaying())
        return true;
    if (!isEscapeDown())
        return false;
    // True means another video follows, so the frame ends here. After the last one this same frame
    // goes on to build the menu.
    if (media->skipVideo())
        return false;
    logInfo(FRAME, "Stop video");
    media->stopVideo();
    return true;
}

bool MainMenuModule::switchModule()
{
    mActive = false;
    if (Ogre::OverlayContainer* cursor = cursorElement())
        cursor->hide();
    // The name is copied and cleared before the other module is activated. Left in place, it would
    // send the menu away again on its first frame after a return.
    const std::string next = mNextModule;
    mNextModule.clear();
    if (GameModuleManager* modules = GameModuleManager::getSingletonPtr())
        modules->activate(next);
    return false;
}

void MainMenuModule::openStartScreen()
{
    // The single-battle list comes with the new-game menu; until then a
    // request for it opens the menu itself.
    if (mPendingStartScreen == "Credits" && mMainMenu)
        runMenuAction(*mMainMenu, OgreExt::ActionEvent::ACTION_PERFORMED, MainMenu::CREDITS_BUTTON);
    // Cleared whatever the page was, so a request acts once per activation and not in every frame.
    mPendingStartScreen.clear();
}
