// Building a battle up and tearing it down again, so that every battle
// starts from the module's constructed state.

#include "AIOGroupMove.h"
#include "TacticLevelModule.h"

#include "TLIconManager.h"

#include "AINode.h"
#include "BattlePlacer.h"
#include "QMTimerManager.h"
#include "ConfigValues.h"
#include "GuiTextLocalizer.h"
#include "KeyBinder.h"
#include "TLGodViewCameraController.h"
#include "LoadingScreen.h"
#include "Log.h"
#include "MediaCenter.h"
#include "ProgressBar.h"
#include "NetClient.h"
#include "OverlayAccess.h"
#include "QMCC.h"
#include "QMIndicatorManager.h"
#include "QuillmarApplication.h"
#include "ScriptManager.h"
#include "ScriptWatch.h"
#include "TLAISupervisor.h"
#include "TLBattleOnBase.h"
#include "TLCraterManager.h"
#include "TLMapBuildings.h"
#include "TLMissileUnit.h"
#include "TLMissileUnitController.h"
#include "TLPlayerMissileController.h"
#include "TLModuleServices.h"
#include "TLScriptFunctions.h"
#include "TLMovementMenu.h"
#include "TLSelectionMarkManager.h"
#include "TLAIPathManager.h"
#include "TLAirstripUnitController.h"
#include "TLCameraControllerManager.h"
#include "TLCameraGroupView.h"
#include "TLFreeLookCameraController.h"
#include "TLDeepBombUnitController.h"
#include "TLEEParticleSystem.h"
#include "TLExplosionManager.h"
#include "TLGravityUnitController.h"
#include "TLGuidedTorpedoUnitController.h"
#include "TLMissileCameraController.h"
#include "TLPlaneCameraController.h"
#include "TLShipCameraController.h"
#include "TLNullUnitController.h"
#include "TLRiverManager.h"
#include "TLTerrainManager.h"
#include "TLWeather.h"
#include "TLUnit.h"
#include "TLUnitComponent.h"
#include "TLUnitGunFlash.h"
#include "TLUnitControllerManager.h"
#include "TLPlayerPlaneController.h"
#include "TLDynamicModelManager.h"
#include "TLPlaneAdvancedDynamicModel.h"
#include "TLPlaneArcadeDynamicModel.h"
#include "TLPlaneFirstDynamicModel.h"
#include "TLMinimapMarkerRenderable.h"
#include "TLUIActionPanel.h"
#include "TLUIUnitBar.h"
#include "TLFragsWindow.h"
#include "TLStatisticsWindow.h"
#include "TLStaticObjectManager.h"
#include "TLTreeManager.h"
#include "TLUIMinimap.h"
#include "TLUnitManager.h"
#include "TLUnitViewCameraController.h"
#include "TLUserInterface.h"
#include "TextureUnloading.h"
#include "ValueReaders.h"

#include "OgreExt/CursorOverlay.h"
#include "OgreExt/EngineUtil.h"
#include "OgreExt/EventProcessor.h"
#include "OgreExt/GuiElement.h"
#include "OgreExt/GuiManager.h"
#include "OgreExt/GuiSystem.h"
#include "OgreExt/MouseMotionListener.h"
#include "OgreExt/Exception.h"
#include "OgreExt/MaterialCleanup.h"
#include "OgreExt/Math.h"
#include "OgreExt/ParticleSystems.h"

#include <OgreCamera.h>
#include <OgreMeshManager.h>
#include <OgreOverlay.h>
#include <OgreOverlayContainer.h>
#include <OgreOverlayManager.h>
#include <OgreOverlaySystem.h>
#include <OgreRenderTarget.h>
#include <OgreRoot.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreTextureManager.h>
#include <OgreViewport.h>

#include <filesystem>
#include <system_error>

