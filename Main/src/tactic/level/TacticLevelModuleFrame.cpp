#include "TacticLevelModule.h"

#include "BattlePlacer.h"
#include "GameConsole.h"
#include "Log.h"
#include "MessageBox.h"
#include "QMCC.h"
#include "NetClient.h"
#include "NetDebugInfo.h"
#include "TLCloudManager.h"
#include "TLCraterManager.h"
#include "TLExplosionManager.h"
#include "TLStaticObjectManager.h"
#include "OverlayAccess.h"
#include "QMIndicatorManager.h"
#include "ScriptManager.h"
#include "TacticLevelAccess.h"
#include "TLBattleFlowHost.h"
#include "TLBattleOnBase.h"
#include "TLCommandLayer.h"
#include "TacticLevelModuleNetworkInfo.h"
#include "TLFrameDriver.h"
#include "TLFragsWindow.h"
#include "TLIconManager.h"
#include "TLStatisticsWindow.h"
#include "TLModuleServices.h"
#include "TLScriptFunctions.h"
#include "TLAIPathManager.h"
#include "TLCameraControllerManager.h"
#include "TLPlaneCameraController.h"
#include "TLTerrainManager.h"
#include "TLTreeManager.h"
#include "TLUIUnitBar.h"
#include "TLUserInterface.h"

#include "OgreExt/Clock.h"
#include "OgreExt/GuiElement.h"
#include "OgreExt/GuiSystem.h"
#include "OgreExt/InputReader.h"
#include "OgreExt/KeyCode.h"
#include "OgreExt/Math.h"
#include "TLMovementMenu.h"
#include "TLUnit.h"
#include "TLUnitManager.h"
#include "TLUnitSelection.h"
#include "TLWeather.h"

#include <OgreCamera.h>
#include <OgreControllerManager.h>
#include <OgreRenderTarget.h>
#include <OgreOverlayElement.h>
#include <OgreSceneNode.h>

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace
{
// Raised at the third step after activation, when the counter set to 4 has
// run down to 2, and then every 148 steps.
constexpr std::int32_t INDICATOR_REFRESH_AT = 2;
constexpr std::int32_t INDICATOR_REFRESH_RELOAD = 150;
// The script function's bound; no sender gives a faster speed.
constexpr float MAX_GAME_SPEED = 17.0f;
constexpr std::int32_t MINI_SYNCHRO_PERIOD = 10;

const char* const MAIN_OVERLAY = "TL/Main";
const char* const PLACER_OVERLAYS[] = {"TL/BattlePlacerUnitsList", "TL/BattlePlacer"};
const char* const LANDING_BUTTON = "TL/Main/Landing";

// Tick counts wrap; the loop only wants how far apart two readings are.
std::uint32_t ticksApart(std::uint32_t a, std::uint32_t b)
{
    return static_cast<std::uint32_t>(std::llabs(static_cast<long long>(a) - static_cast<long long>(b)));
}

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
    std::string getActiveCameraControllerName() const override
    {
        return TLCameraControllerManager::activeControllerName();
    }
    int getMyPlayerNum() const override { return mModule.getMyPlayerNum(); }
    int getPlayerCount() const override { return mModule.getPlayerCount(); }
    void setDebugControlUnits(bool on) override { mModule.setDebugControlUnits(on); }
    bool getDebugControlUnits() const override { return mModule.getDebugControlUnits(); }
    void pauseParticles(bool pause) override { mModule.pauseParticles(pause); }
    void restartBattle() override { mModule.restartBattle(); }
    void selectByRect(const OgreExt::ScreenRect& rect, std::uint32_t flagMask, bool remove) override
    {
        mModule.selectByRect(rect, flagMask, remove);
    }
    void unselectAll(int player) override { mModule.unselectAll(player); }
    void sendUnitsToPoint(const TLSendToPointCommand& command) override { mModule.sendUnitsToPoint(command); }
    void attackByRect(const OgreExt::ScreenRect& rect, std::uint32_t flagMask) override
    {
        if (theTLUnitManager != nullptr)
            theTLUnitManager->attackByRect(rect, flagMask);
    }
    bool isInterfaceDisabledByScript() const override { return mModule.isInterfaceDisabledByScript(); }
    void setInterfaceDisabled(bool disabled) override { mModule.setInterfaceDisabled(disabled); }
    int getNetworkBasePlayer() const override
    {
        const TacticLevelModuleNetworkInfo* info = mModule.getNetworkInfo();
        return info != nullptr ? info->getBasePlayer() : -1;
    }
    Profile* getCurrentProfile() const override { return mModule.getCurrentProfile(); }
    void setRetreatingDisabled(bool disabled) override { mModule.setRetreatingDisabled(disabled); }
    void setBaseOwner(int player, bool removeHeavyWeapons) override
    {
        mModule.setBaseOwner(player, removeHeavyWeapons, false);
    }
    void addTechnology(int player, const std::string& name) override { mModule.addTechnology(player, name); }
    std::string getMissionName() const override { return mModule.getMissionRecord().missionName; }
    void setMapName(const std::string& name) override { mModule.setMapName(name); }
    void addReward(const std::string& name, const std::string& text) override
    {
        if (theTLStatisticsWindow != nullptr)
            theTLStatisticsWindow->addReward(name, text);
    }
    void writeBattleResult() override { mModule.writeBattleResult(); }
    void exitToStrategicLevel() override { mModule.exitToStrategicLevel(); }
    int checkNetworkBattleEnd() override { return mModule.checkNetworkBattleEnd(); }
    int updateSimulatorGame() override { return mModule.updateNetworkSimulator(); }
    int getActivationMode() const override { return mModule.getActivationMode(); }
    std::pair<std::string, std::string> getMissionTextKeys() const override
    {
        return {mModule.getMissionRecord().winKey, mModule.getMissionRecord().endKey};
    }
    bool showStatisticsThen(const std::string& code) override
    {
        if (theTLStatisticsWindow == nullptr)
            return false;
        theTLStatisticsWindow->showStatistics(code);
        return true;
    }
    void setPlannerTimeOff() override
    {
        if (BattlePlacer* placer = mModule.getBattlePlacer())
            placer->setTimeOff();
    }

private:
    TacticLevelModule& mModule;
};
}

