/*
 * Takes the campaign on and off the screen and decides which campaign the player gets. Activation
 * first does the work shared by all modes (listeners, tooltip, render window, game type and
 * nation, indicators), then branches on mActivationMode to build, load or resume a campaign, and
 * finally sets the mode and frame request for the next round. Deactivation undoes the screen side
 * and drops the mission unless a battle or a restart needs it. mActivationMode, mNextFrameRequest,
 * mRestartRequested and the restart copies of type and nation carry the decisions from one
 * activation to the next, so the order in which they are read and overwritten matters.
 */
#include "StrategLevelModule.h"

#include "SLBaseGui.h"
#include "SLOptionsGUI.h"
#include "SLMapStateMachine.h"
#include "SLStrategMap.h"

#include "SLMainAI.h"
#include "SLRandomTaskManager.h"
#include "SLPlayer.h"
#include "SLWeatherManager.h"

#include "ConfigValues.h"
#include "GUIScriptManager.h"
#include "LoadingScreen.h"
#include "Log.h"
#include "ModuleTooltip.h"
#include "MediaCenter.h"
#include "OverlayAccess.h"
#include "Profile.h"
#include "QMIndicatorManager.h"
#include "QuillmarApplication.h"
#include "SLMessageManager.h"
#include "SLPopupMenu.h"
#include "ScriptContext.h"
#include "ScriptManager.h"
#include "StringUtils.h"
#include "TacticLevelModule.h"

#include "OgreExt/CursorOverlay.h"
#include "OgreExt/EventProcessor.h"
#include "OgreExt/Exception.h"
#include "OgreExt/GuiElement.h"
#include "OgreExt/GuiManager.h"
#include "OgreExt/GuiSystem.h"
#include "OgreExt/MaterialCleanup.h"
#include "OgreExt/MouseMotionListener.h"


#include <OgreMeshManager.h>
#include <OgreOverlayContainer.h>
#include <OgreOverlayManager.h>
#include <OgreOverlaySystem.h>
#include <OgreRenderTarget.h>
#include <OgreRoot.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreTextureManager.h>

namespace
{
const char* const ACTIVATE = "StrategLevelModule::activate";
const char* const DEACTIVATE = "StrategLevelModule::deactivate";
const char* const MODULE_TOOLTIP = "Tooltip_default";
const int DEFAULT_MIPMAPS = 5;
const float INDICATOR_WIDTH = 30.0f;
const float INDICATOR_HEIGHT = 60.0f;

// What the map's indicators see of the campaign: the calendar stands still
// while there is none.
class CampaignIndicatorWorld : public QMIndicatorWorld
{
public:
    explicit CampaignIndicatorWorld(StrategLevelModule& module) : mModule(module) {}
    bool isCalendarPaused() const override { return mModule.paused(); }
    const Ogre::Camera* getViewCamera() const override { return mModule.getCamera(); }
    StringW getText(const std::string& key) const override { return mModule.getLongText(key); }

private:
    // The module owns this object through mIndicatorWorld, so the reference stays valid for as
    // long as the object lives.
    StrategLevelModule& mModule;
};

// Null when there is no script manager or it has no current context. The pointer is not owned;
// callers fetch it anew for each use instead of keeping it.
ScriptContext* scriptContext()
{
    ScriptManager* scripts = ScriptManager::getSingletonPtr();
    return scripts != nullptr ? scripts->getCurrentContext().get() : nullptr;
}

// Does nothing without a script context, and drops the result of the call, so a caller cannot tell
// whether the code ran.
void runLua(const std::string& code)
{
    if (ScriptContext* context = scriptContext())
        context->doString(code);
}
}

