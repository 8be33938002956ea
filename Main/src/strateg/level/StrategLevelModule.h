#pragma once

#include "GameModule.h"
#include "SLLevelHost.h"
#include "SLStrategCamera.h"
#include "TaskInfoListener.h"
#include "TLMissionInfo.h"
#include "StringTable.h"
#include "TextTable.h"

#include "OgreExt/KeyListener.h"
#include "OgreExt/MouseListener.h"

#include <OgreQuaternion.h>
#include <OgreVector.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class AutoProgress;
class SLWeightGrid;
class LinesManager;
class MouseButtonTracker;
class SLDisposableHandler;
class SLFishManager;
class SLFormation;
class SLGameHint;
class SLBaseManager;
class SLMainAI;
class SLRandomTaskManager;
class SLZoneManager;
class SLMainListener;
class SLMapInput;
class SLModuleScripts;
class SLOptionsGUI;
class SLBaseControlGUI;
class SLStrategMap;
class QMIndicatorManager;
class QMIndicatorWorld;
class Text3DManager;

namespace Ogre
{
class Camera;
class Image;
class Light;
class RaySceneQuery;
class RenderTarget;
class SceneManager;
class SceneNode;
}

namespace OgreExt
{
class InputReader;
}

// The campaign's game module ("StrategLevel"): it builds the strategic scene,
// makes and destroys the managers of one campaign, steps the level once a
// frame, hands battles to the tactical level and takes them back, and
// switches to the other modules.  The strategic world reaches it through
// SLLevelHost, everything else through `theStrategLevelModule`.  Activation
// runs in one of three modes: the first one, the return from a battle, and
// every later one (after the main menu, a restart or a load).  Main thread
// only.
class StrategLevelModule : public GameModule,
                           public SLLevelHost,
                           public OgreExt::KeyListener,
                           public OgreExt::MouseListener
{
public:
    static constexpr const char* MODULE_NAME = "StrategLevel";

    enum ActivationMode : std::int32_t
    {
        FIRST_ACTIVATION = 0,
        BACK_FROM_BATTLE = 1,
        ACTIVATION_AGAIN = 2
    };
    enum NextFrameRequest : std::int32_t
    {
        REQUEST_NONE = 0,
        REQUEST_MAIN_MENU = 1,
        REQUEST_BATTLE = 2
    };

    // Throws the engine's exception 8 when the string tables cannot be read;
    // the global pointer and the installed host are cleared first.
    explicit StrategLevelModule(const SharedRef<Ogre::Root>& root);
    ~StrategLevelModule() override;

    void activate() override;
    void deactivate() override;
    bool frameStarted(const Ogre::FrameEvent& event) override;
    // Remembers the next module (an empty name: the default one) and ends
    // the campaign; the next frame switches.
    void deactivateOnNextFrame(const std::string& name) override;
    // No calendar runs yet.
    // Nothing runs without a calendar or while it stands at speed 0.
    bool paused() override;

    virtual void createCamera();
    virtual void createScene() { createEnvironment(); }
    virtual void createViewports();

    void activateModule();
    void deactivateModule();
    // What lives as long as the module (the scene's managers and the map's
    // root); each is made only when missing.
    void createEnvironment();
    void destroyEnvironment();
    // The managers of one campaign.
    bool createGame();
    void destroyGame();

    // The campaign as one tree: every manager writes and reads its own
    // section.  A section that fails is logged and the rest goes on.
    ObjectAttributeRef saveAll();
    void loadAll(const ObjectAttributeRef& tree);
    // False (logged) when the file could not be written or read.
    bool saveToFile(const std::string& path);
    bool loadFromFile(const std::string& path);
    // The campaign the next activation loads instead of a new one.
    void setLoadTree(const AttributeRef& tree) { mLoadByActivate = tree; }
    const AttributeRef& getLoadTree() const { return mLoadByActivate; }
    // The quick save and the question before the quick load; false when
    // the campaign takes none now (console, mission, another screen).
    bool quickSave();
    bool askQuickLoad();
    // Brings the quick save back (the question's Yes).
    void quickLoad();

    // Keeps a copy of the record unless one is kept already.
    void setMission(const SLMissionInfo& mission);
    const SLMissionInfo* getMission() const { return mMission.get(); }
    void setMissionMode(bool on) { mMissionMode = on; }
    void requestRestart() { mRestartRequested = true; }
    // Starts a new campaign of the same game type for the local player's
    // nation on the next activation (the mission's exit script runs first).
    void restartGame();

    // Texts of the module's tables.
    bool loadStringResources();
    StringW getString(const std::string& key) const override;
    StringW getText(const char* key) const override;
    StringW getLongText(const std::string& key) const override;
    StringW getSpecText(const char* key) const override;
    bool hasText(const std::string& key) const override;
    StringW getTextString(const std::string& key) const override;

    // The tutorial flags of the running mission (the Lua table
    // sl_tutorial_flags); nothing happens outside mission mode.
    void setTutorialFlag(const std::string& name, bool value) override;
    void setTutorialNumber(const std::string& name, std::int32_t value, bool add) override;
    void setTutorialString(const std::string& name, const std::string& text) override;
    LuaObject getTutorialFlag(const std::string& name) const override;
    LuaObject getTutorialHandler(const std::string& name) const override;

    // The host's answers from the module's state.
    AttributeRef getConfigValue(const std::string& path) const override;
    ObjectAttributeRef getGameParams() const override;
    bool isMissionMode() const override { return mMissionMode; }
    bool isDebugMode() const override { return mDebugMode; }
    void setDebugMode(bool on) { mDebugMode = on; }
    bool isAllSeeing() const override { return mAllSeeing; }
    void setAllSeeing(bool on) { mAllSeeing = on; }
    bool isMainMenuActive() const override;
    std::string getGameType() const override { return mGameType; }
    std::string getNation() const override { return mNation; }
    std::int32_t getScreen() const override { return mScreen; }
    void setScreen(std::int32_t screen) override { mScreen = screen; }
    float getFuelFactor() const override { return mFuelFactor; }
    void setFuelFactor(float factor) { mFuelFactor = factor; }
    bool isLoadedFromSave() const override { return mLoadedFromSave; }
    bool isGameDestroyed() const override { return mGameDestroyed; }
    void logMessage(const std::string& text) override;
    bool isHomeCountryAIEnabled() const override { return mHomeCountryAI; }
    void setHomeCountryAIEnabled(bool on) { mHomeCountryAI = on; }
    bool isAttackEnabled() const override { return mAttackEnabled; }
    void setAttackEnabled(bool on) { mAttackEnabled = on; }
    bool hasProfile() const override;
    std::int32_t getProfileDifficulty() const override;
    std::int32_t getProfileNation() const override;
    StringW getProfileName() const override;
    bool openPopupMenu(const std::string& filler, const std::string& argument) override;
    SLZoneManager* getZoneManager() const { return mZoneManager.get(); }
    SLBaseManager* getBaseManager() const { return mBaseManager.get(); }
    // The name of the zone's base from its configuration; none for an
    // unknown zone or one without a base.
    std::optional<std::string> getBaseNameByZoneName(const std::string& zone) const;

    std::int32_t getActivationMode() const { return mActivationMode; }
    // The campaign handed a battle over and waits for it to come back.
    bool isCampaignRunning() const override { return mActivationMode == BACK_FROM_BATTLE; }
    std::int32_t getNextFrameRequest() const { return mNextFrameRequest; }
    void setNextFrameRequest(std::int32_t request) { mNextFrameRequest = request; }
    const std::string& getNextModuleName() const { return mNextModuleName; }
    std::string getCursorName() const override { return mCursorName; }
    Ogre::Camera* getCamera() const { return mCamera; }
    Ogre::SceneManager* getSceneManager() const override { return mSceneManager; }
    Ogre::SceneNode* getMapRootNode() const override { return mMapRootNode; }
    SLStrategMap* getMap() const { return mMap; }
    QMIndicatorManager* getIndicatorManager() const override { return mIndicatorManager.get(); }
    MouseButtonTracker* getMouseButtons() const { return mMouseButtons.get(); }

    // The camera's operations (SLStrategCamera) on the module's camera and
    // render window.
    void resetCamera();
    void zoomCamera(float delta);
    void rotateCamera(float angle);
    bool centerCameraOn(const Ogre::Vector3& point);
    void centerCameraOnGround(float x, float z) override { centerCameraOn(Ogre::Vector3(x, 0.0f, z)); }
    // Puts the camera back to the pose recorded before a move that took the
    // centre of the view off the map; true when it did.
    bool keepCameraOverMap(const Ogre::Vector3& position, const Ogre::Quaternion& orientation);
    // Through the application's media centre; nothing without one.
    void playSoundFile(const std::string& file) override;
    void setMusicPlaylist(const std::string& configPath) override;
    void requestMainMenuPage(const std::string& page) override;
    Ogre::Vector3 projectToScreen(const Ogre::Vector3& point) const override;
    Ogre::Vector3 screenToGround(float x, float y) const;
    std::pair<float, float> cursorToGround() const;
    std::pair<float, float> getCursorOffset() const override;
    bool isCursorOverInterface() const override;
    // The debug overlay's captions, while it is shown.
    void showDebugInfo();
    bool isDebugOverlayShown() const { return mDebugOverlayShown; }
    void setDebugOverlayShown(bool shown) { mDebugOverlayShown = shown; }
    float getMapObjectScale() const override;
    Ogre::RenderTarget* getRenderWindow() const override { return mRenderWindow; }
    // Null while the script manager or the overlay system was missing at
    // construction.
    SLDisposableHandler* getDisposableHandler() const { return mDisposableHandler.get(); }
    SLGameHint* getHint() const { return mHint.get(); }

    // The main screen (StrategLevelModuleShell.cpp).  Once a frame: the
    // hint, the calendar and the clock texts, the map's input state, the
    // minute loop, the indicators and the mission's end.
    void updateOverlays();
    // The markers' panels follow the markers on the screen after the camera
    // moved, by whatever means.
    void movePanelsWithCamera();
    // Presses and releases of the left and right buttons on the map go to
    // the map's input state.
    void mousePressed(OgreExt::MouseEvent* event) override;
    void mouseReleased(OgreExt::MouseEvent* event) override;
    // The government tasks' panel, shown modally; a running game pauses.
    void showTaskInfo();
    void showTaskInfo(std::vector<SLTaskInfoEntry> tasks);
    // A calendar day's story, shown modally; a running game pauses.
    void showHistoricMessage(const StringW& title, const StringW& text) override;
    // The mission's information in a message box; nothing without one.
    void showInfo();
    const StringW& getInfoText() const { return mInfoText; }
    void setInfoText(const StringW& text) { mInfoText = text; }
    // The line for the message list: the tactical level's one-line or block
    // text of the key (a block falls back on the GUI text); empty when there
    // is none.  The block text becomes the info text.
    StringW addMessageByKey(const std::string& key, bool oneLine);
    // The mouse cursor's look (a material name).
    void setCursor(const std::string& material) override;
    // The hot keys of the map (StrategLevelModuleKeys.cpp).  While a name
    // is edited only Escape acts.
    void keyPressed(OgreExt::KeyEvent* event) override;
    // Escape: closes the topmost strategic window, or leaves the map's order
    // state; false when nothing was closed.
    bool closeTopWindow();
    // The cursor's look and the hint for what lies under the mouse; the
    // offsets are the cursor's from the screen centre in frustum units.
    void updateMouseHover(float dx, float dy);
    // The lock of the held keys that act once (saves, camera reset, debug
    // display): they act below 1 and set it to 10; each frame takes the
    // frame time in seconds off it, rounded towards zero.
    static std::int32_t getKeyLock() { return msKeyLock; }
    static void setKeyLock(std::int32_t lock) { msKeyLock = lock; }
    // Set by the rename boxes while they are open.
    bool isNameEditing() const override { return mNameEditing; }
    void setNameEditing(bool editing) override { mNameEditing = editing; }
    // Closes the formation tree's rename box without taking its text.
    void endNameEditing();
    // No join is made yet: while the base window's overlay is shown the
    // tree marks problems (mode 0), otherwise it marks nothing (-1).
    std::int32_t getBaseJoinMode() const override;
    // Where the scroll speed reads the average frame rate; empty reads the
    // render window's statistics, which only a real window can move.
    void setFrameRateSource(std::function<float()> source) { mFrameRateSource = std::move(source); }
    SLOptionsGUI* getOptionsWindow() const { return mOptionsWindow.get(); }
    // The base window (StrategLevelModuleBaseWindow.cpp); null outside the
    // campaign's environment.
    SLBaseControlGUI* getBaseWindow() const { return mBaseWindow.get(); }
    void openBaseWindow(std::int32_t baseId, const std::string& page) override;
    void baseFormationsChanged(std::int32_t baseId) override;
    bool takeFirstVisit(const std::string& name) override;
    bool showBaseOnTacticLevel(SLBase& base) override;
    // The base window steps to the player's previous or next base that is in
    // no battle (the same one again when it is the only one).
    void cycleOwnBase(bool backward);
    // The map's input (StrategLevelModuleMapInput.cpp).
    bool isKeyDown(int keyCode) const override;
    bool isModalOverlayShown() const override;
    void setMiscInfoText(const StringW& text, const Ogre::ColourValue& colour) override;
    void hideOverlay(const std::string& name) override;
    void showMessageBox(const StringW& text) override;
    void showPictureMessageBox(const StringW& text, const std::string& picture, const Ogre::ColourValue& colour,
                               bool centred) override;
    bool isMessageBoxOpen() const override;
    void appendToMessageBox(const StringW& text) override;
    void setElementLighting(const std::string& element, bool on, std::int32_t milliseconds) override;
    void hideMainPanel();
    // The holder of the map's input state (the strategic map); not owned,
    // null for none.
    void setMapInput(SLMapInput* input) { mMapInput = input; }
    SLMapInput* getMapInput() const { return mMapInput; }
    // Lua run when a click on the map leaves the input state of that name.
    void setClickScript(const std::string& stateName, const std::string& code) { mClickScripts[stateName] = code; }
    const std::string& getClickScript(const std::string& stateName) { return mClickScripts[stateName]; }
    bool isMissionEnded() const { return mMissionEnded; }
    void setMissionEnded(bool ended) { mMissionEnded = ended; }
    // Null between campaigns.
    SLMainAI* getMainAI() const { return mMainAI.get(); }
    SLMainListener* getMainListener() const { return mMainListener.get(); }
    TaskInfoListener& getTaskInfoListener() { return mTaskInfoListener; }

    // Fills `image` from the grid's weights (the map's danger display): the
    // picture's sides are the powers of two that hold the grid, at most 512;
    // weights are scaled to 0-255 by the largest one, capped at 765.
    static void makeWeightGridPicture(const SLWeightGrid& grid, Ogre::Image& image);
    bool drawWeightGrid(const SLWeightGrid& grid, Ogre::Image& image) const override
    {
        makeWeightGridPicture(grid, image);
        return true;
    }

private:
    void construct();
    void findRenderWindow();
    void installModuleTooltip();
    void restoreTooltip();
    std::string chooseGameType() const;
    void chooseNation();
    void showMissionPanel();
    void activateFirst();
    void activateBackFromBattle();
    void activateAgain();
    void startCampaign();
    // The weather hangs on the map while the map's weather option is on.
    void showWeatherByOption();
    void runInitScript();
    void finishActivation();
    void runMissionScript(bool backFromBattle);
    void placeCursor();
    void logCreating(const std::string& name);
    void logCreated(const std::string& name);
    void progressStep();
    bool hasWaitingBattle() const;
    void removeListeners();
    void handleMapClick(OgreExt::MouseEvent* event, bool pressed);
    void writeClockTexts();
    void showSpeedButtons();
    void updateMapState();
    void checkMissionEnd();
    void pauseRunningGame();
    void loadSections(const ObjectAttributeRef& tree);
    ObjectAttributeRef campaignToLoad() const;
    void loadCameraPose(const ObjectAttributeRef& tree);
    bool quickKeysAllowed() const;
    // The frame's input (StrategLevelModuleInput.cpp).
    static void countDownKeyLock(float frameTime);
    static bool takeKeyLock();
    void handleFrameInput(float frameTime);
    float averageFrameRate() const;
    float frameRateRatio() const;
    bool isCameraFree() const;
    void moveCameraByInput(float frameTime);
    void scrollCamera(float step);
    void scrollCameraOnce(bool sideways, float distance);
    void handleConsoleKey();
    void handleHeldKeys();
    void handleHeldCameraKeys();
    void editPassGrid();
    // Keys and Escape (StrategLevelModuleKeys.cpp).
    bool isModalInputShown() const;
    bool handleGeneralKey(OgreExt::KeyEvent& event);
    bool handleMapOptionKey(const OgreExt::KeyEvent& event);
    bool handleDebugMapKey(OgreExt::KeyEvent& event);
    void handleMapCommandKey(const OgreExt::KeyEvent& event, bool modal);
    void changeSpeedByKey(bool faster);
    void orderSelectedByKey(const OgreExt::KeyEvent& event);
    void flipDebugOverlay();
    StringW getHelpText(const std::string& key) const;
    void showHelp();
    void renameInBaseWindow();
    void callBaseWindowFunction(const std::string& name);
    bool closeTopPanel();
    bool closeMessagePanels();
    bool leaveMapState();
    // The hover (StrategLevelModuleHover.cpp).
    void changeCursor(const std::string& material);
    void showHint(const StringW& text);
    bool hoverMarker(float dx, float dy);
    void hoverFormation(SLFormation& formation);
    bool hoverBase(float dx, float dy);
    void hoverZone();

    Ogre::Camera* mCamera = nullptr;
    Ogre::SceneManager* mSceneManager = nullptr;
    Ogre::RenderTarget* mRenderWindow = nullptr;
    OgreExt::InputReader* mInputReader = nullptr;
    Ogre::RaySceneQuery* mRayQuery = nullptr;
    Ogre::Light* mSun = nullptr;
    float mFrustumWidthFactor = 0.0f;
    float mFrustumHeightFactor = 0.0f;
    std::int32_t mScreen = 0;
    // The calendar speed the speed buttons show pressed; -1: none yet.
    std::int32_t mShownSpeed = -1;
    StringTable mStrings;
    StringTable mSpecStrings;
    TextTable mTexts;
    std::unique_ptr<Text3DManager> mText3DManager;
    std::unique_ptr<MouseButtonTracker> mMouseButtons;
    std::unique_ptr<SLDisposableHandler> mDisposableHandler;
    std::unique_ptr<SLGameHint> mHint;
    SLStrategCamera mView;
    bool mDebugOverlayShown = false;
    bool mNameEditing = false;
    std::function<float()> mFrameRateSource;
    static std::int32_t msKeyLock;
    // The camera pose the markers' panels were last placed for.
    Ogre::Vector3 mPanelCameraPosition = Ogre::Vector3(0.0f, -1.0e9f, 0.0f);
    Ogre::Quaternion mPanelCameraOrientation = Ogre::Quaternion::ZERO;
    LinesManager* mLinesManager = nullptr;   // owned when made here
    Ogre::SceneNode* mMapRootNode = nullptr;
    SLStrategMap* mMap = nullptr;   // owned
    std::unique_ptr<SLOptionsGUI> mOptionsWindow;
    std::unique_ptr<AutoProgress> mLoadingProgress;
    bool mLoadedFromSave = false;
    std::int32_t mNextFrameRequest = REQUEST_NONE;
    std::int32_t mActivationMode = FIRST_ACTIVATION;
    std::string mCursorName;
    bool mGameDestroyed = false;
    bool mGameCreated = false;
    bool mDebugMode = false;
    bool mAllSeeing = false;
    bool mHomeCountryAI = false;
    std::string mGameType = "arcade";
    std::string mGameTypeForRestart;
    std::string mNationForRestart;
    std::string mNation = "USA";
    bool mAttackEnabled = true;
    bool mMissionMode = false;
    std::unique_ptr<SLMissionInfo> mMission;
    bool mMissionEnded = false;
    std::string mNextModuleName;
    AttributeRef mLoadByActivate;
    std::unique_ptr<QMIndicatorWorld> mIndicatorWorld;
    std::unique_ptr<QMIndicatorManager> mIndicatorManager;
    bool mRestartRequested = false;
    float mFuelFactor = 0.01f;
    bool mShadows = false;
    bool mListening = false;
    StringW mInfoText;
    // Looking a name up adds an empty entry for it.
    std::map<std::string, std::string> mClickScripts;
    std::unique_ptr<SLModuleScripts> mScripts;
    std::unique_ptr<SLMainListener> mMainListener;
    TaskInfoListener mTaskInfoListener;
    SLMapInput* mMapInput = nullptr;
    std::unique_ptr<SLMainAI> mMainAI;
    // Made anew at the first activation and at re-entry, kept over a battle.
    std::unique_ptr<SLRandomTaskManager> mRandomTaskManager;
    std::unique_ptr<SLBaseManager> mBaseManager;
    // Lives between the base manager's making and its end.
    std::unique_ptr<SLBaseControlGUI> mBaseWindow;
    std::unique_ptr<SLZoneManager> mZoneManager;
    std::unique_ptr<SLFishManager> mFishManager;
};

// Set first in the constructor, cleared last in the destructor.
extern StrategLevelModule* theStrategLevelModule;