// Uninstalls itself when it goes, so the services never reach a module that
// is gone.
class ModuleGuiAccess : public TacticLevelAccess
{
public:
    explicit ModuleGuiAccess(TacticLevelModule& module) : mModule(module) { setTacticLevelAccess(this); }
    ~ModuleGuiAccess() override
    {
        if (getTacticLevelAccess() == this)
            setTacticLevelAccess(nullptr);
    }
    bool isPaused() const override { return mModule.isBattlePaused(); }
    void sendSetPause(bool pause) override { mModule.sendSetPause(pause); }
    bool isNetworkGame() const override { return mModule.hasNetClient(); }
    bool hasText(const std::string& key) const override { return ::hasText(key); }
    StringW getText(const std::string& key) const override { return getTacticLevelText(key); }
    std::string getMapToLoad() const override { return mModule.getMapToLoad(); }

private:
    TacticLevelModule& mModule;
};

void TacticLevelModule::installBattleFlow()
{
    mBattleFlow = std::make_unique<ModuleBattleFlow>(*this);
    if (mScriptFunctions)
        mScriptFunctions->setBattleFlowHost(mBattleFlow.get());
    mGuiAccess = std::make_unique<ModuleGuiAccess>(*this);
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

void TacticLevelModule::setDeployMode(int player, bool on, bool laterDeployment, bool flagOnly)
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
    }
    else
    {
        mIsDeployMode[slot] = 0;
        if (mScriptFunctions && !isAnyDeployMode())
            mScriptFunctions->setPaused(false, true);
    }
    if (mDeactivated || mShell->isMainMenuActive() || flagOnly)
        return;
    if (player == mMyPlayerNum)
    {
        if (mBattlePlacer)
            mBattlePlacer->showPlacer(isDeployMode(slot), !laterDeployment);
        for (TLUIUnitBar* bar : mUnitBar)
            bar->update(true);
    }
    if (mBattlePlacer && !isAnyDeployMode())
        mBattlePlacer->clearDeployment();
}

void TacticLevelModule::sendSetPause(bool pause)
{
    // The player byte carries the switch.
    mCommands->send(NMDT_SET_PAUSE, pause ? 1 : 0);
}

void TacticLevelModule::applyPause(bool pause)
{
    mPaused = pause;
    pauseControllers(pause);
    // Single play keeps its overlay in step where the pause is asked for.
    if (hasNetClient() && mScriptFunctions)
        mScriptFunctions->updatePauseOverlay();
}