void StrategLevelModule::activate()
{
    logInfo(ACTIVATE, "activate 1");
    mShownSpeed = -1;
    if (theQMApp != nullptr)
        theQMApp->clearVisibleParticles();
    activateModule();
    installModuleTooltip();
    findRenderWindow();
    createViewports();
    // Must come before chooseNation, which replaces this choice with the remembered type when a
    // restart was requested.
    mGameType = chooseGameType();
    if (getBoolValue(getConfigValue("TLevel.DisableCubemapsAndSpecular"), true))
        OgreExt::deleteCubemapsAndSpecularFromMaterials();
    Ogre::TextureManager::getSingleton().setDefaultNumMipmaps(DEFAULT_MIPMAPS);
    logInfo(ACTIVATE, "activate 3");
    chooseNation();
    // Copied only after chooseNation, whose restart branch still needs the values left by the
    // previous activation or by restartGame. Copied earlier, the profile's current choice would
    // overwrite the type being restarted.
    mGameTypeForRestart = mGameType;
    mNationForRestart = mNation;
    mIndicatorWorld = std::make_unique<CampaignIndicatorWorld>(*this);
    // The manager gets a bare pointer to the world made just above, so the world has to exist
    // first and deactivate destroys the two in the opposite order.
    mIndicatorManager =
        std::make_unique<QMIndicatorManager>(mSceneManager, "", INDICATOR_WIDTH, INDICATOR_HEIGHT, mIndicatorWorld.get());
    logInfo(ACTIVATE, "activate 4");
    // Kept in a local because activateBackFromBattle changes mActivationMode, while
    // runMissionScript further down still has to know how this activation began.
    const bool backFromBattle = mActivationMode == BACK_FROM_BATTLE;
    if (!backFromBattle)
    {
        // The old register's functions are rebound by the new one; it goes
        // first so that the global never points at a dead register.
        mRandomTaskManager.reset();
        mRandomTaskManager = std::make_unique<SLRandomTaskManager>();
    }
    if (mActivationMode == FIRST_ACTIVATION)
        activateFirst();
    else if (backFromBattle)
        activateBackFromBattle();
    else
        activateAgain();
    logInfo(ACTIVATE, "activate 5");
    // A tree to load serves one activation only. Left in place, it would be loaded again the next
    // time activateAgain runs.
    mLoadByActivate = AttributeRef();
    if (MediaCenter* media = theQMApp != nullptr ? theQMApp->getMediaCenter() : nullptr)
        media->setPlaylist(getConfigValue("Loader.Media.BackgroundMusic.USA"));
    placeCursor();
    // Runs after the mode's branch, so a mission script finds the campaign already created or
    // loaded.
    runMissionScript(backFromBattle);
    finishActivation();
}

void StrategLevelModule::activateModule()
{
    // Ogre applies this setting to meshes as they are loaded, so it is set before the environment
    // and the campaign are made.
    Ogre::MeshManager::getSingleton().setPrepareAllMeshesForShadowVolumes(mShadows);
    if (mSceneManager != nullptr)
        mSceneManager->setAmbientLight(Ogre::ColourValue(0.4f, 0.4f, 0.4f, 1.0f));
    mLoadedFromSave = false;
    // Has to precede installModuleTooltip, which puts the module's own tooltip in place;
    // restoreTooltip later gives the remembered one back.
    rememberTooltip();
    if (OgreExt::EventProcessor* processor = OgreExt::EventProcessor::getSingletonPtr())
    {
        processor->addKeyListener(this);
        processor->addMouseListener(this);
        // Set only when the listeners were really registered; removeListeners relies on it and
        // does nothing otherwise.
        mListening = true;
    }
}

void StrategLevelModule::installModuleTooltip()
{
    ::installModuleTooltip(MODULE_TOOLTIP, theQMApp != nullptr ? theQMApp->getHintDelay() : 1.0f, ACTIVATE);
}