namespace
{
const char* const ACTIVATE = "TacticLevelModule::activate";
const char* const DEACTIVATE = "TacticLevelModule::deactivate";
const char* const PLANNER_TIMER = "tl_set_planner_timer_is_off ()";
const int DEFAULT_MIPMAPS = 5;
// Long enough for a large map built on a slow machine; a script that has not
// ended by then never will.
const double DEFAULT_LOADING_SCRIPT_SECONDS = 30.0;
const float INDICATOR_WIDTH = 10.0f;
const float INDICATOR_HEIGHT = 20.0f;
const char* const CURSOR_MATERIAL = "QM/Cursors/Default";
const float CURSOR_PIXELS = 32.0f;
// No battle's ground reaches this far from the origin.
const float START_CAMERA_RANGE = 1.0e6f;
const char* const BATTLE_TOOLTIP = "Tooltip_default";
const float USER_INTERFACE_PROGRESS = 0.05f;
// The path grid counts ground from just under the sea's surface as land, so
// that ships keep off the shallows.
const float PATH_GRID_LAND_HEIGHT = -0.2f;

// What the battle's indicators see of it: its camera, the active camera
// controller's, its window and its texts; the minimap and the calendar
// answer "none" until they exist.
class BattleIndicatorWorld : public QMIndicatorWorld
{
public:
    explicit BattleIndicatorWorld(const TacticLevelModule& module) : mModule(module) {}
    const Ogre::Camera* getViewCamera() const override { return mModule.getCamera(); }
    const Ogre::Camera* getControllerCamera() const override
    {
        const TLCameraControllerManager* cameras = theTLCameraControllerManager;
        const TLCameraController* active = cameras != nullptr ? cameras->getActiveController() : nullptr;
        return active != nullptr ? active->getCamera() : nullptr;
    }
    float getWindowWidth() const override { return windowSize(&Ogre::RenderTarget::getWidth); }
    float getWindowHeight() const override { return windowSize(&Ogre::RenderTarget::getHeight); }
    StringW getText(const std::string& key) const override { return mModule.getMissionsText().getString(key); }
    bool findUnitPosition(const std::string& unitName, Ogre::Vector3& position) const override
    {
        if (theTLUnitManager == nullptr)
            return false;
        const TLUnitRef unit = theTLUnitManager->getUnit(unitName);
        if (!unit || unit->getSceneNode() == nullptr)
            return false;
        position = unit->getSceneNode()->getPosition();
        return true;
    }
    // The indicators' squares on the minimap, while the battle has one.
    int addBlinker(const Ogre::Vector3& position) override
    {
        TLUIMinimap* minimap = mModule.getMinimap();
        return minimap != nullptr ? minimap->addBlinker(position) : -1;
    }
    void moveBlinker(int id, const Ogre::Vector3& position) override
    {
        const TLUIMinimap* minimap = mModule.getMinimap();
        const TLMinimapMarkerRenderable* marker = minimap != nullptr ? minimap->getBlinker(id) : nullptr;
        if (Ogre::SceneNode* node = marker != nullptr ? marker->getParentSceneNode() : nullptr)
            node->setPosition(position);
    }
    void removeBlinker(int id) override
    {
        if (TLUIMinimap* minimap = mModule.getMinimap())
            minimap->removeBlinker(id);
    }

private:
    float windowSize(Ogre::uint32 (Ogre::RenderTarget::*size)() const) const
    {
        const Ogre::RenderTarget* window = mModule.getMainRenderTarget();
        return window != nullptr ? static_cast<float>((window->*size)()) : 0.0f;
    }
    const TacticLevelModule& mModule;
};

KeyBinder* keyBinder()
{
    return KeyBinder::getSingletonPtr();
}

bool isBattleTooltip(OgreExt::GuiElement* tooltip)
{
    return tooltip != nullptr && tooltip->getOverlayElement()->getName() == BATTLE_TOOLTIP;
}

// Overlays of the battle screen that a data set may leave out.
void hideOverlay(const char* name)
{
    Ogre::OverlayManager* overlays = Ogre::OverlayManager::getSingletonPtr();
    if (Ogre::Overlay* overlay = overlays != nullptr ? overlays->getByName(name) : nullptr)
        overlay->hide();
}

// Each scene clean-up runs on its own, so one engine failure does not leave
// the rest of the scene behind.
template <class F>
void guarded(const char* failure, F&& cleanUp)
{
    try
    {
        cleanUp();
    }
    catch (const std::exception&)
    {
        logError(DEACTIVATE, failure);
    }
}
}

// Read at the time of use: the configuration may change between battles.
AttributeRef TacticLevelModule::levelValue(const std::string& key) const
{
    return mShell->getConfigValue("TLevel." + key);
}

void TacticLevelModule::activate()
{
    // A window left by a battle that never deactivated goes with it.
    delete theTLFragsWindow;
    new TLFragsWindow();
    mBioBombUseCount = 0;
    mAmmunitionAccounted = false;
    mInterfaceRefreshPending = true;
    restartNetworkSequences();
    installServerCommandChecks();
    mSessionTerminated = 0;
    mPartedWaysReported = false;
    mSynchroMismatchRun.reset();
    mPlayersChanged = false;
    mComputerPlayers = 1;
    activateModule();
    if (KeyBinder* binder = keyBinder())
    {
        binder->setScriptFunc("");
        binder->setScriptFuncMouse("");
    }
    installBattleTooltip();
    mIndicatorWorld = std::make_unique<BattleIndicatorWorld>(*this);
    mIndicatorManager =
        new QMIndicatorManager(mSceneManager, "", INDICATOR_WIDTH, INDICATOR_HEIGHT, mIndicatorWorld.get());
    mFrameCounter = 4;
    // Losses count from the first one on, whether or not a script ever
    // shows them.
    if (theTLStatisticsWindow == nullptr)
        new TLStatisticsWindow();
    createLoadingProgress();
    if (OgreExt::EventProcessor* processor = OgreExt::EventProcessor::getSingletonPtr())
        processor->addKeyListener(this);
    mMissionDescr.clear();
    if (theQMApp == nullptr || !theQMApp->makeCacheMode)
    {
        mCountEntrance = 0;
        mContPlayAfterWinMis = false;
        mTestAirstripPending = false;
    }
    mDeactivated = false;
    mOnlyDirectAction = false;
    setUpView();
    setSkyBackground();
    createBattleManagers();
    // The start script below makes units: their templates need the host's
    // game parameters and script context from the first one on.
    TLUnitHost::install(this);
    // Buildings read their settings and join the editor's selection through
    // the host: they come once the level is it.
    mStaticObjectManager.reset();
    // Before the map's objects come: each is filed as a building.
    mMapBuildings = std::make_unique<TLMapBuildings>();
    mStaticObjectManager = std::make_unique<TLStaticObjectManager>();
    createTreeManager();
    TLUIHost::install(this);
    logRandomPosition("activate pCursorGui");
    showBattleCursor();
    showLoadingScreen();
    mLodFactor = getFloatValue(levelValue("LODFactor"), 1.0);
    mBombPathSfxEnabled = getBoolValue(levelValue("SFXBombUnitPathEnabled"), false);
    mPilotsVoicesEnabled = getBoolValue(levelValue("PilotsVoicesEnabled"), false);
    logRandomPosition("activate InitScript");
    runConfiguredScript("InitScript", "An error has occured while executing TL initialisation script ", ACTIVATE);
    logRandomPosition("activate theQMApp->isMainMenuActivated ()");
    if (!mShell->isMainMenuActive())
        createUserInterface();
    logRandomPosition("activate mCCM->activate");
    mCCM->activate("CCGodView");
    const AttributeRef bias = levelValue("Defaults.SkyDomeBias");
    mSkyDomeBias = readVector3(bias && bias->typeCode() == ATTR_OBJECT ? ObjectAttributeRef(bias) : ObjectAttributeRef(),
                               Ogre::Vector3::ZERO);
    updateMusic();
    logRandomPosition("initFromNetworkInfo");
    initFromNetworkInfo();
    logRandomPosition("activate before loading mission");
    mRestoringSave = takeSavedBattle();
    loadBattleContent();
    logRandomPosition("activate after loading mission");
    // Before the weather builds the environment, whose clouds need it.  A
    // network battle built its environment from the host's weather before
    // there was a manager: its clouds come now.
    if (getBoolValue(levelValue("ShowClouds"), false))
    {
        createCloudManager();
        createCloudsOfBuiltEnvironment();
    }
    // A restored battle's camera stands where the save left it.
    if (!mRestoringSave)
        placeStartCamera();
    if ((theQMApp == nullptr || !theQMApp->makeCacheMode)
        && getBoolValue(levelValue("DisableCubemapsAndSpecular"), true))
        OgreExt::deleteCubemapsAndSpecularFromMaterials();
    // The debug controls belong to the editor; a played battle starts without.
    setDebugControlUnits(mShell->isEditorMode());
    logRandomPosition("activate if (!theQMApp->isInEditorMode () && !theQMApp->getInterModuleData().isNull())");
    // A restored battle is the campaign's as its save says: the campaign
    // that handed it over need not run when the save is loaded.
    if (!mRestoringSave)
        mCampaignBattle = !mShell->isEditorMode() && mShell->getInterModuleData() && mShell->isCampaignRunning();
    // The battle for a base stands before the weather, whose report names
    // the base's zone.
    if (mRestoringSave)
    {
        restoreHandedOverBattle();
        createBattleOnBase();
    }
    else
    {
        createBattleOnBase();
        applyHandedOverBattleInfo();
    }
    // A restored battle brings its timers with it.
    if (!mRestoringSave)
        startPlannerTimer();
    logRandomPosition("activate end of if (!theQMApp->isInEditorMode () && !theQMApp->getInterModuleData().isNull())");
    // A restored battle goes on at the normal speed without a line saying
    // so: it shows the lines its save holds, as the saved battle did.
    if (mRestoringSave)
    {
        mGameSpeed = 1.0f;
        mStepDelay = 0;
    }
    else
        sendSetGameSpeed(1.0f);
    // In network play the resume is the host's command: every machine stays
    // paused until it runs, in the same cycle everywhere.
    mPaused = true;
    if (mScriptFunctions)
        mScriptFunctions->setPaused(false, true);
    if (!mRestoringSave)
        deployAtStart();
    updateOcclusionQueries();
    // The world built after the units drew numbers too: the saved battle
    // goes on from its own.
    if (mRestoringSave)
        restoreSynchronisedSequences(ObjectAttributeRef(mSavedBattle));
    const bool restored = mRestoringSave;
    mRestoringSave = false;
    finishLoading(restored);
    if (TLGodViewCameraController* overview = getOverviewCamera())
        overview->placeInitially();
    logRandomPosition("activate end");
}

