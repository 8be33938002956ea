#include "StrategLevelModule.h"

#include "SLZoneManager.h"

#include "GameModuleManager.h"
#include "LoadingScreen.h"
#include "MouseButtonTracker.h"
#include "SLDisposableHandler.h"
#include "SLMessageManager.h"
#include "ScriptContext.h"
#include "ScriptManager.h"
#include "TacticLevelModule.h"

#include <OgreRenderTarget.h>

namespace
{
void activateModuleNamed(const std::string& name)
{
    if (GameModuleManager* modules = GameModuleManager::getSingletonPtr())
        modules->activate(name);
}
}

// The GUI timers have had this frame already: the module manager runs them
// for every module, paused while the campaign is.
bool StrategLevelModule::frameStarted(const Ogre::FrameEvent& event)
{
    if (mRenderWindow == nullptr || !mRenderWindow->isActive())
        return true;
    if (!mNextModuleName.empty())
    {
        const std::string next = mNextModuleName;
        mNextModuleName.clear();
        activateModuleNamed(next);
        return false;
    }
    if (isSplashScreenVisible())
        hideSplashScreen();
    countDownKeyLock(event.timeSinceLastFrame);
    if (mNextFrameRequest == REQUEST_MAIN_MENU)
    {
        deactivateOnNextFrame("MainMenu");
        return true;
    }
    if (mNextFrameRequest == REQUEST_BATTLE)
    {
        activateModuleNamed(TacticLevelModule::MODULE_NAME);
        mActivationMode = BACK_FROM_BATTLE;
        return false;
    }
    mMouseButtons->update();
    mLoadedFromSave = false;
    handleFrameInput(event.timeSinceLastFrame);
    // The tracker polls the buttons, so a press on the interface, which the
    // map's mouse listener does not hear, still reaches a one-shot handler.
    if (mMouseButtons->leftPressed)
    {
        mMouseButtons->leftPressed = false;
        if (mDisposableHandler)
            mDisposableHandler->fire(SLDisposableHandler::LEFT_PRESS);
    }
    if (mMouseButtons->rightPressed)
    {
        mMouseButtons->rightPressed = false;
        if (mDisposableHandler)
            mDisposableHandler->fire(SLDisposableHandler::RIGHT_PRESS);
    }
    updateOverlays();
    if (mMainAI)
    {
        const std::pair<float, float> offset = getCursorOffset();
        updateMouseHover(offset.first, offset.second);
    }
    // A message that came in during this frame's step opens its window now.
    if (mMainAI && theSLMessageManager != nullptr)
        theSLMessageManager->showPendingImportant();
    return true;
}

void StrategLevelModule::deactivateOnNextFrame(const std::string& name)
{
    mNextModuleName = name.empty() ? g_DefaultModuleName : name;
    if (mMissionMode)
    {
        ScriptManager* scripts = ScriptManager::getSingletonPtr();
        if (scripts != nullptr)
            scripts->getCurrentContext()->doString("sl_on_tutorial_exit()");
    }
    destroyGame();
    if (mZoneManager)
        mZoneManager->clearOwners();
    mActivationMode = ACTIVATION_AGAIN;
}