void StrategLevelModule::findRenderWindow()
{
    Ogre::Root& engine = mRoot ? *mRoot : Ogre::Root::getSingleton();
    mRenderWindow = nullptr;
    // Ogre looks render targets up through the active render system. Without one the lookup is
    // skipped and the missing window ends in the exception below.
    if (engine.getRenderSystem() != nullptr)
    {
        mRenderWindow = engine.getRenderTarget(g_RenderWindowName);
        if (mRenderWindow == nullptr)
            mRenderWindow = engine.getRenderTarget("Render Window");
    }
    if (mRenderWindow == nullptr)
        QM_THROW(7, "Can't find render window!!!", ACTIVATE);
    // Overlays are drawn by whichever scene renders the window.
    if (Ogre::OverlaySystem* overlays = Ogre::OverlaySystem::getSingletonPtr())
    {
        // Ogre's listener list does not reject duplicates. Removing first keeps a single entry
        // however often the module is activated; a second one would draw the overlays twice.
        // Removing an absent listener does no harm.
        mSceneManager->removeRenderQueueListener(overlays);
        mSceneManager->addRenderQueueListener(overlays);
    }
}

// Missions and tutorials are always arcade; otherwise the profile's choice.
std::string StrategLevelModule::chooseGameType() const
{
    Profile* profile = theQMApp != nullptr ? theQMApp->getCurrentProfile() : nullptr;
    if (profile == nullptr || mMissionMode)
        return "arcade";
    // Only a stored 1 means arcade. A profile without the value yields -1 and so gives "real",
    // whereas having no profile at all gives "arcade" above.
    return profile->getUserValue("Type", std::int32_t(-1)) == 1 ? "arcade" : "real";
}

// The sources are asked in a fixed order: mission, restart, profile. A mission keeps the default
// "USA", as does a start without a profile. A restart takes both type and nation from the
// remembered values. From a profile, nation 1 gives "USA" and every other number "Japan".
void StrategLevelModule::chooseNation()
{
    mNation = "USA";
    Profile* profile = theQMApp != nullptr ? theQMApp->getCurrentProfile() : nullptr;
    if (mMissionMode)
        showMissionPanel();
    else if (mRestartRequested)
    {
        mGameType = mGameTypeForRestart.empty() ? "arcade" : mGameTypeForRestart;
        mNation = mNationForRestart;
        // The request is used up here, so a later activation follows the profile again.
        mRestartRequested = false;
    }
    else if (profile != nullptr)
        mNation = profile->getNation() == 1 ? "USA" : "Japan";
}

void StrategLevelModule::showMissionPanel()
{
    showOverlayByName("SL/MainPanelInfo");
    OgreExt::GuiElement* info = OgreExt::GuiSystem::getSingletonPtr() != nullptr
                                    ? OgreExt::GuiManager::getSingleton().findGuiElement("SL/InfoBtn")
                                    : nullptr;
    if (info != nullptr)
    {
        info->setLighting(true, 500);
        if (theGUIScriptManager != nullptr)
            theGUIScriptManager->setClickHandler(info, "sl_on_show_info");
    }
    runLua("set_light_gui_element (\"sl_main_options_btn\", false)");
}

// Gives a null reference both when nothing is to be loaded and when the tree is of the wrong type;
// only the second case is logged. Callers need a single test and start a new campaign in either
// case.
ObjectAttributeRef StrategLevelModule::campaignToLoad() const
{
    if (mLoadByActivate && mLoadByActivate->typeCode() != ATTR_OBJECT)
        logError(ACTIVATE, "the campaign to load is no object; a new campaign starts");
    return mLoadByActivate && mLoadByActivate->typeCode() == ATTR_OBJECT ? ObjectAttributeRef(mLoadByActivate)
                                                                          : ObjectAttributeRef();
}

void StrategLevelModule::activateFirst()
{
    createEnvironment();
    createGame();
    runInitScript();
    // The nation is pasted into the Lua source as a quoted string, so "USA" runs sl_create_game
    // ("USA"). It has to run before startCampaign, which works on the players the script creates.
    runLua("sl_create_game (\"" + mNation + "\")");
    if (ObjectAttributeRef saved = campaignToLoad())
        loadAll(saved);
    else
        startCampaign();
    // Turns the base icons on if they are off, after a loaded campaign as well as a new one. Only
    // the first activation does this; later ones leave the option as it is.
    if (mMap != nullptr && !mMap->getOption("BaseIconsOpt"))
        mMap->setOption("BaseIconsOpt", 1);
}