// Every machine of a network game draws the same synchronised numbers and
// names anonymous objects alike only when both sequences restart from the
// server's seed.
void TacticLevelModule::deployAtStart()
{
    if (!mBattlePlacer || !isDeployMode(mMyPlayerNum))
        return;
    setDeployMode(mMyPlayerNum, true, false, false);
    mBattlePlacer->setNearestActiveZones();
    for (std::int32_t player = 0; player < BattlePlacer::PLAYERS; ++player)
    {
        mBattlePlacer->deployUnits(player);
        if (isNetworkLogging())
            logInfo(ACTIVATE, "Deploy units end");
    }
    mBattlePlacer->enableInterface();
}

// The battle planner's time limit ends with a script the timer runs.
void TacticLevelModule::startPlannerTimer()
{
    QMTimerManager* timers = QMTimerManager::getSingletonPtr();
    const std::int32_t minutes = mBattlePlacer ? mBattlePlacer->getGameDescriptor().Time : 0;
    if (timers == nullptr || minutes <= 0)
        return;
    timers->addTimer(PLANNER_TIMER, static_cast<float>(minutes) * 60.0f, false, false);
    timers->showTimer(PLANNER_TIMER, 220.0f, 20.0f);
}

void TacticLevelModule::restartNetworkSequences()
{
    NetClient* client = theNetClient;
    if (client == nullptr)
        return;
    const std::uint32_t seed = client->getSeed();
    OgreExt::Math::buildRandTable(seed);
    QMCC::makeUniqueName(static_cast<int>(seed));
    // Aircraft asking for the next rack variant get it from this rotation.
    TLPlaneUnitData::restartRackRotation();
}

void TacticLevelModule::setUpView()
{
    Ogre::Root& engine = Ogre::Root::getSingleton();
    mRenderWindow = engine.getRenderSystem() ? engine.getRenderTarget(g_RenderWindowName) : nullptr;
    if (mRenderWindow == nullptr)
        QM_THROW(7, "Cannot find render window!!!", ACTIVATE);
    logRandomPosition("activate createCamera");
    createCameras();
    bool found = false;
    for (unsigned short i = 0; i < mRenderWindow->getNumViewports(); ++i)
        found = found || mRenderWindow->getViewport(i)->getCamera() == mCamera;
    if (!found)
        mRenderWindow->addViewport(mCamera, 0, 0, 0, 1, 1)->setClearEveryFrame(false);
    // Overlays are drawn by whichever scene renders the window: without this
    // the battle shows no cursor, panel, box or label at all.  Removed first
    // so that a second activation does not draw them twice.  The world's
    // tint goes first: it gives the overlays back their plain materials.
    mSceneManager->removeRenderQueueListener(&mSceneTint);
    mSceneManager->addRenderQueueListener(&mSceneTint);
    if (Ogre::OverlaySystem* overlays = Ogre::OverlaySystem::getSingletonPtr())
    {
        mSceneManager->removeRenderQueueListener(overlays);
        mSceneManager->addRenderQueueListener(overlays);
    }
    mSceneManager->removeRenderQueueListener(this);
    mSceneManager->addRenderQueueListener(this);
    // The facade draws over the battle's frames only while the battle runs.
    if (mScriptFunctions)
        mScriptFunctions->listenTo(mRenderWindow);
    Ogre::TextureManager::getSingleton().setDefaultNumMipmaps(DEFAULT_MIPMAPS);
    OgreExt::ParticleSystems::setSceneManager(mSceneManager);
}

