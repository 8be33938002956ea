/*
 * Takes the menu in and out of use and decides which level follows it. Activation only sets flags
 * and clears mRenderWindow; the scene is built by the next frame that finds the window null. A
 * start command arrives in dialogClosed, is turned into a module name and waits in mNextModule
 * until frameStarted makes the switch. Leaving ends the background battle before a network game's
 * parameters are written, because both battles use the same tactical module object.
 */
#include "MainMenuModule.h"

#include "ConfigValues.h"
#include "GameModuleManager.h"
#include "GuiTextLocalizer.h"
#include "LoadingScreen.h"
#include "Log.h"
#include "MainMenu.h"
#include "NetClient.h"
#include "NetServer.h"
#include "OverlayAccess.h"
#include "Profile.h"
#include "QuillmarApplication.h"
#include "ScriptArgs.h"
#include "ScriptContext.h"
#include "ScriptManager.h"
#include "SelectProfileMenu.h"
#include "TacticLevelModule.h"

#include "OgreExt/ActionEvent.h"
#include "OgreExt/Clock.h"

#include <OgreOverlay.h>

// Stays true until createViewports has called showProfileMenu(true) once, so coming back from a
// level does not choose a profile again.
bool g_FirstMenuStart = true;

namespace
{
const char* const NEW_GAME_START = "NewGame/Start";
const char* const PLANNER_START = "BPMenu/Start";
const char* const NETWORK_START = "MeetingRoom/GameStarted";
// The profile's game types that play on the tactical level.
const std::int32_t TYPE_NONE = -1;
const std::int32_t TYPE_TRAINING = 0;
const std::int32_t TYPE_TACTIC_MISSIONS = 3;
}

MainMenuModule::MainMenuModule(const SharedRef<Ogre::Root>& root)
    : GameModule(root, MODULE_NAME), mMainMenu(std::make_unique<MainMenu>())
{
    // The script function is bound to this object, so the destructor has to remove it: a script
    // calling it later would reach a destroyed module.
    if (ScriptManager* scripts = ScriptManager::getSingletonPtr())
        scripts->getCurrentContext()->registerFunction(COMMAND_FUNCTION, this, &MainMenuModule::commandImpl,
                                                       ScriptArgs{COMMAND_FUNCTION, "s"});
}

MainMenuModule::~MainMenuModule()
{
    if (ScriptManager* scripts = ScriptManager::getSingletonPtr())
        scripts->getCurrentContext()->removeGlobal(COMMAND_FUNCTION);
}

void MainMenuModule::commandImpl(const char* command)
{
    // The script function outlives a visit to the menu, so a command that comes while another
    // module runs is dropped here.
    if (!mActive || !mMainMenu)
        return;
    OgreExt::ActionEvent event(nullptr, OgreExt::ActionEvent::ACTION_PERFORMED, command,
                               OgreExt::Clock::getTickCount(), 0);
    mMainMenu->actionPerformed(&event);
}

TacticLevelModule* MainMenuModule::tacticLevel()
{
    GameModuleManager* modules = GameModuleManager::getSingletonPtr();
    return modules != nullptr
               ? dynamic_cast<TacticLevelModule*>(modules->getModule(TacticLevelModule::MODULE_NAME).get())
               : nullptr;
}

void MainMenuModule::activate()
{
    if (!mKeepNetwork)
        destroyNetwork();
    // openStartScreen uses up this copy, while mStartRequest stays and is copied again at the next
    // activation.
    mPendingStartScreen = mStartRequest;
    if (!mMainMenu)
        mMainMenu = std::make_unique<MainMenu>();
    activateModule();
}

// Every network game ends in the main menu.
void MainMenuModule::destroyNetwork()
{
    delete theNetClient;
    delete theNetServer;
}

void MainMenuModule::activateModule()
{
    mMainMenu->setModule(this);
    mActive = true;
    mRenderWindow = nullptr;
}

