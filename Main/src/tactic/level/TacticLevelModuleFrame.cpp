#include "TacticLevelModule.h"

#include "OverlayAccess.h"
#include "QMIndicatorManager.h"
#include "TLBattleFlowHost.h"
#include "TLModuleServices.h"
#include "TLScriptFunctions.h"
#include "TLUnitManager.h"

#include <OgreControllerManager.h>

namespace
{
// Raised at the third step after activation, when the counter set to 4 has
// run down to 2, and then every 148 steps.
constexpr std::int32_t INDICATOR_REFRESH_AT = 2;
constexpr std::int32_t INDICATOR_REFRESH_RELOAD = 150;

const char* const MAIN_OVERLAY = "TL/Main";
const char* const PLACER_OVERLAYS[] = {"TL/BattlePlacerUnitsList", "TL/BattlePlacer"};

class ModuleBattleFlow : public TLBattleFlowHost
{
public:
    explicit ModuleBattleFlow(TacticLevelModule& module) : mModule(module) {}

    bool isPaused() const override { return mModule.isBattlePaused(); }
    bool hasNetClient() const override { return mModule.hasNetClient(); }
    bool isAnyDeployMode() const override { return mModule.isAnyDeployMode(); }
    void sendSetPause(bool pause) override { mModule.sendSetPause(pause); }
    void sendSetGameSpeed(float speed) override { mModule.sendSetGameSpeed(speed); }
    float getGameSpeed() const override { return mModule.getGameSpeed(); }
    // The battle has no camera controllers yet.
    std::string getActiveCameraControllerName() const override { return "none"; }
    int getMyPlayerNum() const override { return mModule.getMyPlayerNum(); }
    int getPlayerCount() const override { return mModule.getPlayerCount(); }
    void setDebugControlUnits(bool on) override { mModule.setDebugControlUnits(on); }
    bool getDebugControlUnits() const override { return mModule.getDebugControlUnits(); }

private:
    TacticLevelModule& mModule;
};
}

void TacticLevelModule::installBattleFlow()
{
    mBattleFlow = std::make_unique<ModuleBattleFlow>(*this);
    if (mScriptFunctions)
        mScriptFunctions->setBattleFlowHost(mBattleFlow.get());
}

bool TacticLevelModule::isAnyDeployMode() const
{
    if (!hasNetClient())
        return isDeployMode(mMyPlayerNum);
    for (std::uint8_t flag : mIsDeployMode)
    {
        if (flag != 0)
            return true;
    }
    return false;
}

void TacticLevelModule::setDeployMode(int player, bool on, bool /*keepPlacerClosed*/, bool /*flagOnly*/)
{
    const int slot = clampTo7(player);
    if (on)
    {
        // A pause with its dialog open would keep the dialog over the placer:
        // resume first, then pause without it.  The flag comes last, because
        // nobody may pause once a player deploys.
        if (mScriptFunctions && paused())
            mScriptFunctions->setPaused(false, false);
        if (mScriptFunctions)
            mScriptFunctions->setPaused(true, true);
        mIsDeployMode[slot] = 1;
        return;
    }
    mIsDeployMode[slot] = 0;
    if (mScriptFunctions && !isAnyDeployMode())
        mScriptFunctions->setPaused(false, true);
}

void TacticLevelModule::sendSetPause(bool pause)
{
    // A running network battle pauses only through the host's command, which
    // every machine executes in the same cycle; changing it here would split
    // the machines apart.
    if (hasNetClient() && !mDeactivated && !mShell->isMainMenuActive())
        return;
    applyPause(pause);
}

void TacticLevelModule::applyPause(bool pause)
{
    mPaused = pause;
    pauseControllers(pause);
}

void TacticLevelModule::pauseControllers(bool pause)
{
    Ogre::ControllerManager* controllers = Ogre::ControllerManager::getSingletonPtr();
    if (controllers == nullptr || pause == mControllersPaused)
        return;
    // The factor is remembered rather than reset to 1 so that a factor set
    // before the pause survives it; pausing twice must not remember the 0.
    if (pause)
    {
        mTimeFactorBeforePause = controllers->getTimeFactor();
        controllers->setTimeFactor(0.0f);
    }
    else
        controllers->setTimeFactor(mTimeFactorBeforePause);
    mControllersPaused = pause;
}

void TacticLevelModule::sendSetGameSpeed(float speed)
{
    if (hasNetClient() && !mDeactivated && !mShell->isMainMenuActive())
        return;
    setGameSpeed(speed);
}

void TacticLevelModule::setGameSpeed(float speed)
{
    mGameSpeed = speed;
    // A slower speed starts counting its frames afresh.
    mStepDelay = 0;
    addMessage(getTacticLevelText("IDS_GAME_SPEED") + u": " + floatToWideText(speed), LINE_GAME_SPEED,
               Ogre::ColourValue::Red);
}

void TacticLevelModule::setInterfaceDisabled(bool disabled)
{
    mIsInterfaceDisabledByScript = disabled;
    if (disabled)
    {
        hideOverlayByName(MAIN_OVERLAY);
        showText("IDS_PRESS_ANY_KEY_TO_SKIP", LINE_SKIP_HINT);
        for (const char* name : PLACER_OVERLAYS)
            hideOverlayByName(name);
        return;
    }
    addMessage(u" ", LINE_SKIP_HINT, Ogre::ColourValue::Red);
    if (!mShell->isMainMenuActive())
        showOverlayByName(MAIN_OVERLAY);
    if (isDeployMode(mMyPlayerNum))
    {
        for (const char* name : PLACER_OVERLAYS)
            showOverlayByName(name);
    }
}

int TacticLevelModule::takeLogicStepCount()
{
    if (mGameSpeed > 1.0f)
        return static_cast<int>(mGameSpeed);
    if (mStepDelay > 0)
    {
        --mStepDelay;
        return 0;
    }
    mStepDelay = static_cast<std::int32_t>(1.0f / mGameSpeed) - 1;
    return 1;
}

void TacticLevelModule::onFrameStarted(const Ogre::FrameEvent& event)
{
    if (!mPaused)
        ++mGameFramesCount;
    ++mOnFrameStartedCount;

    if (!mShell->isMainMenuActive() && mFrameCounter == INDICATOR_REFRESH_AT && !mPaused)
    {
        if (mIndicatorManager != nullptr)
            mIndicatorManager->setMiniUpdate(true);
        mFrameCounter = INDICATOR_REFRESH_RELOAD;
    }
    --mFrameCounter;

    if (mUpdateAI && mIndicatorManager != nullptr)
        mIndicatorManager->update();

    if (mUnitManager == nullptr)
        return;
    if (!mPaused)
    {
        if (mUpdateAI)
            mUnitManager->update(event.timeSinceLastFrame);
    }
    else
        mUnitManager->onlyGraphUpdate();
}