void TacticLevelModule::pauseParticles(bool pause)
{
    mFrameDriver->pauseParticles(pause);
}

void TacticLevelModule::restartBattle()
{
    deactivateOnNextFrame(MODULE_NAME);
    AttributeRef* handedOver = mFrameDriver->getInterModuleData();
    if (handedOver != nullptr && *handedOver)
        *handedOver = QMCC::restoreObject(BATTLE_INFO_DUMP);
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
    mCommands->send(NMDT_SET_GAME_SPEED, static_cast<std::uint8_t>(mMyPlayerNum),
                    [speed](TLCommandWriter& out) { out.write(speed); });
}

// Pause and speed are the host's alone: on the network path other machines
// send nothing (the layer's host-only rule).  A pause asked for while the
// battle is torn down stays local, since no cycle would carry it any more.
void TacticLevelModule::registerPauseAndSpeedCommands()
{
    mCommands->registerRow(NMDT_SET_PAUSE, TLCR_LOCAL_WHILE_DEACTIVATED, [this](TLCommandReader& in) {
        const bool pause = in.getPlayer() == 1;
        return TLCommandAction([this, pause] {
            applyPause(pause);
            return std::string("net: set pause: ") + (mPaused ? "true" : "false");
        });
    });
    mCommands->registerRow(NMDT_SET_GAME_SPEED, TLCR_PLAIN, [this](TLCommandReader& in) {
        const float speed = in.read<float>();
        // The step count is taken from the speed; a value no sender gives
        // (the script allows 0 < speed < 17) would stall or flood the loop.
        if (!(speed > 0.0f && speed < MAX_GAME_SPEED))
        {
            in.reject("speed " + std::to_string(speed) + " out of range");
            return TLCommandAction();
        }
        return TLCommandAction([this, speed] {
            setGameSpeed(speed);
            return "net: set game speed to " + std::to_string(static_cast<int>(speed * 100.0f));
        });
    });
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
    // The slowest speeds wait as long as the counter can hold.
    const float wait = 1.0f / mGameSpeed;
    mStepDelay = wait < static_cast<float>(std::numeric_limits<std::int32_t>::max())
                     ? static_cast<std::int32_t>(wait) - 1
                     : std::numeric_limits<std::int32_t>::max();
    return 1;
}

int TacticLevelModule::takeSinglePlaySteps()
{
    // Counting frames, or holding every frame that comes sooner than a step's
    // time, ties the battle's pace to the frame rate: at half speed and 17 ms
    // frames the held frames and the counted ones may fall together (a frozen
    // battle) or apart (double pace).  The clock alone decides here.
    const std::uint32_t now = OgreExt::Clock::getTickCount();
    if (!mPacingStarted)
    {
        mPacingStarted = true;
        mOwedStepMs = SINGLE_PLAY_PACING_MS;
    }
    else if (!mPaused)
    {
        const std::uint32_t passed = std::min(ticksApart(now, mLastTimerUpdate), SINGLE_PLAY_LONGEST_FRAME_MS);
        mOwedStepMs += static_cast<double>(passed) * static_cast<double>(std::max(mGameSpeed, 0.0f));
    }
    mLastTimerUpdate = now;
    // A paused battle still runs its step each frame, for the units' looks.
    mUpdateAI = false;
    if (mPaused)
        return 1;
    const int due = static_cast<int>(mOwedStepMs / SINGLE_PLAY_PACING_MS);
    mOwedStepMs -= static_cast<double>(due) * SINGLE_PLAY_PACING_MS;
    mUpdateAI = due > 0;
    return due;
}