void MainMenuModule::deactivate()
{
    mStrategicMission = false;
    // This writes the saved deploy flags back into the tactical module. startNetworkBattle must
    // follow it, so that a planner game's own flags are the last ones set.
    endBackgroundBattle();
    if (theNetClient != nullptr && theNetClient->getPlayerCount() != 0)
        startNetworkBattle();
    deactivateModule();
    removeTooltip();
    unbindMenuKeys();
}

void MainMenuModule::deactivateOnNextFrame(const std::string& name)
{
    // Only the name is kept, so the dialog that asked can finish closing before the menu is taken
    // down. An empty name is replaced because an empty mNextModule means that no switch is wanted.
    mNextModule = name.empty() ? g_DefaultModuleName : name;
}

void MainMenuModule::dialogClosed(const std::string& command)
{
    chooseStartedLevel(command);
}

void MainMenuModule::chooseStartedLevel(const std::string& command)
{
    // Stays empty for an unknown command or a profile without a game type. It must not be passed
    // on then, since deactivateOnNextFrame would turn it into the default module.
    std::string next;
    if (command == NEW_GAME_START)
        next = levelOfNewGame();
    else if (command == PLANNER_START)
        next = TacticLevelModule::MODULE_NAME;
    else if (command == NETWORK_START)
    {
        showNetworkLoading();
        next = TacticLevelModule::MODULE_NAME;
    }
    // A loaded game switches modules from the load menu itself.
    if (!next.empty())
        deactivateOnNextFrame(next);
}

// The profile's game type: training and tactic missions play on the
// tactical level unless the chosen mission runs through the campaign.
std::string MainMenuModule::levelOfNewGame() const
{
    Profile* profile = theQMApp != nullptr ? theQMApp->getCurrentProfile() : nullptr;
    const std::int32_t type = profile != nullptr ? profile->getUserValue("Type", TYPE_NONE) : TYPE_NONE;
    if (type == TYPE_NONE)
        return std::string();
    // Type 3 gives the tactical level while mStrategicMission is false and StrategLevel when it is
    // true; type 1 gives StrategLevel either way.
    if ((type == TYPE_TRAINING || type == TYPE_TACTIC_MISSIONS) && !mStrategicMission)
        return TacticLevelModule::MODULE_NAME;
    return "StrategLevel";
}

void MainMenuModule::showNetworkLoading()
{
    hideOverlayByName("MR/RackMenu");
    hideOverlayByName("MR/AddPlaneMenu");
    // The screen takes a caption only while it is shown.
    showSplashScreen("Mission/Japanese", "LoadingBackMenu.tga");
    setSplashCaption(getGuiText("IDS_WAITING_OTHER_PLAYERS"));
}

void MainMenuModule::showProfileMenu(bool atStart)
{
    if (!mProfileMenu)
        mProfileMenu = std::make_unique<SelectProfileMenu>();
    if (atStart && mProfileMenu->hasProfiles())
        mProfileMenu->startWithSelectedProfile();
    else
        mProfileMenu->showProfiles(this);
}

void MainMenuModule::showMainMenuDialog()
{
    Ogre::Overlay* overlay = mMainMenu->getOverlay();
    if (overlay == nullptr || !overlay->isVisible())
        mMainMenu->show(this, false);
}

bool MainMenuModule::refreshBackground()
{
    if (!mActive)
        return true;
    if (readBackMission(false) != (mBackgroundBattle != nullptr))
    {
        // Makes activate leave the client and server alone. The new background appears only with
        // the next frame, which finds mRenderWindow null and runs setUpScene.
        mKeepNetwork = true;
        deactivate();
        activate();
        mKeepNetwork = false;
    }
    return true;
}

bool MainMenuModule::readBackMission(bool missingMeans)
{
    if (theQMApp == nullptr)
        return missingMeans;
    return getBoolValue(theQMApp->getConfigValue(BACK_MISSION_KEY), missingMeans);
}