void StrategLevelModule::activateBackFromBattle()
{
    showWeatherByOption();
    // From here on isCampaignRunning answers false, so the base window reopened below already sees
    // the campaign as back. finishActivation sets the mode once more at the end.
    mActivationMode = ACTIVATION_AGAIN;
    showOverlayByName("SL/MainPanel");
    showOverlayByName("SL/FishInfoOverlay");
    showOverlayByName("SL/BaseFlagsOverlay");
    // The base window went to the tactical level for a look at its base.
    if (mBaseWindow && mBaseWindow->reopenAfterTactic())
        return;
}

void StrategLevelModule::activateAgain()
{
    if (!isSplashScreenVisible())
        showSplashScreen("Mission/Japanese", "");
    // The map outlives the game it showed: an order half given to a
    // formation of that game, with its route preview, goes with it.
    if (mMap != nullptr)
        mMap->setState(backToStarting());
    if (ObjectAttributeRef saved = campaignToLoad())
    {
        // The loading path goes straight from the environment to loadAll and returns, so
        // createGame, the scripts and startCampaign below are passed only by a new campaign.
        createEnvironment();
        loadAll(saved);
        return;
    }
    createEnvironment();
    createGame();
    runInitScript();
    runLua("sl_create_game (\"" + mNation + "\")");
    startCampaign();
    // The main screen's shell registers the function; without it the
    // message panel keeps its size.
    ScriptContext* context = scriptContext();
    if (context != nullptr && context->getGlobal("sl_main_messager_maximize_btn").isFunction())
        context->doString("sl_main_messager_maximize_btn ()");
}

// The players exist once the campaign's script has run: zones get their
// first owners and the players their zones and economies.
void StrategLevelModule::startCampaign()
{
    // Without a main AI this step is skipped, but the option defaults and the weather are still
    // handled.
    if (mMainAI)
        mMainAI->init();
    SLOptionsGUI::loadDefaults();
    showWeatherByOption();
}

void StrategLevelModule::showWeatherByOption()
{
    if (theSLWeatherManager != nullptr && mMap != nullptr && mMap->getOption("WeatherOpt"))
        theSLWeatherManager->show();
}

void StrategLevelModule::runInitScript()
{
    const std::string name = getStringValue(getConfigValue("StrategLevel.InitScript"), "");
    ScriptContext* context = scriptContext();
    bool found = false;
    // Three cases count as failure: no script context, a non-zero result, and a script that was
    // not found. Each is logged with the script's name, and the activation goes on.
    if (context == nullptr || context->execScript(name, &found) != 0 || !found)
    {
        if (theQMApp != nullptr)
            theQMApp->logErrorImpl("Cannot load SL initialisation script " + name);
    }
}

// The cursor starts in the middle of the screen, in the element's own
// relative units, as the campaign's creation places it.
void StrategLevelModule::placeCursor()
{
    OgreExt::CursorOverlay* cursor = OgreExt::CursorOverlay::getSingletonPtr();
    if (cursor == nullptr || cursor->getCursorGui() == nullptr)
        return;
    cursor->getCursorGui()->setPosition(0.5f, 0.5f);
    cursor->getCursorGui()->show();
}

// A mission script that fails has been logged by its context; the campaign
// goes on without it.
void StrategLevelModule::runMissionScript(bool backFromBattle)
{
    // After a battle the mission is still the one whose script ran when it began, so the script is
    // not run a second time.
    if (!mMissionMode || backFromBattle || !mMission || mMission->missionName.empty())
        return;
    logInfo(ACTIVATE, "activate exec script mission");
    if (ScriptContext* context = scriptContext())
        context->execScript("res://" + mMission->missionName + ".lua");
    logInfo(ACTIVATE, "activate end exec script mission");
}

void StrategLevelModule::finishActivation()
{
    if (hasWaitingBattle())
    {
        // The two values belong together. The request stands for handing the battle over and also
        // makes deactivateModule keep the mission; the mode sends the next activation into
        // activateBackFromBattle.
        mNextFrameRequest = REQUEST_BATTLE;
        mActivationMode = BACK_FROM_BATTLE;
    }
    else
    {
        mNextFrameRequest = REQUEST_NONE;
        mActivationMode = ACTIVATION_AGAIN;
    }
    // Brings the derived transforms of the whole node tree up to date now, so that code reading
    // world positions before the first rendered frame gets current values.
    mSceneManager->getRootSceneNode()->_update(true, false);
}