void TacticLevelModule::onFrameStarted(const Ogre::FrameEvent& event)
{
    // Everything the step logs lies inside this scope in the network trail.
    const NetDebugInfo scope("TacticLevelModule::onFrameStarted");
    if (!mPaused)
        ++mGameFramesCount;
    ++mOnFrameStartedCount;
    const ModifierKeys keys = readModifierKeys();
    runDownKeyGuards(event.timeSinceLastFrame);
    dropPendingOrder();
    handleDeployRotationKeys(keys);
    handleDebugStrikeKey(keys);
    handleNetworkDebugKeys(keys);

    if (!mShell->isMainMenuActive() && mFrameCounter == INDICATOR_REFRESH_AT && !mPaused)
    {
        if (mIndicatorManager != nullptr)
            mIndicatorManager->setMiniUpdate(true);
        mFrameCounter = INDICATOR_REFRESH_RELOAD;
    }
    --mFrameCounter;

    // Paused or not, even while the console is typed in: geometry made on
    // other threads reaches the scene here.
    if (mStaticObjectManager != nullptr)
        mStaticObjectManager->update();
    if (mTreeManager != nullptr)
        mTreeManager->releaseSpentFires();
    if (mUpdateAI && mIndicatorManager != nullptr)
    {
        NetDebugInfo scope("QMIndicatorManager::update");
        mIndicatorManager->update();
    }
    updateBaseFight();
    // The console's player is typing: the world waits, the indicators go on.
    if (!hasNetClient() && isConsoleVisible())
        return;

    runVictoryCountdown();
    if (mUnitManager == nullptr)
        return;
    if (!mPaused)
    {
        if (mUpdateAI)
        {
            mUnitManager->update(event.timeSinceLastFrame);
            updateShipCockpits();
            if (mExplosionManager != nullptr)
                mExplosionManager->update();
            if (mCloudManager != nullptr)
                mCloudManager->update();
            if (mCraterManager != nullptr)
                mCraterManager->update();
        }
    }
    else
        mUnitManager->onlyGraphUpdate();
    if (!mIsInterfaceDisabledByScript && mUpdateAI && mAIPathManager != nullptr)
        mAIPathManager->update();
    if (handleDebugKeys(keys))
        return;
    if (mCCM != nullptr)
        mCCM->setLookFlags(isKeyDown(OgreExt::KC_GRAVE));
    updateMovementMenu(keys);
    releaseUnitOutsideBattleZone();
}

// Worked out once when Alt goes down over units of the local side, so that
// the bars stay where the player put them while Alt is held.
void TacticLevelModule::updateMovementMenu(const ModifierKeys& keys)
{
    TLMovementMenu* menu = mMovementMenu.get();
    if (menu == nullptr)
        return;
    bool wanted = false;
    if (!mIsInterfaceDisabledByScript && keys.alt && !isEditorMode() && !isObjectsEditorPreview())
    {
        std::vector<SharedRef<TLUnit>> mine;
        mUnitManager->getSelection(getMyPlayerNum()).getUnits(mine, getMySidePlayerNum());
        wanted = !mine.empty();
    }
    if (!wanted)
    {
        menu->update(false);
        mMovementMenuHidden = true;
        return;
    }
    if (mMovementMenuHidden)
        menu->update(true);
    mMovementMenuHidden = false;
}

// The action panel's pending order waits for the click that gives it; Escape,
// a click that selects instead, or nothing left to command drop it.
void TacticLevelModule::dropPendingOrder()
{
    if (mUnitManager == nullptr || mUnitManager->ForcedCursorMode == 0)
        return;
    const bool leftButton = mInputReader != nullptr && mInputReader->getMouseButton(0);
    if (isKeyDown(OgreExt::KC_ESCAPE) || leftButton || mUnitManager->getSelection(mMyPlayerNum).empty())
        mUnitManager->ForcedCursorMode = 0;
}

TacticLevelModule::ModifierKeys TacticLevelModule::readModifierKeys() const
{
    ModifierKeys keys;
    keys.control = isKeyDown(OgreExt::KC_LCONTROL) || isKeyDown(OgreExt::KC_RCONTROL);
    keys.shift = isKeyDown(OgreExt::KC_LSHIFT) || isKeyDown(OgreExt::KC_RSHIFT);
    keys.alt = isKeyDown(OgreExt::KC_LMENU) || isKeyDown(OgreExt::KC_RMENU);
    return keys;
}

// A hot key acts once and then waits out its guard, however long it is held.
void TacticLevelModule::runDownKeyGuards(float seconds)
{
    if (mGeneralKeyGuard > 0.0f)
        mGeneralKeyGuard -= seconds;
    if (mNetworkKeyGuard > 0.0f)
        mNetworkKeyGuard -= seconds;
    if (mShell->isMainMenuActive())
    {
        mGeneralKeyGuard = 1.0f;
        mNetworkKeyGuard = 1.0f;
    }
    // A dialog over the battle has the keys: the debug keys wait for it.
    const OgreExt::GuiSystem* gui = OgreExt::GuiSystem::getSingletonPtr();
    if (gui != nullptr && gui->getCurrentKeeper() != nullptr)
        mGeneralKeyGuard = 1.0f;
}