void TacticLevelModule::placeStartCamera()
{
    const ObjectAttributeRef info =
        mBattleInfo && mBattleInfo->typeCode() == ATTR_OBJECT ? ObjectAttributeRef(mBattleInfo) : ObjectAttributeRef();
    const ObjectAttributeRef position = getChildObject(info, "CameraPosition", false);
    const ObjectAttributeRef direction = getChildObject(info, "CameraDirection", false);
    if (mCamera == nullptr || (!position && !direction))
        return;
    Ogre::SceneNode* node = mCamera->getParentSceneNode();
    const Ogre::Vector3 at = readVector3(position, node->getPosition());
    const Ogre::Vector3 towards = readVector3(direction, Ogre::Vector3::ZERO);
    // A view inside out or nowhere would stop the engine on its assertions.
    if (!OgreExt::isFinite(at) || !OgreExt::isFinite(towards) || at.length() > START_CAMERA_RANGE)
    {
        logError(ACTIVATE, "The battle's start camera is out of range; the default view is kept.");
        return;
    }
    node->setPosition(at);
    if (towards.squaredLength() > 1e-6f)
    {
        // Upright: turned from looking north by yaw, then pitch, so the
        // horizon stays level whatever the direction.
        node->setOrientation(Ogre::Quaternion::IDENTITY);
        node->setFixedYawAxis(true, Ogre::Vector3::UNIT_Y);
        node->setDirection(towards, Ogre::Node::TS_WORLD, Ogre::Vector3::NEGATIVE_UNIT_Z);
    }
    node->_update(true, false);
}

// A 32 by 32 pixel cursor in the middle of the window, whatever its size.
void TacticLevelModule::showBattleCursor()
{
    OgreExt::CursorOverlay* cursor = OgreExt::CursorOverlay::getSingletonPtr();
    if (cursor == nullptr || cursor->getCursorGui() == nullptr)
        return;
    Ogre::OverlayContainer* element = cursor->getCursorGui();
    try
    {
        element->setMaterialName(CURSOR_MATERIAL);
    }
    catch (const std::exception& error)
    {
        logError(ACTIVATE, error.what());
    }
    element->setPosition(0.5f, 0.5f);
    element->setDimensions(CURSOR_PIXELS / static_cast<float>(mRenderWindow->getWidth()),
                           CURSOR_PIXELS / static_cast<float>(mRenderWindow->getHeight()));
    element->show();
    cursor->getOverlay()->show();
}

// The battle's tooltip replaces the menu's for as long as the battle runs;
// the menu's comes back with deactivation.
void TacticLevelModule::installBattleTooltip()
{
    OgreExt::GuiSystem* gui = OgreExt::GuiSystem::getSingletonPtr();
    if (gui == nullptr || isBattleTooltip(gui->getTooltipGui()))
        return;
    OgreExt::GuiElement* tooltip = nullptr;
    try
    {
        tooltip = OgreExt::GuiManager::getSingleton().createGuiElementFromTemplate("Common/ToolTip", "", BATTLE_TOOLTIP);
    }
    catch (const std::exception& error)
    {
        logError(ACTIVATE, std::string("Cannot make the battle's tooltip: ") + error.what());
    }
    if (tooltip == nullptr)
        return;
    rememberTooltip();
    gui->setTooltipGui(tooltip, dynamic_cast<OgreExt::MouseMotionListener*>(tooltip));
    Ogre::OverlayElement* element = tooltip->getOverlayElement();
    element->show();
    const double delay = getFloatValue(mShell->getConfigValue("HintDelay"), 1.0);
    element->setParameter("tooltip_delay", std::to_string(delay));
}

void TacticLevelModule::restorePreviousTooltip()
{
    OgreExt::GuiSystem* gui = OgreExt::GuiSystem::getSingletonPtr();
    OgreExt::GuiElement* current = gui != nullptr ? gui->getTooltipGui() : nullptr;
    if (!isBattleTooltip(current))
        return;
    if (OgreExt::GuiElement* previous = giveBackTooltip())
        previous->getOverlayElement()->show();
    guarded("Cannot destroy the battle's tooltip", [current] {
        OgreExt::GuiManager::getSingleton().destroyGuiElement(current);
    });
}

// The battle's own loading bar lives on the battle screen; a data set
// without that screen loads without the bar.
void TacticLevelModule::createLoadingProgress()
{
    Ogre::OverlayManager* overlays = Ogre::OverlayManager::getSingletonPtr();
    Ogre::Overlay* screen = overlays != nullptr ? overlays->getByName("TL/Main") : nullptr;
    if (mLoadingProgress == nullptr && screen != nullptr)
        mLoadingProgress = new CProgressBar(screen);
}

void TacticLevelModule::showLoadingScreen()
{
    if (mShell->isMainMenuActive())
    {
        setSplashCaption(getMissionsText().getText("InfoLoadMenu"));
        showSplashScreen("Mission/Japanese", "LoadingBackMenu.tga");
    }
    else
        showSplashScreen("Mission/Japanese", "");
    logRandomPosition("activate updateBackground");
    updateMusic();
}

void TacticLevelModule::updateMusic()
{
    if (MediaCenter* media = mShell->getMediaCenter())
        media->updateMusic();
}

// The unit bars, the minimap and its buttons take their places among the
// elements as they come; the panel is made last.
void TacticLevelModule::createUserInterface()
{
    setSplashCaption(getGuiText("InfoLoadUserGUI"));
    mUserInterface = new TLUserInterface();
    createUnitBars();
    addMinimapElements();
    mUserInterface->addElement(TLUIElementRef(new TLUIActionPanel()));
    mUserInterface->init();
    // The map script has not run yet: loadMap looks the zone up again.
    if (!mShell->isEditorMode())
        lookUpBattleZone();
    advanceLoadingProgress(USER_INTERFACE_PROGRESS);
    showMinimapPanel();
}

