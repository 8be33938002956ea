#pragma once

#include "DlgListener.h"
#include "GameModule.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Ogre
{
class Camera;
class RenderTarget;
class SceneManager;
}

class MainMenu;
class SelectProfileMenu;
class TacticLevelModule;
class TacticLevelModuleNetworkInfo;

// The screen the game opens on and every level returns to: the main menu
// over a small battle that the tactical module plays behind it (or over a
// still picture when "MainMenu.BackMission" is off).  When a menu closes
// with a start command it chooses the level that runs next; when it is left
// for a network battle it hands the lobby's parameters to the tactical
// module; when it is entered it ends any network game still alive.  Made
// once at start-up and registered as "MainMenu".  Main thread only.
class MainMenuModule : public GameModule, public DlgListener
{
public:
    static constexpr const char* MODULE_NAME = "MainMenu";
    // The background battle: the island map and a patrol without victory.
    static constexpr const char* BACK_MAP = "wake";
    static constexpr const char* BACK_MISSION = "../data/templates/mainmenu.mis";
    static constexpr const char* TOOLTIP = "Main_Menu_Tooltip";
    static constexpr const char* CAMERA = "PlayerCam";
    static constexpr const char* BACK_PANEL = "MainMenu/Back";
    static constexpr const char* BACK_MATERIAL = "QM/MainMenu/MainBack";
    static constexpr const char* BACK_MISSION_KEY = "MainMenu.BackMission";
    // A planner network battle's forces as the room built them, kept apart
    // from the sample battle a start without a menu plays.
    static constexpr const char* NET_BATTLE_INFO = "../data/modules/tl/netBattleInfo.xml";
    // The menu's keys: a script that binds them in their own group.
    static constexpr const char* KEYS_SCRIPT = "res://mainmenu_keys.lua";
    static constexpr const char* KEY_GROUP = "MainMenu/KEYS";
    static constexpr const char* COMMAND_FUNCTION = "main_menu_command";

    explicit MainMenuModule(const SharedRef<Ogre::Root>& root);
    ~MainMenuModule() override;

    // GameModule
    void activate() override;
    void deactivate() override;
    bool frameStarted(const Ogre::FrameEvent& event) override;
    void deactivateOnNextFrame(const std::string& name) override;
    bool paused() override { return false; }
    bool isActive() const override { return mActive; }
    // The background battle's frames count the timers through the module
    // manager; without it the menu counts them in its own frame.
    bool countsGuiTimers() const override { return mBackgroundBattle == nullptr; }
    // "", "MissionSelect" or "Credits"; kept until another request.
    void setStartRequest(const std::string& page) override { mStartRequest = page; }

    // DlgListener: the main menu closed with a start command.
    void dialogClosed(const std::string& command) override;

    // The profile dialog; at start it is shown only while there is no
    // profile, else the last used profile is taken as it is.
    void showProfileMenu(bool atStart);
    // Shows the main menu unless it is up already.
    void showMainMenuDialog();
    // Rebuilds the background after "MainMenu.BackMission" may have
    // changed, keeping any network game; always true.
    bool refreshBackground();
    // main_menu_command (command): the command reaches the main menu as its
    // buttons' do, while the menu is shown.
    void commandImpl(const char* command);

    const std::string& getStartRequest() const { return mStartRequest; }
    const std::string& getNextModule() const { return mNextModule; }
    bool isStrategicMission() const { return mStrategicMission; }
    void setStrategicMission(bool strategic) { mStrategicMission = strategic; }
    TacticLevelModule* getBackgroundBattle() const { return mBackgroundBattle; }
    MainMenu* getMainMenu() const { return mMainMenu.get(); }
    // Null until the profile dialog was first needed.
    SelectProfileMenu* getProfileMenu() const { return mProfileMenu.get(); }

private:
    void activateModule();
    void deactivateModule();
    void destroyNetwork();
    bool scrollCredits(const Ogre::FrameEvent& event, bool escape);
    // False when the frame ends with the video still on.
    bool passStartupVideo();
    void setUpScene();
    void installTooltip();
    void removeTooltip();
    void startBackgroundBattle();
    void endBackgroundBattle();
    void unbindBattleKeys();
    void bindMenuKeys();
    void unbindMenuKeys();
    void createCamera();
    void createScene();
    void createViewports();
    void showMenuCursor();
    void showBackPanel();
    bool switchModule();
    void openStartScreen();
    void chooseStartedLevel(const std::string& command);
    std::string levelOfNewGame() const;
    void showNetworkLoading();
    void startNetworkBattle();
    void copyNetworkInfo(TacticLevelModuleNetworkInfo& info) const;
    void setPlannerDeployFlags(TacticLevelModule& level) const;
    void makePlannerBattleInfo();
    static bool readBackMission(bool missingMeans);
    static TacticLevelModule* tacticLevel();

    bool mKeepNetwork = false;
    bool mActive = false;
    TacticLevelModule* mBackgroundBattle = nullptr;   // the module manager owns it
    Ogre::Camera* mCamera = nullptr;
    Ogre::SceneManager* mSceneManager = nullptr;
    std::string mStartRequest;
    std::string mPendingStartScreen;
    std::string mNextModule;
    bool mStrategicMission = false;
    std::unique_ptr<MainMenu> mMainMenu;
    std::unique_ptr<SelectProfileMenu> mProfileMenu;
    Ogre::RenderTarget* mRenderWindow = nullptr;
    bool mTicksSeen = false;
    std::uint32_t mLastTicks = 0;
};

// Whether the next building of the menu's GUI is the program's first.
extern bool g_FirstMenuStart;