void TacticLevelModule::handleNetworkDebugKeys(const ModifierKeys& keys)
{
    if (theNetClient == nullptr || !keys.control || !keys.shift || mNetworkKeyGuard > 0.0f)
        return;
    if (keys.alt && isKeyDown(OgreExt::KC_S) && !mShell->isMainMenuActive())
    {
        mCommands->send(NMDT_DUMP_NETWORK_STATE, static_cast<std::uint8_t>(mMyPlayerNum));
        mNetworkKeyGuard = NETWORK_KEY_GUARD;
    }
    else if (isKeyDown(OgreExt::KC_L))
    {
        mNetworkKeyGuard = NETWORK_KEY_GUARD;
        sendEnableNetworkDebugLog(!mNetworkLogging);
    }
}

// Ctrl+I steps the unit icons through their modes 0 to 3; a held key steps
// once a second.
void TacticLevelModule::handleIconModeKey(const ModifierKeys& keys)
{
    if (mIsInterfaceDisabledByScript || !keys.control || mGeneralKeyGuard > ICON_KEY_ACCEPT
        || !isKeyDown(OgreExt::KC_I) || !mIconManager)
        return;
    mIconModeCounter = (mIconModeCounter + 1) % ICON_KEY_MODES;
    mIconManager->setMode(mIconModeCounter);
    mGeneralKeyGuard = ICON_KEY_GUARD;
}

void TacticLevelModule::setFrameDriver(std::unique_ptr<TLFrameDriver> driver)
{
    mFrameDriver = driver ? std::move(driver) : std::make_unique<TLFrameDriver>();
}

bool TacticLevelModule::frameStarted(const Ogre::FrameEvent& event)
{
    if (mRenderWindow == nullptr || !mRenderWindow->isActive())
    {
        mFrameDriver->sleepWhileInactive();
        return true;
    }
    // Rounding errors of many small turns would skew the camera.
    if (Ogre::SceneNode* cameraNode = mCamera != nullptr ? mCamera->getParentSceneNode() : nullptr)
    {
        Ogre::Quaternion orientation = cameraNode->getOrientation();
        orientation.normalise();
        cameraNode->setOrientation(orientation);
    }
    prepareSeaSurface();
    if (mFrameDriver->isCacheMode())
    {
        mFrameDriver->shutdownModules();
        return false;
    }
    if (!mActivateThis.empty())
    {
        const std::string next = mActivateThis;
        mActivateThis.clear();
        mFrameDriver->activateModule(next);
        mFrameCounter = 4;
        return false;
    }
    if (mDeactivated)
    {
        mFrameCounter = 4;
        return false;
    }
    if (isLoadingProgressVisible())
        return true;
    std::int32_t terminated = 0;
    getSessionTerminated(terminated);
    if (terminated == 1)
        return onNetworkDisconnect();
    if (!passNetworkGate())
        return true;

    // Single play: the script timeouts follow real time.  A network game
    // advances them with its steps (runLogicSteps).
    if (theNetClient == nullptr)
        updateScriptTimeouts(event.timeSinceLastFrame);
    const int steps = runLogicSteps(event);
    // After the frame's logic, so the view shows where the units now are.
    if (mCCM != nullptr)
        mCCM->processFrameEvent(event);
    if (theNetClient != nullptr)
        if (TLPlaneCameraController* plane = TLPlaneCameraController::registered())
            plane->updateNetworkNodes();
    if (mWeather && mCamera != nullptr)
        mWeather->update(*mCamera);
    if (mTerrainManager != nullptr)
        mTerrainManager->update();
    followCameraWithSky();
    setSkyBackground();
    placeSunAndFlares();
    if (mIconManager && mCamera != nullptr)
        mIconManager->update(mCamera);
    adjustSunShininess();
    keepPreviewShipsSailing();
    // In this order on every machine: both draw from the synchronised table,
    // so a frame of single play that ran no step must not, or the battle's
    // numbers would follow the frame rate.
    if (steps > 0)
    {
        showHelpMessages();
        updateReinforcementMarkers();
    }
    endNetworkCycle();
    updateMomentaryDisplays();
    updateLandingButton();
    if (mUserInterface != nullptr)
        mUserInterface->update();
    return true;
}