bool StrategLevelModule::hasWaitingBattle() const
{
    return theTacticLevelModule != nullptr && static_cast<bool>(theTacticLevelModule->getSavedBattle());
}

void StrategLevelModule::deactivate()
{
    // The mission's panel goes whether or not the mission survives the
    // deactivation; asked afterwards, a finished mission would leave it on
    // the next module's screen.
    const bool missionPanelShown = mMissionMode;
    deactivateModule();
    if (missionPanelShown)
        hideOverlayByName("SL/MainPanelInfo");
    restoreTooltip();
    removeListeners();
    hideOverlayByName("SL/MainPanel");
    hideOverlayByName("SL/FishInfoOverlay");
    hideOverlayByName("SL/BaseFlagsOverlay");
    if (mRenderWindow != nullptr)
        mRenderWindow->removeAllViewports();
    if (Ogre::OverlaySystem* overlays = Ogre::OverlaySystem::getSingletonPtr())
        mSceneManager->removeRenderQueueListener(overlays);
    // The manager goes before the world, because it was given a bare pointer to it.
    mIndicatorManager.reset();
    mIndicatorWorld.reset();
    if (theQMApp != nullptr)
        theQMApp->clearVisibleParticles();
    if (theSLWeatherManager != nullptr)
        theSLWeatherManager->hide();
    if (Ogre::OverlayManager::getSingletonPtr() != nullptr)
        removePopupRoot("SL/PopupMenu");
    logInfo(DEACTIVATE, "deactivated");
}

void StrategLevelModule::deactivateModule()
{
    if (theSLMessageManager != nullptr)
        theSLMessageManager->closeImportantMessages();
    mLoadedFromSave = false;
    // A battle of the campaign and a restart keep the running mission.
    if (!mRestartRequested && mNextFrameRequest != REQUEST_BATTLE)
    {
        mMissionMode = false;
        mMission.reset();
    }
    // Cleared in every case, so a mission kept for a battle or a restart comes back as not ended.
    mMissionEnded = false;
}

// Counterpart of rememberTooltip and installModuleTooltip: the earlier tooltip is given back,
// hidden so that it does not stay on the screen, and then the module's own is removed.
void StrategLevelModule::restoreTooltip()
{
    if (OgreExt::GuiElement* previous = giveBackTooltip())
        previous->getOverlayElement()->hide();
    removeModuleTooltip(MODULE_TOOLTIP);
}

void StrategLevelModule::removeListeners()
{
    if (!mListening)
        return;
    if (OgreExt::EventProcessor* processor = OgreExt::EventProcessor::getSingletonPtr())
    {
        processor->removeKeyListener(this);
        processor->removeMouseListener(this);
    }
    mListening = false;
}

void StrategLevelModule::restartGame()
{
    // The exit script runs first, while the campaign and its mission still exist.
    if (mMissionMode)
        if (ScriptManager* scripts = ScriptManager::getSingletonPtr())
            scripts->getCurrentContext()->doString("sl_on_tutorial_exit()");
    // Must be set before the switch, since deactivateModule looks at it to keep the mission.
    mRestartRequested = true;
    // Replaces the nation noted at activation by the local player's. Without a main AI or such a
    // player the noted one stays. The game type needs no step here, as activate has already stored
    // it.
    if (SLPlayer* player = mMainAI ? mMainAI->getPlayer(mMainAI->getMyPlayerId()) : nullptr)
        mNationForRestart = toUpperAscii(player->getName());
    if (theSLMessageManager != nullptr)
        theSLMessageManager->closeImportantMessages();
    // The module names itself as the next one, so the coming frame deactivates it and activates it
    // again.
    deactivateOnNextFrame(MODULE_NAME);
}