// Players 0 to 7, then the bar of player -1; only the local player's acts.
void TacticLevelModule::createUnitBars()
{
    std::vector<TLUIUnitBar*> bars;
    for (int player : {0, 1, 2, 3, 4, 5, 6, 7, -1})
    {
        auto* bar = new TLUIUnitBar(player);
        mUserInterface->addElement(TLUIElementRef(bar));
        bars.push_back(bar);
    }
    setUnitBars(bars);
}

void TacticLevelModule::deleteUserInterface()
{
    if (mUserInterface == nullptr)
        return;
    // The bar gives its buttons back while the overlays still hold them.
    if (TLUIUnitBar* bar = mUserInterface->getElementAs<TLUIUnitBar>("UnitBar" + std::to_string(mMyPlayerNum)))
        bar->update(true);
    releaseMinimap();
    delete mUserInterface;
    mUserInterface = nullptr;
    mUnitBar.clear();
}

void TacticLevelModule::createBattleManagers()
{
    Ogre::SceneNode* root = mSceneManager->getRootSceneNode();
    mUnitRoot = root->createChildSceneNode("UnitRoot");
    mTerrainManager = new TLTerrainManager(root->createChildSceneNode("TerrainRoot"), this);
    mTerrainManager->showCoast(getBoolValue(levelValue("ShowCoast"), false));
    mRiverManager = new TLRiverManager(root->createChildSceneNode("RiverRoot"), this);
    delete mAIPathManager;
    mAIPathManager = new TLAIPathManager();
    logRandomPosition("activate createAreaManager");
    createAreaManager();
    logRandomPosition("activate _S(BattlePlacer).init ()");
    if (mBattlePlacer)
        mBattlePlacer->initFromBattleInfo(false);
    logRandomPosition("activate mUnitManager");
    // A manager left from an earlier battle would hold units of a scene
    // that no longer exists.
    removeSelectionHandler(mUnitManager);
    delete mUnitManager;
    const AttributeRef params = levelValue("UnitManager");
    mUnitManager = new TLUnitManager(params && params->typeCode() == ATTR_OBJECT ? ObjectAttributeRef(params)
                                                                                : makeObjectAttribute("UnitManager"),
                                     mSceneManager, mUnitRoot);
    mUnitManager->setBattlePlacer(mBattlePlacer.get());
    // The manager registers with the installed host, which the level becomes
    // only after its managers exist.
    addSelectionHandler(mUnitManager);
    logRandomPosition("activate TLCameraControllerManager");
    createCameraControllers();
    createDynamicModels();
    logRandomPosition("activate mUnitControllerManager");
    createUnitControllers();
    createExplosionManager();
    logRandomPosition("activate mSelectionManager");
    mSelectionManager = new TLSelectionMarkManager();
    mIconManager = std::make_unique<TLIconManager>();
    if (const AttributeRef farIconSize = levelValue("FarIconKSize"))
        mIconManager->setFarIconSize(static_cast<float>(getFloatValue(farIconSize, 50.0)));
    mIconModeCounter = 0;
    mMovementMenu = std::make_unique<TLMovementMenu>();
    mMovementMenu->setRanges(300, 400, 600, 0, 1000, 2000, 0, false, false, false);
    mMovementMenuHidden = true;
    applyCratersOption();
    mWeather = std::make_unique<TLWeather>();
}

// The controllers in their registration order; the others join at their
// places as they come.  Units and scripts find them from here on, the
// groups' focus clicks too.
void TacticLevelModule::createCameraControllers()
{
    releaseCameraControllers();
    delete mCCM;
    mCCM = new TLCameraControllerManager();
    // The level becomes the units' host only after its managers exist: the
    // free-look camera is handed its settings.
    mCCM->registerController(SharedRef<TLCameraController>(new TLGodViewCameraController(mInputReader, mCamera)));
    mCCM->registerController(SharedRef<TLCameraController>(
        new TLFreeLookCameraController(mInputReader, mCamera, levelValue("CCFreeLook"))));
    mCCM->registerController(SharedRef<TLCameraController>(new TLUnitViewCameraController(mInputReader, mCamera)));
    mCCM->registerController(SharedRef<TLCameraController>(new TLMissileCameraController(mInputReader, mCamera)));
    auto* plane = new TLPlaneCameraController(mInputReader, mCamera);
    mCCM->registerController(SharedRef<TLCameraController>(plane));
    registerPlaneCamera(plane);
    mCCM->registerController(SharedRef<TLCameraController>(new TLShipCameraController(mInputReader, mCamera)));
    mGroupView = std::make_unique<TLCameraGroupView>();
    TLGroupView::install(mGroupView.get());
}

void TacticLevelModule::releaseCameraControllers()
{
    if (mGroupView != nullptr && TLGroupView::get() == mGroupView.get())
        TLGroupView::install(nullptr);
    mGroupView.reset();
    if (mCCM == nullptr)
        return;
    mCCM->deactivateActive();
    mCCM->unregisterAll();
}

// The flight models in their registration order.  The rigid-body model
// reads the polars of the game parameters as it is made.
void TacticLevelModule::createDynamicModels()
{
    delete mDynamicModelManager;
    mDynamicModelManager = new TLDynamicModelManager();
    mDynamicModelManager->registerModel(SharedRef<TLDynamicModel>(new TLPlaneArcadeDynamicModel()));
    mDynamicModelManager->registerModel(SharedRef<TLDynamicModel>(new TLPlaneFirstDynamicModel()));
    // The level becomes the units' host only after its managers exist.
    mDynamicModelManager->registerModel(SharedRef<TLDynamicModel>(new TLPlaneAdvancedDynamicModel(getGameParams())));
}

