#include "StrategLevelModule.h"

#include "OgreExt/Math.h"

#include "AutoProgress.h"
#include "GameModuleManager.h"
#include "LinesManager.h"
#include "LoadingScreen.h"
#include "Log.h"
#include "OverlayAccess.h"
#include "MediaCenter.h"
#include "QuillmarApplication.h"
#include "SLBaseGui.h"
#include "SLBaseManager.h"
#include "SLDateTime.h"
#include "SLFishManager.h"
#include "SLMainAI.h"
#include "SLRandomTaskManager.h"
#include "SLMessageManager.h"
#include "SLPersonManager.h"
#include "SLRandom.h"
#include "SLOptionsGUI.h"
#include "SLStrategMap.h"
#include "SLFormationManager.h"
#include "SLUnitManager.h"
#include "SLZoneManager.h"
#include "TacticLevelModule.h"
#include "Text3DManager.h"

#include "OgreExt/CursorOverlay.h"
#include "OgreExt/Math.h"

#include <OgreOverlayContainer.h>
#include <OgreRenderTarget.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

namespace
{
const char* const CREATE_ENVIRONMENT = "StrategLevelModule::createEnvironment";
const char* const CURSOR_MATERIAL = "QM/Cursors/Default";
const float CURSOR_PIXELS = 32.0f;
const char* const MAP_ROOT = "nStrategMapRoot";

void logLine(const std::string& text)
{
    if (theQMApp != nullptr)
        theQMApp->logMessage(text);
}
}

void StrategLevelModule::progressStep()
{
    if (mLoadingProgress)
        mLoadingProgress->step();
}

void StrategLevelModule::logCreating(const std::string& name)
{
    logLine(name + " creating...");
    progressStep();
}

void StrategLevelModule::logCreated(const std::string& name)
{
    logLine(name + " is created");
    progressStep();
}

// The managers of one campaign join here in the order they depend on one
// another; the map and what lives on it belong to the environment.
bool StrategLevelModule::createGame()
{
    logLine("Game creating...");
    progressStep();
    mGameDestroyed = false;
    // Before every manager: they draw from it while they set up.  The
    // synchronised table starts afresh from the same seed, so a campaign
    // does not go on from wherever an earlier game left the table.
    delete theSLRandom;
    const std::uint64_t seed = SLRandom::takeGameSeed();
    new SLRandom(seed);
    OgreExt::Math::buildRandTable(static_cast<std::uint32_t>(seed ^ (seed >> 32)));
    SLDateTime::createForGame();
    mCursorName = CURSOR_MATERIAL;
    OgreExt::CursorOverlay* cursor = OgreExt::CursorOverlay::getSingletonPtr();
    if (cursor != nullptr && cursor->getCursorGui() != nullptr && mRenderWindow != nullptr)
    {
        Ogre::OverlayContainer* element = cursor->getCursorGui();
        element->setMaterialName(mCursorName);
        element->setDimensions(CURSOR_PIXELS / static_cast<float>(mRenderWindow->getWidth()),
                               CURSOR_PIXELS / static_cast<float>(mRenderWindow->getHeight()));
        element->setPosition(0.5f, 0.5f);
    }
    if (mZoneManager)
        mZoneManager->reset("Zones_" + mGameType);
    if (theSLPersonManager == nullptr)
    {
        logCreating("SLPersonManager");
        const ObjectAttributeRef params = getGameParams();
        new SLPersonManager(params ? getChildObject(params, "Persons", false) : ObjectAttributeRef());
        logCreated("SLPersonManager");
    }
    if (theSLUnitManager == nullptr)
    {
        logCreating("SLUnitManager");
        new SLUnitManager();
        logCreated("SLUnitManager");
    }
    if (theSLFormationManager == nullptr)
    {
        logCreating("SLFormationManager");
        new SLFormationManager();
        logCreated("SLFormationManager");
    }
    // After the unit and formation managers: their losses post messages.
    if (theSLMessageManager == nullptr)
    {
        logCreating("SLMessageManager");
        new SLMessageManager();
        logCreated("SLMessageManager");
    }
    if (!mMainAI)
    {
        logCreating("SLMainAI");
        mMainAI = std::make_unique<SLMainAI>();
        logCreated("SLMainAI");
    }
    mMainAI->setTasksDailyStep([]() {
        if (theSLRandomTaskManager != nullptr)
            theSLRandomTaskManager->dailyUpdate();
    });
    if (mRandomTaskManager)
        mRandomTaskManager->clearTasks();
    mGameCreated = true;
    if (mMap != nullptr)
        mMap->rescaleMapObjects();
    logLine("Game is created");
    progressStep();
    if (mLoadingProgress)
        mLoadingProgress->saveStepTimes();
    if (!mLoadedFromSave)
        hideSplashScreen();
    showOverlayByName("SL/MainPanel");
    showOverlayByName("SL/FishInfoOverlay");
    showOverlayByName("SL/BaseFlagsOverlay");
    return true;
}