bool TacticLevelModule::passNetworkGate()
{
    if (theNetClient == nullptr || mShell->isMainMenuActive())
        return true;
    const std::uint32_t now = OgreExt::Clock::getTickCount();
    if (!mNetClockStarted)
    {
        mNetClockStarted = true;
        mLastNetFrameTime = now - NET_FRAME_GATE_MS;
        mNetWaitStart = now;
    }
    if (ticksApart(now, mLastNetFrameTime) < NET_FRAME_GATE_MS)
        return false;
    mLastNetFrameTime = now;
    const bool playing = theNetClient->isPlaying();
    if (!(playing && theNetClient->isCycleReady()))
    {
        if (ticksApart(OgreExt::Clock::getTickCount(), mNetWaitStart) > NET_WAIT_NOTICE_MS)
            showText("IDS_NETWORK_WAIT_FOR_PLAYER", LINE_NET_WAIT);
        return false;
    }
    mNetWaitStart = OgreExt::Clock::getTickCount();
    theNetClient->processMessages();
    updatePlayerPlaneController();
    addMessage(StringW(), LINE_NET_WAIT, Ogre::ColourValue::Red);
    logInfo("TacticLevelModule::frameStarted",
            "Processing net frame #" + std::to_string(theNetClient->getCurrentCycle()));
    return true;
}

int TacticLevelModule::runLogicSteps(const Ogre::FrameEvent& event)
{
    // The step always carries the same battle time; only the real time since
    // the last event stays, for what runs on real time.
    const Ogre::FrameEvent step{event.timeSinceLastEvent, LOGIC_STEP_SECONDS};
    int steps = 0;
    if (theNetClient == nullptr)
        steps = takeSinglePlaySteps();
    else
    {
        // Lock-step: the cycle, not the clock, decides.
        mUpdateAI = !mPaused;
        mLastTimerUpdate = OgreExt::Clock::getTickCount();
        steps = takeLogicStepCount();
        // Mission scripts change the battle from their timeouts and GUI
        // timers: on each machine's own frame time they would fire in
        // different cycles on machines whose frames take different times.
        updateScriptTimeouts(static_cast<float>(steps) * LOGIC_STEP_SECONDS);
    }
    updateMessageLines();

    for (int i = 0; i < steps; ++i)
    {
        onFrameStarted(step);
        // The module manager runs the particles' frame after the last step;
        // each earlier step gets one of its own so that effects keep pace.
        if (i + 1 < steps)
            mFrameDriver->stepParticles(step.timeSinceLastFrame);
        // A network battle's timers count the steps, paused ones included,
        // for the timers that work in a pause.
        if (countsGuiTimers())
            mFrameDriver->updateGuiTimers(LOGIC_STEP_SECONDS, mPaused);
        else if (mUpdateAI)
            mFrameDriver->updateGuiTimers(event.timeSinceLastEvent, mPaused);
    }
    return steps;
}

bool TacticLevelModule::countsGuiTimers() const
{
    return theNetClient != nullptr && !mShell->isMainMenuActive();
}

void TacticLevelModule::updateScriptTimeouts(float seconds)
{
    if (ScriptManager* scripts = ScriptManager::getSingletonPtr())
        scripts->updateTimeouts(seconds);
}

void TacticLevelModule::endNetworkCycle()
{
    NetClient* client = theNetClient;
    if (client == nullptr || mShell->isMainMenuActive())
        return;
    // After the cycle's logic and before the server hears that it ended.
    if (isNetworkLogging())
        sendSynchroString(buildSynchroString("TacticLevelModule::frameStarted"), false);
    const std::int32_t cycle = client->getCurrentCycle();
    if (cycle % MINI_SYNCHRO_PERIOD == MINI_SYNCHRO_PERIOD - 1)
        sendMiniSynchroStr();
    checkSynchroStrings(cycle);
    updateFragsWindow();
    client->endCycle();
}

void TacticLevelModule::updateFragsWindow()
{
    if (theTLFragsWindow == nullptr)
        return;
    if (isKeyDown(OgreExt::KC_TAB))
        theTLFragsWindow->show();
    else
        theTLFragsWindow->hide();
}

std::uint32_t TacticLevelModule::getPlayerPing(int player) const
{
    const NetClient* client = theNetClient;
    const NetPlayerInfoRef known =
        client != nullptr && player >= 0 ? client->getPlayer(static_cast<std::size_t>(player)) : NetPlayerInfoRef();
    return known ? known->ping : 0;
}

bool TacticLevelModule::getNetworkGameDescription(NetGameDescription& out) const
{
    if (theNetClient == nullptr)
        return false;
    theNetClient->getGameDescription(out);
    return true;
}