// The controllers in their registration order; the player's missile takes
// its place among them later.
void TacticLevelModule::createUnitControllers()
{
    delete mUnitControllerManager;
    mUnitControllerManager = new TLUnitControllerManager();
    mUnitControllerManager->registerController(SharedRef<TLUnitController>(new TLGravityUnitController()));
    mUnitControllerManager->registerController(SharedRef<TLUnitController>(new TLPlayerPlaneController()));
    mUnitControllerManager->registerController(SharedRef<TLUnitController>(new TLNullUnitController()));
    mUnitControllerManager->registerController(SharedRef<TLUnitController>(new TLTorpedoUnitController()));
    mUnitControllerManager->registerController(SharedRef<TLUnitController>(new TLGuidedTorpedoUnitController()));
    mUnitControllerManager->registerController(SharedRef<TLUnitController>(new TLDeepBombUnitController()));
    mUnitControllerManager->registerController(SharedRef<TLUnitController>(new TLAirstripUnitController()));
    mUnitControllerManager->registerController(SharedRef<TLUnitController>(new TLMissileUnitController()));
    mUnitControllerManager->registerController(SharedRef<TLUnitController>(new TLPlayerMissileController()));
}

// Explosions are part of every battle: without their descriptions the battle
// cannot be played.
void TacticLevelModule::createExplosionManager()
{
    const AttributeRef templates = QMCC::restoreObject("res://explosions.xml");
    if (!templates || templates->typeCode() != ATTR_OBJECT)
        QM_THROW(8, "Explosion descriptions are not found!", "TacticLevelModule::activate");
    delete mExplosionManager;
    mExplosionManager = new TLExplosionManager(ObjectAttributeRef(templates), mSceneManager->getRootSceneNode());
    mExplosionManager->registerEffectFactory(ExplosionEffectFactoryRef(new TLEEParticleSystemFactory()));
}

void TacticLevelModule::runConfiguredScript(const char* key, const char* failure, const char* function)
{
    const AttributeRef name = levelValue(key);
    ScriptManager* scripts = ScriptManager::getSingletonPtr();
    if (!name || scripts == nullptr)
        return;
    const std::string path = name->toString();
    const ScriptContextRef context = scripts->getCurrentContext();
    const ScriptTimeLimit limit(context->getWatch(), loadingScriptSeconds());
    if (context->execScript(path) != 0)
        logError(function, failure + path + ": " + context->getLastError());
}

double TacticLevelModule::loadingScriptSeconds() const
{
    return getFloatValue(levelValue("ScriptTimeLimit"), DEFAULT_LOADING_SCRIPT_SECONDS);
}

void TacticLevelModule::finishLoading(bool restored)
{
    Ogre::SceneNode* root = mSceneManager->getRootSceneNode();
    root->_update(true, false);
    // One frame with the battle built, so that the loading screen already
    // stands over the battle's own picture.
    mRenderWindow->update();
    if (Ogre::OverlayElement* missionData = findOverlayElement("TL/Main/MissionData"))
        missionData->show();
    mActivated = true;
    mSavedBattle = AttributeRef();
    root->_update(true, false);
    logRandomPosition("activate before end");
    if (NetClient* client = theNetClient)
    {
        client->sendLoaded();
        // Chat, players leaving and the end of the session reach the battle
        // only while it is built.
        client->addListener(this);
        setSplashCaption(getTacticLevelText("IDS_NETWORK_WAIT_FOR_PLAYER"));
    }
    else
        hideSplashScreen();
    logRandomPosition("activate before end 2");
    setUpUnitsThatAskForIt(restored);
    // The bar's frame comes from a visible template, and while it shows the
    // frame loop runs no battle: loading ends here, in network play too,
    // whose first cycle the loop must still reach.
    if (mLoadingProgress != nullptr)
        mLoadingProgress->hide();
}

bool TacticLevelModule::activateModule()
{
    mRetreatingDisabled = false;
    mBattleZone = nullptr;
    Ogre::MeshManager::getSingleton().setPrepareAllMeshesForShadowVolumes(false);
    mGameFramesCount = 0;
    clearObjectCache();
    if (!hasNetClient())
    {
        mMyPlayerNum = 0;
        mPlayerCount = 2;
    }
    // The cached default tree may belong to the mission of the last battle.
    TLAISupervisor::resetDefaultModifications();
    // Group moves of the last battle name units of that battle.
    AIOGroupMove::clearGroups();
    TLAISupervisor::clearPlaneChoices();
    // Without a strategic level no strategic game has been started.
    mMode = 0;
    mOnFrameStartedCount = 0;
    return true;
}

void TacticLevelModule::clearObjectCache(const std::string& directory)
{
    std::error_code error;
    std::filesystem::directory_iterator it(directory, error);
    if (error)
        return;
    for (const std::filesystem::directory_entry& entry : it)
    {
        const std::string extension = entry.path().extension().string();
        if (entry.is_regular_file(error) && (extension == ".svb" || extension == ".sog"))
            std::filesystem::remove(entry.path(), error);
    }
}

void TacticLevelModule::deactivateOnNextFrame(const std::string& name)
{
    if (theQMApp != nullptr && theQMApp->makeCacheMode)
    {
        mActivateThis = MODULE_NAME;
        return;
    }
    // The frame loop takes an empty name for "no switch": the request would
    // be lost.
    mActivateThis = name.empty() ? g_DefaultModuleName : name;
    if (mActivateThis == "MainMenu" && theQMApp != nullptr)
        theQMApp->getInterModuleData() = AttributeRef();
    dropAllSelections();
}