void StrategLevelModule::destroyGame()
{
    // The window shows a base that is about to go.
    if (mBaseWindow)
        mBaseWindow->hide();
    mGameDestroyed = true;
    delete theSLMessageManager;
    // The battle hand-over tree goes with the campaign unless a saved battle
    // still waits for the tactical level.
    const bool battleWaits =
        theTacticLevelModule != nullptr && static_cast<bool>(theTacticLevelModule->getSavedBattle());
    if (theQMApp != nullptr && !battleWaits)
        theQMApp->getInterModuleData() = AttributeRef();
    mMainAI.reset();
    delete theSLUnitManager;
    // Before the formations: the bases' sets let go of them.
    if (mBaseManager)
        mBaseManager->clear();
    delete theSLFormationManager;
    if (mFishManager)
        mFishManager->clear();
    // After the units and formations: they let go of the persons they hold.
    delete theSLPersonManager;
    SLDateTime::destroyForGame();
    delete theSLRandom;
    mGameCreated = false;
}

void StrategLevelModule::logMessage(const std::string& text)
{
    logLine(text);
}

bool StrategLevelModule::isMainMenuActive() const
{
    return theQMApp != nullptr && theQMApp->isMainMenuActive();
}

void StrategLevelModule::playSoundFile(const std::string& file)
{
    MediaCenter* media = theQMApp != nullptr ? theQMApp->getMediaCenter() : nullptr;
    if (media != nullptr && !file.empty())
        media->playSound(file, false, 0, 1.0f);
}

// A missing setting hands the play list null, which empties it.
void StrategLevelModule::setMusicPlaylist(const std::string& configPath)
{
    if (MediaCenter* media = theQMApp != nullptr ? theQMApp->getMediaCenter() : nullptr)
        media->setPlaylist(getConfigValue(configPath));
}

void StrategLevelModule::requestMainMenuPage(const std::string& page)
{
    GameModuleManager* modules = GameModuleManager::getSingletonPtr();
    const SharedRef<GameModule> menu = modules != nullptr ? modules->getModule("MainMenu") : SharedRef<GameModule>();
    if (menu)
        menu->setStartRequest(page);
}

bool StrategLevelModule::paused()
{
    return theSLDateTime == nullptr || theSLDateTime->getScale() == 0;
}

void StrategLevelModule::createEnvironment()
{
    logInfo(CREATE_ENVIRONMENT, "createEnvironment begin progress");
    if (!isSplashScreenVisible())
        showSplashScreen("Mission/Japanese", "");
    if (mLoadingProgress)
    {
        mLoadingProgress->beginProgress("SLFirstStart", false);
        mLoadingProgress->step();
    }
    logInfo(CREATE_ENVIRONMENT, "createEnvironment LinesManager");
    // The tactical level may have made the one lines manager already.
    if (theLinesManager == nullptr)
        mLinesManager = new LinesManager();
    logInfo(CREATE_ENVIRONMENT, "createEnvironment Text3DManager ");
    if (!mText3DManager)
        mText3DManager = std::make_unique<Text3DManager>(
            mSceneManager, theQMApp != nullptr ? theQMApp->getConfig() : AttributeRef());
    logInfo(CREATE_ENVIRONMENT, "createEnvironment getGameParams");
    if (!mFishManager)
    {
        logLine("SLFishManager creating...");
        const ObjectAttributeRef params = getGameParams();
        mFishManager =
            std::make_unique<SLFishManager>(params ? getChildObject(params, "Fishes", false) : ObjectAttributeRef());
        logLine("SLFishManager is created");
    }
    // The zones create their bases through the base manager.
    if (!mBaseManager)
    {
        logLine("SLBaseManager creating...");
        const ObjectAttributeRef params = getGameParams();
        mBaseManager = std::make_unique<SLBaseManager>(params ? getChildObject(params, "Bases", false)
                                                              : ObjectAttributeRef());
        logLine("SLBaseManager is created");
    }
    if (!mBaseWindow)
        mBaseWindow = std::make_unique<SLBaseControlGUI>();
    // The map draws one outline per zone: the zones come first.
    if (!mZoneManager)
    {
        const ObjectAttributeRef params = getGameParams();
        mZoneManager = std::make_unique<SLZoneManager>(
            params ? getChildObject(params, "Zones_" + mGameType, false) : ObjectAttributeRef());
    }
    if (mMap == nullptr)
    {
        logLine("SLStrategMap creating...");
        if (mMapRootNode == nullptr)
            mMapRootNode = mSceneManager->getRootSceneNode()->createChildSceneNode(MAP_ROOT);
        mMap = new SLStrategMap(mSceneManager, mMapRootNode);
        mMapInput = mMap;
        logLine("SLStrategMap is created");
    }
    // The window switches the map's options: it lives as long as the map.
    if (!mOptionsWindow)
        mOptionsWindow = std::make_unique<SLOptionsGUI>();
    if (!mMap->getOption("ZoneNamesOpt"))
        mMap->setOption("ZoneNamesOpt", 1);
}

void StrategLevelModule::destroyEnvironment()
{
    hideMainPanel();
    // Shown labels hang on the map's nodes: they go before the map.
    mText3DManager.reset();
    // Markers hang on the map root and draw their links in the lines manager.
    mFishManager.reset();
    mZoneManager.reset();
    mBaseWindow.reset();
    mBaseManager.reset();
    if (mMapInput == mMap)
        mMapInput = nullptr;
    mOptionsWindow.reset();
    delete mMap;
    mMap = nullptr;
    if (mMapRootNode != nullptr)
    {
        mMapRootNode->removeAndDestroyAllChildren();
        mSceneManager->destroySceneNode(mMapRootNode);
        mMapRootNode = nullptr;
    }
    if (mLinesManager != nullptr && theLinesManager == mLinesManager)
        delete mLinesManager;
    mLinesManager = nullptr;
}