void TacticLevelModule::setTargetingHints(bool on)
{
    if (mIconManager)
        mIconManager->setTargetingHints(on);
}

void TacticLevelModule::setHintRangeSquared(float range)
{
    if (mIconManager)
        mIconManager->setHintRangeSquared(range);
}

void TacticLevelModule::setCockpitMode(bool on)
{
    if (mIconManager)
        mIconManager->setCockpitMode(on);
}

void TacticLevelModule::recordUnitLoss(TLUnit& unit, std::int32_t cause)
{
    if (theTLStatisticsWindow != nullptr)
        theTLStatisticsWindow->recordUnitLoss(unit, cause);
}

void TacticLevelModule::countDestroyedBuilding(const std::string& houseTemplate)
{
    if (theTLStatisticsWindow != nullptr)
        theTLStatisticsWindow->recordBuildingLoss(houseTemplate, false);
}

bool TacticLevelModule::onNetworkDisconnect()
{
    if (mIsInterfaceDisabledByScript)
        setInterfaceDisabled(false);
    showMessageBox(getTacticLevelText("IDS_TL_NETWORK_DISCONNECT"), 0, "MsgBox/OK|tl_mission_failed ()");
    mPaused = true;
    pauseControllers(true);
    if (hasNetClient() && mScriptFunctions)
        mScriptFunctions->updatePauseOverlay();
    {
        std::lock_guard<std::mutex> lock(mStateLock);
        mSessionTerminated = 0;
    }
    return true;
}

void TacticLevelModule::showHelpMessages()
{
    if (hasNetClient() || OgreExt::Math::UnitRandom() >= 0.001f)
        return;
    if (mActivationMode == 2)
    {
        showText("IDS_HELP_MESSAGE_TO_EXIT_ON_STRATEG", LINE_HELP_EXIT);
        return;
    }
    // A battle started from the main menu (mode 0) returns to the strategic
    // map only when the strategic module sent it, which it cannot yet.
    if (mActivationMode == 0)
        return;
    if (OgreExt::Math::UnitRandom() < 0.5f)
        showText("IDS_HELP_MESSAGE_TO_EXIT_ON_STRATEG", LINE_HELP_EXIT);
    else
        showText("IDS_HELP_MESSAGE_ABOUT_BUILDINGS_HEALTH", LINE_HELP_BUILDINGS);
}

// Reinforcements come from the battle placer's reserve: planes while the
// side's planes in the air are fewer than the placer lets in, else ships.
bool TacticLevelModule::canCallReinforcements() const
{
    const BattlePlacer* placer = getBattlePlacer();
    const std::int32_t side = getMySidePlayerNum();
    if (placer == nullptr || mUnitManager == nullptr || placer->countPlayerUnits(side, true, true) <= 0)
        return false;
    if (mUnitManager->countPlayerPlanes(side) < placer->getMaxPlanesInPlacer() &&
        placer->countPlayerUnits(side, true, false) > 0)
        return true;
    return mUnitManager->countMySideShips() < placer->getMaxShipsInPlacer() &&
           placer->countPlayerUnits(side, false, true) > 0;
}

void TacticLevelModule::updateReinforcementMarkers()
{
    if (OgreExt::Math::UnitRandom() >= 0.05f)
        return;
    const bool available = canCallReinforcements();
    for (const char* name : {"TL/Main/Minimap/Reinforcement1", "TL/Main/Minimap/Reinforcement2"})
    {
        if (auto* marker = dynamic_cast<OgreExt::GuiElement*>(findOverlayElement(name)))
            marker->setLighting(available, 500);
    }
}

// As the landing window's own switch decides: a single-play battle for a
// base that the local player attacks (a plain one or the planner's), the
// script not having withdrawn it.
bool TacticLevelModule::mayOpenLandingWindow() const
{
    return mLandingWindowEnabled && mBaseOwner != -1 && getMyPlayerNum() != mBaseOwner &&
           TLBattleOnBase::offersLandingWindow(mMode, mBattleOnBase.get()) && !hasNetClient();
}

void TacticLevelModule::updateLandingButton()
{
    Ogre::OverlayElement* button = findOverlayElement(LANDING_BUTTON);
    if (button == nullptr)
        return;
    const bool offered = mayOpenLandingWindow();
    if (button->isVisible() == offered)
        return;
    if (offered)
        button->show();
    else
        button->hide();
}