void TacticLevelModule::deactivate()
{
    delete theTLFragsWindow;
    mWeatherInfluence = WeatherInfluence();
    mNetworkLogging = getBoolValue(levelValue("NetworkLogging"), false);
    mSessionTerminated = 0;
    mPlayersChanged = false;
    setDebugControlUnits(false);
    mFrameCounter = 4;
    mGameSpeed = 1.0f;
    mStepDelay = 0;
    mPacingStarted = false;
    mLandingWindowEnabled = true;
    mKamikazeModeEnabled = true;
    delete theTLStatisticsWindow;
    // The numbered stages show in the log how far a release got before a
    // crash.
    logInfo(DEACTIVATE, "1");
    deactivateModule();
    logInfo(DEACTIVATE, "2");
    // A sound left playing would outlive the battle that started it.
    guarded("stopAllSounds failed", [this] {
        if (MediaCenter* media = mShell->getMediaCenter())
            media->stopAllSounds(false);
    });
    logInfo(DEACTIVATE, "3");
    mWeather.reset();
    logInfo(DEACTIVATE, "4");
    if (KeyBinder* binder = keyBinder())
    {
        binder->setScriptFunc("");
        binder->setScriptFuncMouse("");
    }
    // A script's armour-piercing setting belongs to its own battle.
    TLMissileUnit::resetArmourPiercingMultiplier();
    mActivated = false;
    hideOverlay("TL/Pause");
    mMessages.clear();
    logInfo(DEACTIVATE, "5");
    // The dome's mesh outlives the battle: the next one must not start in
    // this one's sky.
    setSkyMaterial("SkyDome2");
    leaveDeployModes();
    if (mBattlePlacer)
        mBattlePlacer->emptyLists();
    sendSetPause(false);
    logInfo(DEACTIVATE, "6");
    mMode = 1;
    TLAISupervisor::resetDefaultModifications();
    for (const char* name : {"TL/Debug/General", "TL/Debug/PlaneStats", "TL/ShipCockpits/Background", "TL/Debug/Aim"})
        hideOverlay(name);
    restorePreviousTooltip();
    mOnFrameStartedCount = 0;
    logInfo(DEACTIVATE, "Destroying sun and flares.");
    destroySunAndFlares();
    logInfo(DEACTIVATE, "Destroying first occlusion query object.");
    deleteOcclusionQuery(mOcclusionQuery1);
    logInfo(DEACTIVATE, "Destroying second occlusion query object.");
    deleteOcclusionQuery(mOcclusionQuery2);
    mDeactivated = true;
    delete mIndicatorManager;
    mIndicatorManager = nullptr;
    mIndicatorWorld.reset();
    if (mLoadingProgress != nullptr)
        mLoadingProgress->destroyElements();
    delete mLoadingProgress;
    mLoadingProgress = nullptr;
    if (OgreExt::EventProcessor* processor = OgreExt::EventProcessor::getSingletonPtr())
        processor->removeKeyListener(this);
    if (mScriptFunctions)
    {
        mScriptFunctions->listenTo(nullptr);
        // A mission's closing words belong to its own battle.
        mScriptFunctions->clearFinalMessage();
        // A network battle's pause outlives the host's commands: the module
        // no longer counts as running, so this resumes at once.
        if (mPaused)
            mScriptFunctions->setPaused(false, false);
    }
    releaseDirectControlAtEnd();
    dropAllSelections();
    mMyPlayerNum = 0;
    releaseReflectionTarget();
    releaseMirroredSkies();
    hideOverlay("TL/RenderStats");
    releaseBattleOnBase();
    // No building may listen to an object that goes.
    mMapBuildings.reset();
    // Buildings leave before the units they are linked to and the marks they wear.
    mStaticObjectManager.reset();
    deleteUserInterface();
    // Before the scene's nodes go: the areas' nodes hang under its root.
    deleteAreaManager();
    delete mTerrainManager;
    mTerrainManager = nullptr;
    delete mAIPathManager;
    mAIPathManager = nullptr;
    delete mRiverManager;
    mRiverManager = nullptr;
    mTreeManager.reset();
    deleteCloudManager();
    mCraterManager.reset();
    runConfiguredScript("ShutdownScript", "An error has occured while executing TL shutdown script ", DEACTIVATE);
    // Before the camera they move goes.
    releaseCameraControllers();
    releaseBattleManagers();
    deleteNetworkInfo();
    resetBattleState();
    if (TLUnitHost::get() == this)
        TLUnitHost::install(nullptr);
    if (&TLUIHost::get() == this)
        TLUIHost::install(nullptr);
}

// The water's reflection renders through the battle's cameras, which are
// about to go.
void TacticLevelModule::releaseReflectionTarget()
{
    Ogre::RenderTarget* reflection = getReflectionTarget();
    if (reflection == nullptr)
        return;
    reflection->removeAllViewports();
    mReflectionViewport = nullptr;
    reflection->setActive(false);
}

// Nobody deploys once the battle is over, except the local player coming
// back from the strategic level, who deploys again at the next battle.
void TacticLevelModule::leaveDeployModes()
{
    for (int player = 0; player < PLAYER_SLOTS; ++player)
    {
        if (mIsDeployMode[player] != 0)
        {
            // The battle's AI nodes went with its player data: closing the
            // placer may hide its screens but release nothing.
            setDeployMode(player, false, false, true);
            if (player == mMyPlayerNum && mBattlePlacer)
                mBattlePlacer->hidePlacerScreens();
        }
        if (mDeployOnReturn[player] != 0)
        {
            setDeployMode(player, true, false, true);
            mDeployOnReturn[player] = 0;
        }
    }
}

void TacticLevelModule::releaseBattleManagers()
{
    logInfo(DEACTIVATE, "Removing main window's viewports.");
    if (mRenderWindow != nullptr)
        mRenderWindow->removeAllViewports();
    if (Ogre::OverlaySystem* overlays = Ogre::OverlaySystem::getSingletonPtr())
        mSceneManager->removeRenderQueueListener(overlays);
    mSceneManager->removeRenderQueueListener(this);
    mSceneManager->removeRenderQueueListener(&mSceneTint);
    mSceneTint.clear();
    destroyHorizon();
    // The sea's render targets and the advanced sea's textures belong to
    // this battle: the next one makes its own for its own options.
    destroySea();
    destroySky();
    destroyLight();
    mPlayerUnitArr.fill(nullptr);
    // Explosions hang on units' nodes; they go first.
    delete mExplosionManager;
    mExplosionManager = nullptr;
    removeSelectionHandler(mUnitManager);
    delete mUnitManager;
    mUnitManager = nullptr;
    // Units keep plain pointers to the controllers: they go once no unit is left.
    delete mUnitControllerManager;
    mUnitControllerManager = nullptr;
    delete mCCM;
    mCCM = nullptr;
    delete mDynamicModelManager;
    mDynamicModelManager = nullptr;
    delete mSelectionManager;
    mSelectionManager = nullptr;
    mMovementMenu.reset();
    mIconManager.reset();
    if (mCamera != nullptr)
        mSceneManager->destroyCamera(mCamera);
    if (mReflectionCamera != nullptr)
        mSceneManager->destroyCamera(mReflectionCamera);
    mCamera = nullptr;
    mReflectionCamera = nullptr;
    mSceneManager->setFog(Ogre::FOG_NONE, Ogre::ColourValue::White, 0.001f, 0.0f, 1.0f);
}

void TacticLevelModule::resetBattleState()
{
    mUnitRoot = nullptr;
    logInfo(DEACTIVATE, "Destroying root scene node's children.");
    guarded("An error has occured while destroying root scene node's children.", [this] {
        mSceneManager->getRootSceneNode()->removeAndDestroyAllChildren();
    });
    logInfo(DEACTIVATE, "Cleaning up the ParticleSystemManager.");
    guarded("An error has occured while destroying particle systems.", [this] {
        OgreExt::ParticleSystems::clear();
        mSceneManager->destroyAllParticleSystems();
        OgreExt::ParticleSystems::setSceneManager(nullptr);
    });
    logInfo(DEACTIVATE, "Destroying animations.");
    guarded("An error has occured while destroying animations.", [this] {
        mSceneManager->destroyAllAnimations();
        mSceneManager->destroyAllAnimationStates();
    });
    logInfo(DEACTIVATE, "Removing scene entities.");
    guarded("An error has occured while removing scene entities.", [this] { mSceneManager->destroyAllEntities(); });
    logInfo(DEACTIVATE, "Removing billboards.");
    guarded("An error has occured while removing billboards.", [this] { mSceneManager->destroyAllBillboardSets(); });
    logInfo(DEACTIVATE, "Removing lights.");
    guarded("An error has occured while removing lights.", [this] { mSceneManager->destroyAllLights(); });
    // The next battle, or the menu, loads what it needs again.
    removeAllTexturesFromTextureManager();
    // The record names the mission of this battle only.
    mMissionInfo.clear();
    mCockpitPass->clear();
    logDebugCounters();
    mCooperative = false;
    mActivationMode = 0;
}

namespace
{
const char* const DEBUG_COUNTERS = "deactivateLogDebugInfo";

void logBlankLine(int level)
{
    if (LogSink* sink = getLogSink())
        sink->write("", level);
}

void logCounters(const std::string& owner, std::uint64_t constructed, std::uint64_t destroyed)
{
    logInfo(DEBUG_COUNTERS, owner + "::mConstructorCalled = " + std::to_string(constructed));
    logInfo(DEBUG_COUNTERS, owner + "::mDestructorCalled = " + std::to_string(destroyed));
}
}

void TacticLevelModule::logDebugCounters()
{
    if (TLUnit::mConstructorCalled != TLUnit::mDestructorCalled)
        logCounters("TLUnit", TLUnit::mConstructorCalled, TLUnit::mDestructorCalled);
    if (TLUnitComponent::mConstructorCalled != TLUnitComponent::mDestructorCalled)
    {
        logBlankLine(2);
        logCounters("TLUnitComponent", TLUnitComponent::mConstructorCalled, TLUnitComponent::mDestructorCalled);
        // The names tell which template's parts were never released.
        for (const std::string& name : TLUnitComponent::getLiveNames())
            logInfo(DEBUG_COUNTERS, name);
    }
    if (TLUnitGunFlash::mConstructorCalled != TLUnitGunFlash::mDestructorCalled)
    {
        logBlankLine(1);
        logCounters("TLUnitGunFlash", TLUnitGunFlash::mConstructorCalled, TLUnitGunFlash::mDestructorCalled);
    }
    if (AINode::mConstructorCalled != AINode::mDestructorCalled)
    {
        logBlankLine(1);
        logCounters("AINode", AINode::mConstructorCalled, AINode::mDestructorCalled);
        logBlankLine(2);
    }
}

bool TacticLevelModule::deactivateModule()
{
    mBaseOwner = -1;
    releasePlayerData();
    clearObjectCache();
    mLastMessage.clear();
    // The unit outlives the battle's controllers only until the unit manager
    // releases it; it must not steer through one that is gone.
    if (TLUnit* unit = getPlayerUnit(mMyPlayerNum))
    {
        unit->setController(nullptr);
        sendSetPlayerUnit(mMyPlayerNum, nullptr);
    }
    if (NetClient* client = theNetClient)
        client->removeListener(this);
    return true;
}

void TacticLevelModule::onTerrainPieceAdded(const TLTerrainPiece* piece, int pathMapSize) const
{
    if (mAIPathManager == nullptr)
        return;
    mAIPathManager->addTerrainPiece(piece);
    mAIPathManager->recalculate(pathMapSize, pathMapSize, PATH_GRID_LAND_HEIGHT);
}

void TacticLevelModule::onTerrainDestroyed() const
{
    if (mAIPathManager == nullptr)
        return;
    mAIPathManager->clear();
    mAIPathManager->forgetTerrainPieces();
}

void TacticLevelModule::createTreeManager()
{
    mTreeManager.reset();
    // Which map entries become trees instead of units is battle logic: every
    // machine of a network battle makes the same choice, whatever its own
    // setting says.
    if (!hasNetClient() && !getBoolValue(levelValue("ShowTrees"), false))
        return;
    mTreeManager = std::make_unique<TLTreeManager>();
    mTreeManager->fireableTrees = getBoolValue(levelValue("FireableTrees"), false);
}
