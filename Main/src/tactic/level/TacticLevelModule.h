#pragma once

#include "Attribute.h"
#include "GameModule.h"
#include "NetClientListener.h"
#include "NetDebugInfo.h"
#include "ObjectAttribute.h"
#include "PGCamera.h"
#include "PGParameters.h"
#include "PGSurface.h"
#include "TLCockpitRenderPass.h"
#include "TLMessageLines.h"
#include "TLMinimapView.h"
#include "TLMissionInfo.h"
#include "TLModuleShell.h"
#include "TLPlacerHost.h"
#include "TLPlayerAIData.h"
#include "TLSavedBattleCheck.h"
#include "TLSceneTint.h"
#include "TLSynchroMismatchRun.h"
#include "TLScriptHost.h"
#include "TLTerrainHost.h"
#include "TLUIHost.h"
#include "TLUnitHost.h"
#include "TextConvert.h"
#include "TextTable.h"
#include "WeatherInfluence.h"

#include "OgreExt/KeyListener.h"
#include "OgreExt/ScreenProjection.h"

#include <OgreColourValue.h>
#include <OgreRenderQueueListener.h>
#include <OgreRenderTargetListener.h>
#include <OgreVector.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace Ogre
{
class BillboardSet;
class Camera;
class HardwareOcclusionQuery;
class Light;
class OverlayElement;
class RenderTarget;
class SceneManager;
class Viewport;
class SceneNode;
}

namespace OgreExt
{
class InputReader;
class GuiElement;
class MouseMotionListener;
}

class AICommandsFactory;
class AIOrdersFactory;
class CProgressBar;
class QMIndicatorManager;
struct TLPlayerPlaneCommand;
class QMIndicatorWorld;
class TLSelectionMarkManager;
class TLIconManager;
class TLArea;
class TLAreaManager;
struct TLRectQuery;
struct TLSendToPointCommand;
class TLUnitControllerManager;
class TLCameraControllerManager;
class TLGodViewCameraController;
class TLGroupView;
class TLDynamicModelManager;
class TLRiverManager;
class TLTerrainManager;
class TLAIPathManager;
class TLUnitManager;
class TLExplosionManager;
class TLStaticObjectManager;
class TLTreeManager;
class TLWeather;
class TLCloudManager;
class TLCraterManager;
class LinesManager;
class SelectionRectangle;
class TLScriptFunctions;
class BattlePlacer;
class registerAIScriptFunctions;
class TLBattleFlowHost;
class TLMissionFileHost;
class TLFrameDriver;
class TLCommandHost;
class TacticLevelModuleNetworkInfo;
struct TLCockpitCommand;
class TLBattleOnBase;
class TLStaticObject;
class TLMapBuildings;
class TLCommandLayer;
class TLInterfaceCommands;
class TLMovementMenu;
class TacticLevelAccess;
class TLUIMinimap;
class TLUIUnitBar;
class TLUserInterface;
class Profile;
class TLUnit;
class NetPlaneEntry;
class TLCameraUnitView;
class TLPlaneCameraController;
class TLSimpleRenderable;
class NetClient;
struct TLBattleInfo;
class TiXmlElement;

// What registers with the module to hear its notices.
class TLModuleObserver
{
public:
    virtual ~TLModuleObserver() = default;
    virtual void onModuleNotice(int value) = 0;
};

// The game module of a tactical battle, made once at start-up, registered as
// "TacticLevel" and alive until shutdown; between battles it stays empty.
// Every tactical part reaches it through `theTacticLevelModule` for the local
// player, the players' relations, the tactical texts, the cameras, the message
// lines and the managers it owns.  Main thread only, except the operations
// marked as safe from the network client's notification thread.  In a
// network game it hears the client while a battle is built, and it tells the
// network trail whether the battle wants it.
class TacticLevelModule : public NetClientListener,
                          public GameModule,
                          public Ogre::RenderQueueListener,
                          public Ogre::RenderTargetListener,
                          public OgreExt::KeyListener,
                          public TLScriptHost,
                          public TLTerrainHost,
                          public TLUnitHost,
                          public TLUIHost,
                          public TLPlacerHost,
                          public NetDebugSwitch
{
public:
    static constexpr const char* MODULE_NAME = "TacticLevel";
    // A saved battle waiting to be built by the next activation (the load
    // menus set it); null when there is none.
    void setSavedBattle(const AttributeRef& battle) { mSavedBattle = battle; }
    const AttributeRef& getSavedBattle() const { return mSavedBattle; }
    static constexpr const char* ADD_UNITS_KEY_GROUP = "TL/BINDKEYS/ADDUNITS";
    static constexpr int PLAYER_SLOTS = 8;   // players 0 to 7
    static constexpr int LINE_GAME_SPEED = 12;
    static constexpr int LINE_SKIP_HINT = 29;

    // Throws the engine exception 7 when the engine has no render window of
    // the application's name; the singleton is then null again.  A null root
    // stands for the engine's one root; a null shell for the running game's.
    explicit TacticLevelModule(const SharedRef<Ogre::Root>& root, std::unique_ptr<TLModuleShell> shell = nullptr);
    ~TacticLevelModule() override;

    // GameModule.  A battle is built by activation; until it exists these
    // keep the module empty.
    // The battle's own set-up and release come with activation; for now the
    // module lends its units the configuration while it is active and, in a
    // network game, hears the client meanwhile.
    void activate() override;
    void deactivate() override;
    bool frameStarted(const Ogre::FrameEvent& event) override;
    // Draws what the engine cannot by itself between the queue groups: the
    // cockpit in front of the world, its tracers, the reflection's sky and
    // mirrored objects, and the sun's occlusion probes.
    void renderQueueStarted(Ogre::uint8 queueGroupId, const Ogre::String& invocation, bool& skip) override;
    // Reads the sun's occlusion probes once their groups are drawn.
    void renderQueueEnded(Ogre::uint8 queueGroupId, const Ogre::String& invocation, bool& repeat) override;
    // Cache mode always asks for this module; an empty name for the
    // application's default one; "MainMenu" drops the battle handed over.
    void deactivateOnNextFrame(const std::string& name) override;
    const std::string& getModuleToActivate() const { return mActivateThis; }
    bool paused() override { return mPaused; }
    bool skipParticles() override;
    // A network battle counts its GUI timers with its logic steps, so that
    // every machine runs their scripts in the same cycle.
    bool countsGuiTimers() const override;

    // The chat line: T opens it while a network game runs.
    void keyClicked(OgreExt::KeyEvent* event) override;
    // Null outside a battle.
    TLIconManager* getIconManager() const { return mIconManager.get(); }
    // The battle's hot keys on key down: Backspace hides the unit icons and
    // brings them back.
    void keyPressed(OgreExt::KeyEvent* event) override;

    // TLScriptHost
    Ogre::Vector3 getAttackersWithdrawingDirection() const override { return mAttackersWithdrawingDirection; }
    void setAttackersWithdrawingDirection(const Ogre::Vector3& d) override { mAttackersWithdrawingDirection = d; }
    Ogre::Vector3 getDefendersWithdrawingDirection() const override { return mDefendersWithdrawingDirection; }
    void setDefendersWithdrawingDirection(const Ogre::Vector3& d) override { mDefendersWithdrawingDirection = d; }
    // Also what the interface reads (TLUIHost).
    Ogre::RenderTarget* getMainRenderTarget() const override { return mRenderWindow; }
    Ogre::SceneManager* getSceneManager() const override { return mSceneManager; }
    // Units' texts: the tactical level's table.
    bool hasLevelText(const std::string& key) const override;
    StringW getLevelText(const std::string& key) const override;
    StringW getMissionText(const std::string& key) const override;
    const TLMinimapView* getMinimapView() const override { return mMinimapView.get(); }
    bool isLocalPlayerDeploying() const override { return isDeployMode(mMyPlayerNum); }
    void showPlacerPanels(bool open) override;
    // The interface's scripts, through its action panel and movement menu.
    void setActionScript(const std::string& action, const std::string& script, const std::string& keys) override;
    void setActionHeightScript(const std::string& script) override;
    bool saveActionScripts(const ObjectAttributeRef& object) const override;
    void loadActionScripts(const ObjectAttributeRef& object) override;
    // A plane of the player standing "JustStay" takes off (mode "default"):
    // the named one, or with an empty name one drawn with the synchronised
    // table from the player's waiting planes (one draw, whatever waits).
    // False when none was found or it is not the player's.
    bool upPlane(int player, const std::string& name) override;
    // The screen's parts that interface scripts switch
    // (TacticLevelModuleScriptHost.cpp).
    void setMessageLinePrefix(const std::string& prefix) override { mMessages.setLinePrefix(prefix); }
    void setMessageLogShown(bool shown) override { mMessages.showMessageLog(shown); }
    bool isMessageLogShown() const override { return mMessages.isMessageLogShown(); }
    void setLandingWindowEnabled(bool enabled) override { mLandingWindowEnabled = enabled; }
    bool isLandingWindowEnabled() const { return mLandingWindowEnabled; }
    void setKamikazeModeEnabled(bool enabled) override;
    void setDirectActionOnly(bool only) override { mOnlyDirectAction = only; }
    void setUnitIconMode(int mode) override;
    CProgressBar* getModuleProgressBar() const override { return mLoadingProgress; }
    bool isPlacerOpen() const override;
    bool hasPlacerUnits(int player) const override;
    void requestDeployMode(int player, bool on, bool keepPlacerClosed, bool flagOnly) override
    {
        sendSetDeployMode(player, on, keepPlacerClosed, flagOnly);
    }

    // TLTerrainHost and TLUnitHost
    Ogre::Camera* getMainCamera() const override { return mCamera; }
    AttributeRef getConfigValue(const std::string& path) const override { return mShell->getConfigValue(path); }
    void onTerrainPieceAdded(const TLTerrainPiece* piece, int pathMapSize) const override;
    void onTerrainDestroyed() const override;
    ObjectAttributeRef getGameParams() const override;
    // Also the network trail's question.
    bool isMainMenuActive() const override { return mShell->isMainMenuActive(); }
    bool isEditorMode() const override { return mShell->isEditorMode(); }
    AttributeRef getInterModuleData() const override { return mShell->getInterModuleData(); }
    double getDistanceScale() const override { return mDistanceScale; }
    bool getDifficulty(std::int32_t& value) const override;
    bool isCooperativeGame() const override { return mCooperative; }
    ScriptContext* getScriptContext() const override;

    // Players.  Player numbers run 0 to 7; lookups clamp as noted.
    int getMyPlayerNum() const override { return mMyPlayerNum; }
    bool isBattlePaused() const override { return mPaused; }
    std::int32_t getLogicStepCount() const override { return mOnFrameStartedCount; }
    bool isBombPathEnabled() const override { return mBombPathSfxEnabled; }
    float getTerrainHeight(float x, float z) const override;
    // The battle's weather as its logic reads it: the weather record's,
    // calm until the weather sets it.
    float getShipSpeedWeatherFactor() const override { return mWeatherInfluence.shipCoefVelocity; }
    float getWaveWeatherFactor() const override { return mWeatherInfluence.shipCoefAngles; }
    float getAircraftSpeedWeatherFactor() const override { return mWeatherInfluence.airCoefVelocity; }
    float getWeatherFireFactor() const override { return mWeatherInfluence.shipCoefAccuracy; }
    const WeatherInfluence& getWeatherInfluence() const { return mWeatherInfluence; }
    // The battle save's "WeatherInfluence" section; a loaded record is taken
    // as saved, never computed again.
    bool serializeWeatherInfluence(const ObjectAttributeRef& section, bool loading)
    {
        return mWeatherInfluence.serialize(section, loading);
    }
    // Null outside a battle.
    TLWeather* getWeather() const { return mWeather.get(); }
    bool setSoundPosition(std::int32_t buffer, float x, float y, float z) override;
    void stopSound(std::int32_t buffer) override;
    std::int32_t playSound(const std::string& name, bool looped, std::uint16_t priority, float volume) override;
    void moveSoundListener(const Ogre::Vector3& position, const Ogre::Vector3& front,
                           const Ogre::Vector3& up) override;
    std::int32_t playSound3D(const std::string& name, const Ogre::Vector3& position, bool looping,
                             float volume) override;
    bool setSoundFrequencyScale(std::int32_t buffer, float scale) override;
    bool isSoundEnabled() const override;
    void setSoundVolume(std::int32_t buffer, float volume) override;
    bool arePilotsVoicesEnabled() const override { return mPilotsVoicesEnabled; }
    int getMySidePlayerNum() const override { return mCooperative ? 0 : mMyPlayerNum; }
    int getMyPlayerNumForSide(bool side) const { return side && mCooperative ? 0 : mMyPlayerNum; }
    int getPlayerCount() const override { return mPlayerCount; }
    void setMyPlayer(int player);
    // In a cooperative game every human player commands side 0.
    void setCooperative(bool cooperative) { mCooperative = cooperative; }
    bool isCooperative() const { return mCooperative; }
    // In a network game enmity follows the network battle parameters:
    // the computer's side 1 against everybody in a cooperative game, else
    // the players' teams.
    bool areEnemies(int a, int b) const;
    // From the parameters copied at the start, so a player who left still
    // counts as human; false without them.  In a cooperative game player 1
    // is the computer's side and the humans after it sit one lower.
    bool isHumanPlayer(int player) const override;

    // The network battle's parameters, copied in by the front end before
    // activation; owned by the module until deactivation.
    TacticLevelModuleNetworkInfo& setNetworkInfo(const TacticLevelModuleNetworkInfo& info);
    const TacticLevelModuleNetworkInfo* getNetworkInfo() const { return mNetworkInfo.get(); }
    // Map, mission, nation, local player and player count of a network
    // battle; false without parameters, or for a cooperative mission that
    // lies outside the game's data (logged).  Throws the engine exception 4
    // for an unknown game type.
    bool initFromNetworkInfo();
    // Outside 0 to 8: slot 8.
    TLUnit* getPlayerUnit(int index) const override { return mPlayerUnitArr[clampTo8(index)]; }
    TLUnit* getLocalPlayerUnit() const override { return getPlayerUnit(mMyPlayerNum); }
    // The local player's airstrip marks go first, as they belong to the
    // aircraft he flew (TacticLevelModulePlayerPlane.cpp).
    void setPlayerUnit(int index, TLUnit* unit);
    // Kind 15: on every machine, or at once in single play.
    void sendSetPlayerUnit(int player, TLUnit* unit) override;
    // Kind 18 of the player-plane controller.
    bool sendPlayerPlaneCommand(const TLPlayerPlaneCommand& command) override;
    bool setOverlayVisible(const std::string& name, bool visible) override;
    // Once per executed network cycle: the player-plane commands of the
    // cycle run, in their keys' order.
    void updatePlayerPlaneController();
    bool isPlayerUnit(const TLUnit* unit) const;
    // While the local player flies a seaplane or flying boat himself, the
    // water-landing areas of his airfields that can take it in are shown
    // (true) or hidden (TacticLevelModuleUnits.cpp).
    void updatePlayerAirstrips(bool value);
    void showWaterLandingAreas() override { updatePlayerAirstrips(true); }
    std::string getActiveCameraControllerName() const override;
    // Outside 0 to 7: flag 7.
    bool isDeployMode(int player) const override { return mIsDeployMode[clampTo7(player)] != 0; }
    // Only the flag; the placer and the pause follow in the full switch.
    void setDeployModeFlag(int player, bool on) { mIsDeployMode[clampTo7(player)] = on ? 1 : 0; }
    bool isRetreatingDisabled() const override { return mRetreatingDisabled; }
    // The battle zone's border (TacticLevelModuleAreas.cpp): a ship leaves by
    // its outside point in its direction, an aircraft by the nearest one.
    bool getBattleZoneExitPoint(const Ogre::Vector3& direction, Ogre::Vector3& out) const override;
    bool getBattleAreaBorderPoint(const Ogre::Vector3& position, Ogre::Vector3& out) const override;
    bool isOutsideBattleArea(const Ogre::Vector3& position) const override;
    bool getBattleZoneInsidePoint(const Ogre::Vector3& position, float margin, Ogre::Vector3& out) const override;
    // The overview camera's questions (TacticLevelModuleCameras.cpp).
    void setOverviewActive(bool active) override;
    bool isKeyEventHandled() const override;
    void showActionButtons(bool show) override;
    // A camera flight takes the view from under a selection being dragged.
    void cancelSelectionFrame() override;
    void setRetreatingDisabled(bool disabled) { mRetreatingDisabled = disabled; }
    // Null when no profile was chosen.
    Profile* getCurrentProfile() const { return mShell->getCurrentProfile(); }
    const std::string& getMapName() const { return mMapName; }
    void setMapName(const std::string& name) { mMapName = name; }
    bool getNetworkLoggingSetting() const { return mNetworkLogging; }
    bool hasTechnology(int index, const std::string& name) const override;
    std::int32_t getPlayerSide(std::int32_t player) const override { return getPlayerNation(player); }
    void addTechnology(int index, const std::string& name);
    // The local player's profile name in single play, the computer's text for
    // the other players; in a network game the client's name of the player,
    // the computer's text for a player the client does not know.  With side
    // set in a cooperative game, player 0 is the local player and any other
    // the computer side.
    StringW getPlayerName(int player, bool side) const override;
    // Null (logged) for a player past the bars; a negative player is bar 8.
    TLUIUnitBar* getUnitBar(int player) const;
    // Not owned: activation makes the bars, one per player slot.
    void setUnitBars(const std::vector<TLUIUnitBar*>& bars) { mUnitBar = bars; }

    // Debug controls: the player may command every unit.  Never in a
    // network game.
    void setDebugControlUnits(bool on);
    bool getDebugControlUnits() const override { return mDebugControlUnits; }

    // Message lines and log.  Safe from any thread.
    void addMessage(const StringW& text, int lineId, const Ogre::ColourValue& colour) override;
    // The tactical text of the key, in red.
    void showText(const std::string& key, int lineId) override;
    // A chat line from a player: "[name] text" in green.  Safe from any thread.
    void chat(const StringW& senderName, const StringW& text);
    // A player left: name and the disconnect text in magenta.  Safe from any
    // thread.
    void playerRemoved(const StringW& playerName);
    // The network client's notices, on its notification thread.
    void chat(const NetPlayerInfo& sender, const StringW& text) override { chat(sender.name, text); }
    void playerRemoved(const NetPlayerInfo& player) override { playerRemoved(player.name); }
    // Main thread, once per frame.
    void updateMessageLines() { mMessages.update(mPaused); }
    void showMessageLog(bool show) { mMessages.showMessageLog(show); }
    TLMessageLines& getMessageLines() { return mMessages; }

    // The network client reports these from its own thread.
    void playersChanged() override;
    void sessionTerminated() override;
    void getPlayersChanged(bool& value) const;
    void getSessionTerminated(std::int32_t& value) const;

    // Observers are not owned; each unregisters itself before it goes.
    void registerObject(TLModuleObserver* object) { mRegisteredObjects.insert(object); }
    void unregisterObject(TLModuleObserver* object) { mRegisteredObjects.erase(object); }
    void notifyRegisteredObjects(int value);

    void setMapToLoad(const std::string& map) { mMapToLoad = map; }
    const std::string& getMapToLoad() const { return mMapToLoad; }
    void setForceEnvironment(const std::string& name);
    bool isEnvironmentForced() const { return mForceEnvironment; }
    const std::string& getEnvName() const { return mEnvName; }

    // The battle's world besides ground and units, from an environment file.
    // With `chooseEnvironment` the file the time of day and the clouds call
    // for is built; a negative distance means no clouds near, a negative time
    // of day the battle's own.
    void setWeather(float cycloneDist, float cloudsDist, bool showMessage, bool chooseEnvironment,
                    std::int32_t timeOfDay) override;
    // A forced environment is built whatever `name` says.
    void createEnvironment(const std::string& name) override;
    // Each builder logs a missing (null) section and builds nothing of it.
    void createLight(const ObjectAttributeRef& section);
    void createFog(const ObjectAttributeRef& section);
    void createSkies(const ObjectAttributeRef& section);
    void createSunAndFlares(const ObjectAttributeRef& section);
    // Configures the cloud manager from the section and makes the clouds;
    // stops at the first missing setting, keeping those read before it.
    void createClouds(const ObjectAttributeRef& section);
    // Makes the sun's two occlusion queries while "OcclusionTest" is on and
    // deletes them while it is off.
    void updateOcclusionQueries();
    // The sea (TacticLevelModuleSea.cpp): water and bottom discs under the
    // sky node, the reflection texture "Reflection" that the mirrored camera
    // draws into, and the horizon band.  Each logs a missing (null) section.
    void createSea(const ObjectAttributeRef& section);
    void initReflection(const ObjectAttributeRef& section);
    void destroySea();
    void createHorizon(const ObjectAttributeRef& section);
    void destroyHorizon();
    // The projected-grid sea: its parameter record, the camera record the
    // surface reads and the surface with its noise maker.  False, and none
    // of them kept, when the surface cannot draw (its ramp, buffers or
    // effect missing).
    bool initAdvancedWater();
    PGParameters* getSeaParameters() const override { return mSeaParameters.get(); }
    PGSurface* getSeaSurface() const { return mSeaSurface.get(); }
    PGCamera* getSeaCamera() const { return mSeaCamera.get(); }
    bool isAdvancedWaterActive() const { return mAdvancedWaterActive; }
    float getSunShininess() const { return mSunShininess; }
    float getSunShininessHC() const { return mSunShininessHC; }
    bool isSunShininessAdjusted() const { return mAdjustSunShininess; }
    const Ogre::ColourValue& getReflectedSunColour() const { return mReflectedSunColour; }
    // Kept here and handed to the advanced sea, which draws its next frame
    // with them.  Nothing between battles.
    void setReflectedSunColour(const Ogre::ColourValue& colour) override;
    void setReflectedLightDirection(const Ogre::Vector3& direction) override;
    // While set by the sea, the sun's highlight on the water widens with the
    // camera's height, so that from high up it does not shrink to a dot.
    void adjustSunShininess();
    // The reflection camera follows the battle camera while the reflection
    // is drawn.
    void preRenderTargetUpdate(const Ogre::RenderTargetEvent& event) override;
    void postRenderTargetUpdate(const Ogre::RenderTargetEvent& event) override;
    // GameModule: the render system lost or restored its device.
    void _onDeviceLost() override;
    void _onDeviceRestored() override;
    Ogre::SceneNode* getWaterNode() const { return mWaterNode; }
    TLSimpleRenderable* getWaterDisc() const { return mWaterDisc.get(); }
    TLSimpleRenderable* getBottomDisc() const { return mBottomDisc.get(); }
    TLSimpleRenderable* getHorizon() const { return mHorizon.get(); }
    // Null without a reflection.
    Ogre::RenderTarget* getReflectionTarget() const;
    Ogre::Viewport* getReflectionViewport() const { return mReflectionViewport; }
    std::int32_t getReflectionWidth() const { return mReflectionWidth; }
    std::int32_t getReflectionHeight() const { return mReflectionHeight; }
    bool isInReflectionPass() const { return mInReflectionPass; }
    bool isReflectionPaused() const { return mReflectionPaused; }
    bool areParticlesReflected() const { return mReflectParticles; }
    bool isLandscapeReflected() const { return mReflectLandscape; }
    // Re-applies the graphics options to a running battle; true.
    bool applyOptions();
    bool applyGraphicsSettings() { return applyOptions(); }
    void setSkyMaterial(const std::string& material) override;
    void hideSun() override;
    void showSun() override;
    bool isSunHidden() const { return mSunHidden; }
    void hideFlares();
    void showFlares();
    void destroySunAndFlares();
    // The sun stands far behind its light for the camera; the flares run
    // from it across the view.
    void placeSunAndFlares();
    // Moves the sky with the camera once it has left the dome's centre.
    void followCameraWithSky();
    // "TLevel.HaveSun" is read once per run of the game; a test starts a
    // new run with this.
    static void forgetHaveSun();
    const Ogre::ColourValue& getAmbientLight() const override { return mAmbientLight; }
    const Ogre::ColourValue& getDiffuseLight() const { return mDiffuseLight; }
    const Ogre::Vector3& getLightDirection() const override { return mLightDirection; }
    const Ogre::Vector3& getReflectedLightDirection() const override { return mReflectedLightDirection; }
    // The light changed in a running battle: kept, set on the scene or the
    // sun light, and every lit object told to gather its lights again.
    // Nothing between battles.  The direction is normalised; one without
    // length is the caller's to refuse.
    void setAmbientLight(const Ogre::ColourValue& colour) override;
    void setDiffuseLight(const Ogre::ColourValue& colour) override;
    void setLightDirection(const Ogre::Vector3& direction) override;
    Ogre::SceneNode* getSkyNode() const { return mSkyNode; }
    Ogre::SceneNode* getSunNode() const { return mSunRootNode; }
    Ogre::SceneNode* getFlaresRootNode() const { return mFlaresRootNode; }
    // The flares' nodes and billboard sets, in the file's order.
    const std::vector<std::pair<Ogre::SceneNode*, Ogre::BillboardSet*>>& getFlares() const { return mFlares; }
    bool areFlaresDisabled() const { return mFlaresDisabled; }
    bool hasOcclusionQueries() const { return mOcclusionQuery1 != nullptr && mOcclusionQuery2 != nullptr; }
    // The last answer of the occlusion probes: the lens flares show only
    // while it is true.
    bool isSunVisible() const { return mSunVisible; }
    void setPaused(bool paused) { mPaused = paused; }
    bool isInterfaceDisabledByScript() const override { return mIsInterfaceDisabledByScript; }
    const TextTable& getMissionsText() const { return mMissionsText; }
    const AttributeRef& getConfig() const { return mConfig; }
    bool isLoadingProgressVisible() const;
    SelectionRectangle* getScriptRectangle() const;
    TLScriptFunctions* getScriptFunctions() const { return mScriptFunctions.get(); }
    // Made with the module, alive until it goes.
    BattlePlacer* getBattlePlacer() const { return mBattlePlacer.get(); }
    // TLPlacerHost
    TLUnitHost& getUnitHost() override { return *this; }
    void setPlacerShown(bool shown) override { mMessages.setPlacerShown(shown); }
    bool sendPlacerCommand(std::uint16_t kind, const NetDataChunk& payload) override;
    void quitDeployment() override;
    void showMinimap(bool show) override;
    bool playOverviewPath(const std::vector<TLOverviewPathPoint>& points, const std::string& endScript) override;
    registerAIScriptFunctions* getAIScriptFunctions() const { return mAIScriptFunctions.get(); }

    // A network game is one with a network client; single play has none.
    bool hasNetClient() const override;
    // The network log is written only in a network game with the setting on.
    bool isNetworkLogging() const override;

    // The battle's managers and roots: null between battles.
    QMIndicatorManager* getIndicatorManager() const override { return mIndicatorManager; }
    TLTerrainManager* getTerrainManager() const { return mTerrainManager; }
    TLRiverManager* getRiverManager() const { return mRiverManager; }
    TLAIPathManager* getAIPathManager() const { return mAIPathManager; }
    TLUnitManager* getUnitManager() const { return mUnitManager; }
    Ogre::SceneNode* getUnitRoot() const override { return mUnitRoot; }
    bool isActivated() const { return mActivated; }
    TLUserInterface* getUserInterface() const { return mUserInterface; }
    // The interface's minimap; null while there is none.
    TLUIMinimap* getMinimap() const { return mMinimap; }
    // The minimap's top view (TacticLevelModuleMinimap.cpp): the terrain
    // drawn unlit under a grey ambient light, then the battle's own light
    // again.
    void applyMinimapLighting() override;
    void restoreMinimapLighting() override;
    bool isLeftMouseButtonDown() const override;
    // TLUIHost: the network client's last round trip to the player.
    std::uint32_t getPlayerPing(int player) const override;
    bool getNetworkGameDescription(NetGameDescription& out) const override;
    // TLUnitHost: the unit icons' switches reach the icon manager while it exists.
    void setTargetingHints(bool on) override;
    void setHintRangeSquared(float range) override;
    void setCockpitMode(bool on) override;
    // TLUnitHost: losses reach the statistics window while it exists.
    void recordUnitLoss(TLUnit& unit, std::int32_t cause) override;
    void countDestroyedBuilding(const std::string& houseTemplate) override;
    // TLUnitHost: the map's buildings and, in a battle for a base, its
    // records, store and people (TacticLevelModuleBase.cpp).
    void addMapBuilding(TLStaticObject* object) override;
    void removeMapBuilding(const std::string& objectName) override;
    void writeBaseBuildingHealth() override;
    std::string getBuildingKind(const std::string& objectName) const override;
    std::string getBuildingRecordName(const std::string& objectName) const override;
    bool isBaseBattle() const override { return mBattleOnBase != nullptr; }
    std::int32_t getBaseAmmoAmount(const std::string& ammo) const override;
    std::int32_t takeBaseAmmo(const std::string& ammo, std::int32_t count) override;
    CargoHold* getBaseDryStore() const override;
    void applyExplosionCasualties(float weightKg) override;
    void markBaseBattleForRecount() override;
    void applyBuildingCasualties(const std::string& path) override;
    void setBuildingHealth(const std::string& path, float health) override;
    bool removeBuildingRecord(const std::string& path) override;
    TLBattleOnBase* getBattleOnBase() const override { return mBattleOnBase.get(); }
    // A battle for a base made elsewhere (tests); the level owns it.
    void setBattleOnBase(std::unique_ptr<TLBattleOnBase> battle);
    TLMapBuildings* getMapBuildings() const { return mMapBuildings.get(); }
    // While Tab is held the scoreboard shows; at the end of every cycle of
    // a network battle.
    void updateFragsWindow();
    int getMode() const override { return mMode; }
    int getBattleMode() const override { return mMode; }
    int getActivationMode() const { return mActivationMode; }
    int getBaseOwner() const override { return mBaseOwner; }
    float getGameSpeed() const override { return mGameSpeed; }
    // The game speed runs more steps per frame, never longer ones.
    float getStepTime() const override { return LOGIC_STEP_SECONDS; }

    // Units, their parts and AI nodes still alive after a battle was
    // released: their counts go to the log so that leaks show up battle by
    // battle.
    static void logDebugCounters();

    // The battle's lock-step state as text (TacticLevelModuleDigest.cpp):
    // one line per unit of the registry in name order (with its orders
    // queue's length and description), one line per player's selection,
    // then one line of the step counters, the synchronised table's
    // position, the unique-name counter and the rack rotation.  Floats go as
    // their exact bits, so two machines whose digests are equal have not
    // split.  Reads only.
    std::string battleDigest() const;

    // The object cache every battle starts without (relative to the working
    // directory, which is never changed).
    static constexpr const char* OBJECT_CACHE_DIR = "../data/modules/tl/objectcache/";
    // Deletes the "*.svb" and "*.sog" files there; nothing when it is missing.
    static void clearObjectCache(const std::string& directory = OBJECT_CACHE_DIR);

    // "PlayerCam" and "ReflectionCam", made when missing.
    void createCameras();
    // Areas (TacticLevelModuleAreas.cpp).  A manager left over (the battle
    // planner makes one too) only loses its areas; otherwise one is made with
    // the battle's five factories.
    void createAreaManager();
    // The area "BattleZone" that bounds the battle; null without one.
    TLArea* getBattleZone() const override { return mBattleZone; }
    Ogre::Camera* getCamera() const { return mCamera; }
    // Null outside a battle.
    TLCameraControllerManager* getCameraControllerManager() const { return mCCM; }
    // "CCGodView"; null outside a battle.
    TLGodViewCameraController* getOverviewCamera() const;
    // TLUIHost: the overview camera follows the unit from its next frame on.
    void setGodViewTarget(TLUnit* unit) override;
    Ogre::Camera* getReflectionCamera() const { return mReflectionCamera; }
    // The world point under a screen point (x and y from 0 to 1, y down) seen
    // through "PlayerCam": the sea, or land above it unless seaOnly.  False,
    // with `out` untouched, only before the cameras exist.
    bool pickWorldPoint(const Ogre::Vector3& screen, Ogre::Vector3& out, bool seaOnly) const;
    // The units' picking looks at land and sea alike.
    bool pickWorldPointUnder(const Ogre::Vector3& screen, Ogre::Vector3& out) const override
    {
        return pickWorldPoint(screen, out, false);
    }
    // The process-wide line manager, made here when no level made one yet.
    void createLinesManager();
    LinesManager* getLinesManager() const { return mLinesManager; }

    // Pause, game speed and the logic step.  Pause and speed are battle
    // state: in a network game every machine must change them in the same
    // step, so the senders are the only entry for callers outside the loop.
    static constexpr float LOGIC_STEP_SECONDS = 0.03f;
    // Single play and the main menu: at once.  A network battle: only the
    // host sends the command, which every machine runs two cycles later;
    // elsewhere nothing happens.  A pause while the battle is torn down
    // runs at once everywhere.
    void sendSetPause(bool pause) override;
    void sendSetGameSpeed(float speed);
    // Every player action that changes the battle goes through its table.
    TLCommandLayer& getCommands() const { return *mCommands; }
    // The receiver: one command of the cycle being executed (main thread,
    // inside NetClient::processMessages).
    void onDataReceived(std::uint16_t kind, const NetDataChunk& chunk) override;
    // Set from the start of deactivation until the next activation.
    bool isDeactivated() const { return mDeactivated; }
    // What every machine executes for a pause or speed command.
    void applyPause(bool pause);
    void setGameSpeed(float speed);
    // The script's switch: hides the battle interface and captures the keys.
    // Also the placer's, for its opening flight (TLPlacerHost).
    void setInterfaceDisabled(bool disabled) override;
    // With a network client any of the eight players; else the local one.
    bool isAnyDeployMode() const override;
    // Deploying pauses the battle (without the pause dialog); the last
    // player to leave deploy mode resumes it.  The battle placer's panels
    // follow the flag once the placer exists: for the local player it opens
    // or closes, its areas list refilled unless this is a later deployment
    // (reinforcements); with nobody left deploying its placement is cleared.
    // flagOnly changes the flag alone.
    void setDeployMode(int player, bool on, bool laterDeployment, bool flagOnly);
    // Deploy mode between peers: the switch runs on every machine and is
    // told to the others' players; the turn of the selection takes the
    // angle as it was sent.
    void sendSetDeployMode(int player, bool on, bool laterDeployment, bool flagOnly);
    void sendRotateUnitsInDeployMode(bool group, bool each, float step);
    // Group: the selection turns about its centre; each: every unit where it
    // stands.  Neither is refused.
    void rotateUnitsInDeployModeImpl(int player, bool group, bool each, float step);
    void moveOverviewCamera(const Ogre::Vector3& position) override;
    // How many fixed steps a network cycle runs: the integer part of a speed
    // above 1; below it one step every (1 / speed) cycles.
    int takeLogicStepCount();
    // Single play: the steps this frame owes the tick clock at the game
    // speed; a frame that owes none runs none, so that every step counted
    // is one that moved the battle.  Paused, one held step a frame.
    int takeSinglePlaySteps();
    // One fixed step of battle logic; `event` carries LOGIC_STEP_SECONDS.
    void onFrameStarted(const Ogre::FrameEvent& event);
    std::int32_t getGameFramesCount() const { return mGameFramesCount; }
    std::int32_t getOnFrameStartedCount() const { return mOnFrameStartedCount; }
    std::int32_t getFrameCounter() const { return mFrameCounter; }
    void setFrameCounter(std::int32_t value) { mFrameCounter = value; }
    bool isUpdateAI() const { return mUpdateAI; }
    void setUpdateAI(bool on) { mUpdateAI = on; }
    // The computer players' unit control runs while this is not 0; every
    // activation sets it to 1.
    std::int32_t getComputerPlayersSwitch() const override { return mComputerPlayers; }
    void setComputerPlayersSwitch(std::int32_t value) { mComputerPlayers = value; }
    bool arePlayersEnemies(int a, int b) const override { return areEnemies(a, b); }
    float getAircraftVisibilityFactor() const override { return mWeatherInfluence.airCoefVisibility; }
    float getShipVisibilityFactor() const override { return mWeatherInfluence.shipCoefVisibility; }
    // Lends the script facade the battle's pause, speed and players.
    void installBattleFlow();
    void startPlannerTimer();
    // A battle the local player deploys in starts with every player's
    // forces placed by the placer, the battle paused in deploy mode.
    void deployAtStart();
    // Replaces what the frame loop asks of the application; never null.
    void setFrameDriver(std::unique_ptr<TLFrameDriver> driver);
    // The network client reported the end of the game for this machine.
    bool onNetworkDisconnect();
    // Now and then a hint for single play; one draw of the synchronised
    // table per frame, a second when a hint is due.
    void showHelpMessages();
    // Lights the minimap's reinforcement buttons while reinforcements can be
    // called; one draw per frame.
    void updateReinforcementMarkers();
    // The local side has units waiting in the placer that its limits let in.
    bool canCallReinforcements() const;
    // The battle screen's "Landing" button is offered only while the local
    // player may open the landing window; the script switch can withdraw it.
    void updateLandingButton();
    bool mayOpenLandingWindow() const;
    static constexpr int LINE_HELP_EXIT = 16;
    static constexpr int LINE_HELP_BUILDINGS = 17;
    // Milliseconds of the tick clock that one logic step stands for at speed
    // 1 in single play, and the most one frame may count: after a longer
    // hitch the battle slows down rather than running a burst of steps.
    static constexpr std::uint32_t SINGLE_PLAY_PACING_MS = 30;
    static constexpr std::uint32_t SINGLE_PLAY_LONGEST_FRAME_MS = 100;
    static constexpr std::uint32_t NET_FRAME_GATE_MS = 20;
    static constexpr std::uint32_t NET_WAIT_NOTICE_MS = 2000;
    static constexpr int LINE_NET_WAIT = 39;
    // The particle systems' pause, beside the module manager's hold.
    void pauseParticles(bool pause);
    // Ends the battle with the next frame and plays it again from the
    // battle-info dump written when the battle was handed over.
    void restartBattle();
    static constexpr const char* BATTLE_INFO_DUMP = "../data/modules/sl/battleInfo.xml";
    // How the battle was entered: 0 a plain battle, 1 from a base, 2 the
    // objects editor's preview.  The battle's set-up decides it.
    void setActivationMode(int mode) { mActivationMode = mode; }

    // Unit selection (TacticLevelModuleSelection.cpp).  The unit manager's
    // changes travel as commands 0 (select), 1 (unselect) and 2 (unselect
    // all) through the command table, which runs them at once in single play;
    // the opening of an airstrip group travels as command 19.
    bool sendSelectionCommand(SelectionCommand command, std::int32_t player, const std::string& name) override;
    bool sendAirstripGroupSelection(std::int32_t player, std::int32_t groupId) override;
    bool sendAttackByRectCommand(std::int32_t player, const TLRectQuery& query) override;
    void addSelectionHandler(TLSelectionHandler* handler) override;
    void removeSelectionHandler(TLSelectionHandler* handler) override;
    bool isOnlyDirectAction() const override { return mOnlyDirectAction; }
    bool isObjectsEditorPreview() const override { return mActivationMode == 2; }
    bool isKamikazeModeEnabled() const override { return mKamikazeModeEnabled; }
    void setOnlyDirectAction(bool on) { mOnlyDirectAction = on; }
    bool isLevelActivated() const override { return mActivated; }
    bool isKeyDown(int keyCode) const override;
    bool isVirtualKeyDown(int code) const override;
    bool isJoystickPresent() const override;
    void setJoystickCallback(void (*callback)(void*, int, int, bool, int), void* context) override;
    void setDebugText(const std::string& element, const std::string& text) override;
    void playSound2D(const std::string& name, float volume) override;
    void onEditorSelectionChanged(bool selectionEmpty) override;
    // Units' explosions go to the explosion manager, at once or delayed;
    // nothing while the battle has none.
    void createExplosion(const std::string& templateName, const Ogre::Vector3& where, float scale,
                         const std::string& unitName, std::int32_t player, float delay,
                         Ogre::SceneNode* parent = nullptr) override;
    TLExplosionManager* getExplosionManager() const { return mExplosionManager; }
    TLStaticObjectManager* getStaticObjectManager() const { return mStaticObjectManager.get(); }
    // Null while trees are not shown.
    TLTreeManager* getTreeManager() const { return mTreeManager.get(); }
    TLCloudManager* getCloudManager() const { return mCloudManager; }
    // Null while "ShowCraters" is off.
    TLCraterManager* getCraterManager() const { return mCraterManager.get(); }
    // The explosions' craters (TLUnitHost) and the ground under them (TLUIHost).
    bool hasCraters() const override { return mCraterManager != nullptr; }
    void addCrater(const Ogre::Vector3& position, int sizeGroup, int timeToLive, float spread) override;
    float getGroundHeight(float x, float z) const override { return getTerrainHeight(x, z); }
    std::pair<bool, Ogre::Real> intersectGround(const Ogre::Ray& ray) const override;
    // The factor every battle sound's volume takes from where the local
    // player sits: quieter inside a cockpit, a turret or a bomb bay; 1
    // outside, without a unit or without the configured factors
    // (TacticLevelModuleSound.cpp).
    float getSoundAttenuation() const;
    float getViewSoundAttenuation() const override { return getSoundAttenuation(); }
    // The kind of the unit's active cockpit (0 cockpit, 1 turret, 2 bomb
    // bay); -1 while it has none (TacticLevelModuleCockpits.cpp).
    virtual int activeCockpitKind(const TLUnit& unit) const;
    TLCockpitRenderPass* getCockpitRenderPass() const override { return mCockpitPass.get(); }
    bool sendCockpitCommand(const TLCockpitCommand& command) override;
    // Every selection handler, in registration order, selects (or with
    // `remove` unselects) for the local player what lies in the rectangle.
    void selectByRect(const OgreExt::ScreenRect& rect, std::uint32_t flagMask, bool remove);
    // Runs the command at once in single play, else sends it as kind 11 to
    // run on every machine.
    void sendUnitsToPoint(const TLSendToPointCommand& command);
    void unselectAll(int player);

    // The network battle as the units read it, and the frag and death
    // counters' commands 34 and 35 (TacticLevelModuleUnits.cpp).
    bool isNetworkHost() const override;
    std::int32_t getPlayerTeam(std::int32_t player) const override;
    std::int32_t getNetworkPlayerCount() const override;
    bool sendCounterCommand(CounterCommand command, std::uint8_t slot, std::int32_t value) override;

private:
    void registerSelectionCommands();
    void registerAirstripGroupCommand();
    void registerOrderCommands();
    void registerCounterCommands();
    void registerCockpitCommands();
    void registerPlayerPlaneCommands();
    void registerDeployCommands();
    void registerPlacerCommands();
    // The plane camera (TacticLevelModulePlaneCamera.cpp): its seat table
    // answers for the units and the synchronisation string, and its
    // aimed-unit command reaches every machine.
    void registerPlaneCamera(TLPlaneCameraController* camera);
    void registerAimedUnitCommand();
    bool sendAimedUnitCommand(int player, const std::string& name) override;
    bool isPlayerInPlaneCockpit() const override;
    // The target the local player picked for his aircraft.
    TLUnit* getAimedUnit() const override;
    // The ship camera (TacticLevelModuleShipCamera.cpp): its two commands,
    // its cockpits' work in each logic step after the units' update, and
    // the seated ships' cockpits built again after a battle is loaded.
    void registerShipCameraCommands();
    bool sendShipCameraSetUnit(int player, const std::string& name) override;
    bool sendShipCameraReload(int player) override;
    void updateShipCockpits();
    void restoreShipCameraAfterLoad();
    // The battle ends here: every player's selection is emptied on this
    // machine, without commands that would never run.
    void dropAllSelections();
    std::vector<TLSelectionHandler*> mSelectionHandlers;
    void pauseControllers(bool pause);
    void createCommandLayer();
    void registerCommands();
    void registerPauseAndSpeedCommands();
    void installServerCommandChecks();
    void deleteNetworkInfo();
    void buildNetworkWeather();
    // The weather record, rain, wind and report from the two distances
    // (negative: not given), after the environment is chosen.
    void applyWeather(float cycloneDist, float cloudsDist, bool showMessage);
    StringW getWeatherPlace() const;
    void setMyPlayerFromClient();
    bool loadCooperativeMission(const std::string& missionFile);
    void logNetworkPlayers();
    std::unique_ptr<TacticLevelModuleNetworkInfo> mNetworkInfo;
    std::unique_ptr<TLCommandHost> mCommandHost;
    std::unique_ptr<TLCommandLayer> mCommands;   // after its host: goes first
    std::unique_ptr<TLCockpitRenderPass> mCockpitPass = std::make_unique<TLCockpitRenderPass>();
    std::unique_ptr<TLInterfaceCommands> mInterfaceCommands;   // after the layer it sends through
    std::unique_ptr<TLMovementMenu> mMovementMenu;
    // The unit icons over the battle; Ctrl+I steps its modes 0 to 3.
    std::unique_ptr<TLIconManager> mIconManager;
    int mIconModeCounter = 0;
    // Set while the movement menu is not worked out for the held Alt.
    bool mMovementMenuHidden = true;
    // What the script facade's battle functions see of the module.
    std::unique_ptr<TLBattleFlowHost> mBattleFlow;
    // The mission editor's and the briefing's view of the module.
    std::unique_ptr<TLMissionFileHost> mMissionFileHost;
    void installMissionFileHost();
    // What the shared overlay services (the message box) see of the battle;
    // installed while the module lives.
    std::unique_ptr<TacticLevelAccess> mGuiAccess;
    bool passNetworkGate();
    // The steps this frame ran.
    int runLogicSteps(const Ogre::FrameEvent& event);
    void endNetworkCycle();
    void updateScriptTimeouts(float seconds);
    std::unique_ptr<TLFrameDriver> mFrameDriver;
    // The AI's factories, made by construction and kept until the module goes.
    std::unique_ptr<AIOrdersFactory> mOrdersFactory;
    std::unique_ptr<AICommandsFactory> mCommandsFactory;
    // Tick-clock times of the loop; nothing read from the clock reaches the
    // battle except through the gate and the pacing they decide.
    std::uint32_t mLastNetFrameTime = 0;
    std::uint32_t mNetWaitStart = 0;
    bool mNetClockStarted = false;
    std::uint32_t mLastTimerUpdate = 0;
    // Battle milliseconds single play owes the clock (real time times the
    // speed) that no whole step has taken yet.
    double mOwedStepMs = 0.0;
    bool mPacingStarted = false;
    // The controllers' time factor while the battle is paused.
    float mTimeFactorBeforePause = 1.0f;
    bool mControllersPaused = false;

protected:
    // The per-battle reset that activation runs first, and its counterpart
    // early in deactivation.
    bool activateModule();
    bool deactivateModule();

private:
    AttributeRef levelValue(const std::string& key) const;
    void restartNetworkSequences();
    void setUpView();
    // The view a battle opens with: "CameraPosition" and "CameraDirection"
    // of the battle info, when it has them.
    void placeStartCamera();
    // The colour the window shows where nothing is drawn (past the sea's far
    // edge, below the dome's rim): the fog's, which has swallowed all that
    // far, else a plain sky.  Follows the fog every frame, as scripts set it.
    void setSkyBackground();
    std::string chooseEnvironment(float cloudsDist, std::int32_t timeOfDay) const;
    void createSkyNode();
    void destroySky();
    void destroySkyDome();
    ObjectAttributeRef loadEnvironmentTree() const;
    void applyOcclusionOption();
    void applyCoastOption();
    // Trees are shown by the setting, and always in a network battle.
    void createTreeManager();
    void applyCloudsOption(const ObjectAttributeRef& environment);
    // The manager exists only while "ShowClouds" is on.
    void createCloudManager();
    // The clouds of the environment built before the manager existed.
    void createCloudsOfBuiltEnvironment();
    void deleteCloudManager();
    // Craters exist only while "ShowCraters" is on (false when missing).
    void applyCratersOption();
    void deleteOcclusionQueries();
    void setSunShown(bool shown);
    void setFlaresShown(bool shown);
    static void deleteOcclusionQuery(Ogre::HardwareOcclusionQuery*& query);
    // What the render-queue hook does after a group's own treatment.
    enum class RenderHookStep
    {
        Stop,
        Filter,
        Reflected
    };
    bool minimapRendersOwnView() const;
    RenderHookStep treatQueueGroup(Ogre::uint8 queueGroupId, bool& skip);
    RenderHookStep treatSunGroup(Ogre::uint8 queueGroupId, bool& skip);
    RenderHookStep filterReflection(Ogre::uint8 queueGroupId, bool& skip);
    void drawReflected();
    void drawReflectedSky();
    void drawCockpitPass();
    void renderSeaSurface();
    void readSunQuery(Ogre::HardwareOcclusionQuery* query);
    // Before each render of the reflection: the sky may be drawn into it
    // again.
    void startReflection();
    // The copies of sky materials the open sea mirrors go with the sea.
    static void releaseMirroredSkies();
    // Lays the sea surface out for the frame before anything of it renders:
    // its own targets must render before the scene's.
    void prepareSeaSurface();
    bool readFlareDescription(const ObjectAttributeRef& flare);
    bool readFlares(const ObjectAttributeRef& section, float& k1, float& k2);
    void createSun(const std::string& material, float size);
    void createFlares(float k1, float k2);
    void createOcclusionProbes();
    bool sunIsInSight(const Ogre::Vector3& sun) const;
    Ogre::Light* sunLight();
    void destroyLight();
    void createBattleManagers();
    void createUserInterface();
    void createUnitBars();
    // The minimap's two buttons and the minimap itself, which the areas
    // invalidate while it exists (TacticLevelModuleMinimap.cpp).
    void addMinimapElements();
    void showMinimapPanel();
    void releaseMinimap();
    void deleteUserInterface();
    // The key left of 1 shows the weapon ranges and fire directions while
    // it is held.
    void updateMomentaryDisplays();
    void createDynamicModels();
    void createUnitControllers();
    void createCameraControllers();
    void releaseCameraControllers();
    void createExplosionManager();
    void showBattleCursor();
    void installBattleTooltip();
    void restorePreviousTooltip();
    void createLoadingProgress();
    void showLoadingScreen();
    // TLScriptHost too, for scripts that make units.
    void updateMusic() override;
    void runConfiguredScript(const char* key, const char* failure, const char* function);
    // Seconds the scripts that build or end a battle (the level's start and
    // end scripts, the map's and the mission's) may run before they are
    // stopped: "ScriptTimeLimit" of the level's settings, 30 without it.
    double loadingScriptSeconds() const;
    // `restored`: the battle came from a save.
    void finishLoading(bool restored);
    // The units whose kind asks for it are set up again; a restored battle's
    // units bring their set-up from the save.
    void setUpUnitsThatAskForIt(bool restored);
    void releaseBattleManagers();
    void stopListening();
    void resetBattleState();
    static int clampTo7(int index) { return index < 0 || index > 7 ? 7 : index; }
    static int clampTo8(int index) { return index < 0 || index > 8 ? 8 : index; }
    Ogre::Root& root() const;
    void construct();
    void createAIFactories();
    void createAIScriptFunctions();
    void findRenderWindow();
    void readConfiguration();
    void openChatLine(OgreExt::KeyEvent* event);

    std::unique_ptr<TLModuleShell> mShell;
    // Multiplies the level-of-detail and visibility ranges of unit templates.
    double mDistanceScale = 1.0;

    std::set<TLModuleObserver*> mRegisteredObjects;
    bool mReflectionPaused = false;
    double mLodFactor = 1.0;
    bool mBombPathSfxEnabled = false;
    bool mPilotsVoicesEnabled = false;
    std::int32_t mGameFramesCount = 0;
    Ogre::OverlayElement* mChatInputArea = nullptr;
    std::int32_t mActivationMode = 0;
    std::int32_t mPlayerCount = 0;
    std::vector<TLUIUnitBar*> mUnitBar;
    // The battle screen's interface; null outside a battle and in the main
    // menu's background battle.
    TLUserInterface* mUserInterface = nullptr;
    TLUIMinimap* mMinimap = nullptr;
    // The minimap as the script functions' clicks see it, while it exists.
    std::unique_ptr<TLMinimapView> mMinimapView;
    bool mOnlyDirectAction = false;
    std::int32_t mReflectionWidth = 512;
    std::int32_t mReflectionHeight = 512;
    std::int32_t mMyPlayerNum = 0;
    LinesManager* mLinesManager = nullptr;
    TextTable mMissionsText;
    std::int32_t mMode = 1;
    std::int32_t mMyNation = 1;
    std::string mMissionFile;
    StringW mMissionDescr;
    StringW mLastMessage;
    std::int32_t mCountEntrance = 0;
    bool mDeactivated = true;
    bool mDebugControlUnits = false;
    std::array<std::uint8_t, PLAYER_SLOTS> mIsDeployMode{};
    std::array<std::uint8_t, PLAYER_SLOTS> mDeployOnReturn{};
    Ogre::Camera* mCamera = nullptr;
    Ogre::Camera* mReflectionCamera = nullptr;
    Ogre::RenderTarget* mRenderWindow = nullptr;
    OgreExt::InputReader* mInputReader = nullptr;
    std::array<TLUnit*, PLAYER_SLOTS + 1> mPlayerUnitArr{};
    std::string mPreviousPlayerUnitName;
    Ogre::SceneManager* mSceneManager = nullptr;
    AttributeRef mConfig;
    Ogre::SceneNode* mUnitRoot = nullptr;
    QMIndicatorManager* mIndicatorManager = nullptr;
    std::unique_ptr<QMIndicatorWorld> mIndicatorWorld;
    TLTerrainManager* mTerrainManager = nullptr;
    TLRiverManager* mRiverManager = nullptr;
    TLAIPathManager* mAIPathManager = nullptr;
    TLUnitManager* mUnitManager = nullptr;
    TLSelectionMarkManager* mSelectionManager = nullptr;
    TLAreaManager* mAreaManager = nullptr;
    TLArea* mBattleZone = nullptr;
    TLUnitControllerManager* mUnitControllerManager = nullptr;
    // The battle's camera controllers; the groups' focus clicks reach the
    // active one through the view.
    TLCameraControllerManager* mCCM = nullptr;
    std::unique_ptr<TLGroupView> mGroupView;
    TLExplosionManager* mExplosionManager = nullptr;
    std::unique_ptr<TLStaticObjectManager> mStaticObjectManager;
    // The map's buildings live through every battle; the battle for a base
    // only where the hand-over names one, and goes before them.
    std::unique_ptr<TLMapBuildings> mMapBuildings;
    std::unique_ptr<TLBattleOnBase> mBattleOnBase;
    // Steps to the base fight's next full update; set anew at every
    // activation, so that peers who fought other battles before agree.
    std::int32_t mBaseFightCountdown = 50;
    std::unique_ptr<TLTreeManager> mTreeManager;
    TLCloudManager* mCloudManager = nullptr;
    std::unique_ptr<TLCraterManager> mCraterManager;
    TLDynamicModelManager* mDynamicModelManager = nullptr;
    std::string mMapName;
    bool mPaused = false;
    Ogre::SceneNode* mSkyNode = nullptr;
    Ogre::Vector3 mSkyDomeBias = Ogre::Vector3::ZERO;
    Ogre::SceneNode* mWaterNode = nullptr;
    Ogre::Vector3 mLightDirection = Ogre::Vector3::ZERO;
    Ogre::SceneNode* mFlaresRootNode = nullptr;
    Ogre::SceneNode* mSunRootNode = nullptr;
    // Rain hides the sun; a rebuilt environment keeps it hidden.
    bool mSunHidden = false;
    bool mFlaresDisabled = true;
    struct FlareDescription
    {
        float size;
        std::string material;
    };
    std::vector<FlareDescription> mFlareDescriptions;
    std::vector<std::pair<Ogre::SceneNode*, Ogre::BillboardSet*>> mFlares;
    Ogre::HardwareOcclusionQuery* mOcclusionQuery1 = nullptr;
    Ogre::HardwareOcclusionQuery* mOcclusionQuery2 = nullptr;
    bool mSunVisible = false;
    // A probe whose answer never came is logged once per battle.
    bool mSunQueryLostLogged = false;
    Ogre::HardwareOcclusionQuery* mOpenSunQuery = nullptr;
    bool mInReflectionPass = false;
    AttributeRef mBattleInfo;
    std::string mMapToLoad;
    std::string mMissionToLoad;
    std::unique_ptr<TLScriptFunctions> mScriptFunctions;
    std::unique_ptr<BattlePlacer> mBattlePlacer;
    std::unique_ptr<registerAIScriptFunctions> mAIScriptFunctions;
    bool mInterfaceRefreshPending = true;
    std::string mActivateThis;
    AttributeRef mSavedBattle;
    bool mContPlayAfterWinMis = false;
    Ogre::Vector3 mTestAirstripPoint = Ogre::Vector3::ZERO;
    float mGameSpeed = 1.0f;
    std::int32_t mStepDelay = 0;
    std::int32_t mOnFrameStartedCount = 0;
    std::int32_t mFrameCounter = 4;
    bool mUpdateAI = false;
    std::int32_t mComputerPlayers = 1;
    WeatherInfluence mWeatherInfluence;
    std::unique_ptr<TLWeather> mWeather;
    CProgressBar* mLoadingProgress = nullptr;   // the battle's loading bar on "TL/Main", made by activation
    float mSunShininess = 1000.0f;
    float mSunShininessHC = 0.05f;
    bool mAdjustSunShininess = false;
    bool mSeaInitialised = false;
    bool mAdvancedWaterActive = false;
    std::unique_ptr<PGParameters> mSeaParameters;
    std::unique_ptr<PGCamera> mSeaCamera;
    std::unique_ptr<PGSurface> mSeaSurface;
    bool mReflectParticles = false;
    bool mReflectLandscape = false;
    bool mActivated = false;
    Ogre::Vector3 mReflectedLightDirection = Ogre::Vector3::ZERO;
    Ogre::ColourValue mReflectedSunColour = Ogre::ColourValue::White;
    std::ostringstream mAITrace;
    TLMessageLines mMessages;   // the message lines, the log and their lock
    mutable std::mutex mStateLock;
    Ogre::Vector3 mDirectControlPoint = Ogre::Vector3::ZERO;
    float mMapMinX = -50000.0f;
    float mMapMaxX = 50000.0f;
    float mMapMinZ = -50000.0f;
    float mMapMaxZ = 50000.0f;
    Ogre::ColourValue mAmbientLight = Ogre::ColourValue(0.5f, 0.5f, 0.4f, 1.0f);
    Ogre::ColourValue mDiffuseLight = Ogre::ColourValue(0.45f, 0.45f, 0.65f, 1.0f);
    Ogre::Vector3 mAttackersWithdrawingDirection = Ogre::Vector3::UNIT_X;
    Ogre::Vector3 mDefendersWithdrawingDirection = Ogre::Vector3::NEGATIVE_UNIT_X;
    bool mForceEnvironment = false;
    std::string mEnvName;
    bool mLandingWindowEnabled = true;
    bool mKamikazeModeEnabled = true;
    bool mIsInterfaceDisabledByScript = false;
    // Keyed by the cycle in which they run (sent plus the cycle delay).
    std::multimap<std::uint32_t, std::string> mSynchroStrings;
    std::multimap<std::uint32_t, std::string> mMiniSynchroStrings;
    std::map<std::uint32_t, std::int32_t> mReceivedSynchroCounts;
    bool mCooperative = false;
    bool mNetworkLogging = false;
    bool mPartedWaysReported = false;   // this battle's machines were found to disagree
    TLSynchroMismatchRun mSynchroMismatchRun;   // how much of a string mismatch the log gets
    std::int32_t mBaseOwner = -1;
    bool mRetreatingDisabled = false;
    // Set until the first activation or mission load clears it.
    bool mAmmunitionAccounted = true;
    // A running campaign handed the battle over: the units fire from their
    // cargo holds.  A single, planner or network battle never is one.
    bool mCampaignBattle = false;
    std::int32_t mBioBombUseCount = 0;
    std::int32_t mSessionTerminated = 0;
    bool mPlayersChanged = false;
    std::array<std::set<std::string>, PLAYER_SLOTS + 1> mTechnologies;

    // Battle activation and deactivation
public:
    // Set for the local player by the script layer when a battle comes from
    // the strategic level: deactivation puts the player into deploy mode
    // again and clears it.  Outside 0 to 7: flag 7.
    void setDeployOnReturn(int player, bool on) { mDeployOnReturn[clampTo7(player)] = on ? 1 : 0; }
    bool isDeployOnReturn(int player) const { return mDeployOnReturn[clampTo7(player)] != 0; }

private:
    void leaveDeployModes();
    void releaseReflectionTarget();
    // The sea's parts (TacticLevelModuleSea.cpp).
    // -1: no water at all.
    int chooseWaterTechnique(const ObjectAttributeRef& section);
    void createWaterDisc(const ObjectAttributeRef& sea, const char* name, std::unique_ptr<TLSimpleRenderable>& target,
                         Ogre::uint8 queue);
    void hangWaterDiscs();
    void destroyWaterDiscs();
    // The sky node follows the camera up and down; the sea stays at level 0.
    void keepWaterAtSeaLevel();
    void makeReflectionTarget();
    void destroyReflectionTarget();
    void readReflectionSwitches();
    void applySeaOption(const ObjectAttributeRef& environment);
    void readSeaGrid(const ObjectAttributeRef& grid);
    // Lets the mission's "tl_adjust_sea_params" change the sea's parameters.
    void adjustSeaByScript();
    void destroyAdvancedWater();
    void passDeviceEventToMinimap(bool lost) const;
    std::unique_ptr<TLSimpleRenderable> mWaterDisc;
    std::unique_ptr<TLSimpleRenderable> mBottomDisc;
    std::unique_ptr<TLSimpleRenderable> mHorizon;
    Ogre::Viewport* mReflectionViewport = nullptr;

    // How a dim environment's light reaches the unlit world
    // (TacticLevelModuleSky.cpp): the view and its reflection drawn dimmed
    // as the ambient light asks.
    void applySceneTint();
    TLSceneTint mSceneTint;

    // The players' AI records and the units that leave them
    // (TacticLevelModuleUnits.cpp).
public:
    // The player's record, made empty on first request.
    TLPlayerAIData& getPlayerData(int player) { return mPlayerData[player]; }
    // TLUnitHost: the unit leaves every player slot and every record's trees.
    void releasePlayerUnit(TLUnit* unit) override;
    // TLUnitHost: biological warheads that hit land in this battle.
    std::int32_t addBiologicalHit() override { return ++mBioBombUseCount; }
    // At deactivation: every record's trees and the modification trees go.
    void releasePlayerData();
    // TLUnitHost: units and their devices as the AI builds them.  A unit of
    // the template, registered under the unit root at `position`; an engine
    // fault while it is built is logged and makes no unit.
    void createUnit(const std::string& templateName, const std::string& name, const Ogre::Vector3& position,
                    const std::string& extra) override;
    // TLUnitHost: a saved battle's unit, made as the AI makes its units.
    TLUnit* createSavedUnit(const std::string& name, const std::string& templateName, std::int32_t player,
                            bool heldByAI) override;
    TLUnit* createMapUnit(const std::string& name, const std::string& prototype) override;
    void advanceLoadingProgress(float amount) override;
    bool getLoadingProgress(float& value) const override;
    void setLoadingProgress(float value) override;
    bool isNetworkPlay() const override { return hasNetClient(); }
    bool hasNetworkGameDescription() const override { return getNetworkInfo() != nullptr; }
    StringW getTacticalText(const std::string& key) const override;
    bool hasTacticalText(const std::string& key) const override;
    // The campaign's main string table, through the campaign's host.
    StringW getStrategicText(const std::string& key) const override;
    // And its text table.
    StringW getStrategicTextString(const std::string& key) const override;
    bool getStrategicDescription(const std::string& key, StringW& out) const override;
    bool isAmmunitionAccounted() const override { return mAmmunitionAccounted; }
    bool isCampaignBattle() const override { return mCampaignBattle; }
    // TLScriptHost: scripts' units hang in the players' records too.
    TLPlayerAIData* getPlayerAIData(int player) override { return &getPlayerData(player); }

private:
    std::map<int, TLPlayerAIData> mPlayerData;

    // Direct control (TacticLevelModuleDirectControl.cpp): a player takes a
    // unit of his side under his own hands and gives it back.  Who controls
    // which unit is battle state: it changes only through kinds 15, 16 and
    // 17, which every machine runs in the same step.
public:
    // Kind 17: the click toggles control of the unit, or with none of the
    // first unit of the player's selection.  Nothing while the player
    // deploys, nor in the objects editor's preview.
    void sendUnitDirectControlClick(int player, TLUnit* unit) override;
    void onUnitDirectControlClickFromNet(int player, TLUnit* unit);
    // Kind 16: the player takes the named aircraft, when its flight allows.
    void setUnitDirectControlFromNet(int player, const std::string& name);
    // The slot's player gives his unit back.  Only the machine that plays
    // the slot sends it (the host for a slot without a human): each click
    // toggles, and a second would take the selection under control again.
    void sendDirectControlRelease(int slot) override;
    // Single play, the local player's slot, and the host for the slots no
    // human plays.
    bool isSlotPlayedHere(int slot) const;
    // The unit the local player last tried to take.
    const std::string& getPreviousPlayerUnitName() const { return mPreviousPlayerUnitName; }

private:
    void registerDirectControlCommands();
    void clickShip(int player, TLUnit& ship);
    // Cockpits built from the template, none of them under water; the
    // refusal shown to the local player.
    bool canManShip(int player, TLUnit& ship);
    // The overview 200 from the unit the local player gave back, following it.
    void overlookUnitLeft(TLUnit& unit);
    void clickAircraft(int player, TLUnit* unit);
    void giveUpAircraft(int player, TLUnit& unit);
    void pointOverviewAlongShip(TLUnit& ship);
    void followWithOverview(TLGodViewCameraController& overview, TLUnit& unit);
    void unselectFromCooperativeSelections(int player, const TLUnit& unit);
    // A unit the player controls loses its view: the overview takes over
    // where the camera stood.
    void returnToOverviewWhereCameraStands();
    // The logic step: the local player's unit outside the battle zone is
    // given back (once per unit, whatever the command's delay).
    void releaseUnitOutsideBattleZone();
    // The battle ends in an aircraft's view: every player lets go.
    void releaseDirectControlAtEnd();
    const TLUnit* mBattleZoneReleasedUnit = nullptr;

    // An aircraft players fly comes down (TacticLevelModuleLanding.cpp).
public:
    void releaseLandedAircraft(TLUnit& aircraft) override;
    void overlookLanding(TLUnit& aircraft, TLUnit* ship) override;
    void overlookParking(TLUnit& aircraft, TLUnit& instead) override;
    void overlookWaterLanding(TLUnit& aircraft) override;

private:
    // This machine's view may turn to the landing: the aircraft is the local
    // player's (or the battle is single play) and he steers nothing else.
    bool isViewFreeAfterLanding(const TLUnit& aircraft) const;

    // Synchronisation checks and the network log
    // (TacticLevelModuleSynchro.cpp).  They only read the battle.
public:
    static constexpr int LINE_SYNCHRO_COUNT = 37;
    static constexpr int LINE_SYNCHRO_STRING = 38;
    // "../NetworkLog" + the player + ".log", beside the game's other logs.
    static std::string getNetworkLogName(int player);
    // The prefix alone unless network logging is on.
    std::string buildSynchroString(const std::string& prefix) const;
    // What the machines of a network battle compare, whatever the logging:
    // a single battle's checks compare it too.
    std::string synchroString(const std::string& prefix) const;
    void buildSynchroString(std::string& out, const std::string& prefix) const;
    // Sent to every machine (kind 20) and remembered for the cycle it runs
    // in; only with network logging on, outside the main menu.  withRandom
    // appends the synchronised table's position.
    void sendSynchroString(const std::string& text, bool withRandom) override;
    // A unit's state line as a synchro string; null gives text + "Unit = NULL".
    void logUnitNetInfo(const TLUnit* unit, const std::string& text) override;
    void sendStateSynchroString(const std::string& text, const std::string& scope) override;
    // Kind 33, also with network logging off.
    void sendMiniSynchroStr();
    // The mini string of this machine's state now.
    std::string buildMiniSynchroString() const;
    // The executors of kinds 20 and 33.
    void onReceiveSynchroString(int player, const std::string& text);
    // True when the text is one of this machine's for the cycle.
    bool onMiniSynchroStr(const std::string& text, std::int32_t cycle) const;
    // Another machine's mini string that matches none of this machine's for
    // the cycle: an error and a message to the players, once per battle.
    void compareMiniSynchroStr(int player, const std::string& text, std::int32_t cycle);
    // Every machine sends as many full strings per cycle as this one.
    void checkSynchroStrings(std::int32_t cycle);
    // Kind 4: the units' state into the network log.
    void dumpNetworkState();
    // A checkpoint in the network log; nothing in single play.
    void logRandomPosition(const std::string& text) const;
    // Kind 21 and its executor.
    void sendEnableNetworkDebugLog(bool on);
    void enableNetworkDebugLog(bool on);
    // Not owned; null: no camera holds a unit.
    void setCameraUnitView(const TLCameraUnitView* view) { mCameraUnitView = view; }
    // Seconds until the debug and the network hot keys act again.
    float getGeneralKeyGuard() const { return mGeneralKeyGuard; }
    float getNetworkKeyGuard() const { return mNetworkKeyGuard; }
    // F9 stored the strip's first point and waits for the second.
    bool isTestAirstripPending() const { return mTestAirstripPending; }
    const Ogre::Vector3& getTestAirstripPoint() const { return mTestAirstripPoint; }
    static constexpr float NETWORK_KEY_GUARD = 0.55f;
    static constexpr float ICON_KEY_ACCEPT = 0.5f;
    static constexpr float ICON_KEY_GUARD = 1.0f;
    static constexpr int ICON_KEY_MODES = 4;

private:
    void registerSynchroCommands();
    void writeNetworkLog(const std::string& line) const override;
    void reportSynchroString(const std::string& text, const std::string& problem, std::uint32_t cycle);
    void logSynchroMismatchCount(std::uint32_t count, std::uint32_t cycle);
    std::int64_t countSynchroMachines(const NetClient& client) const;
    const TLCameraUnitView& cameraUnitView() const;
    struct ModifierKeys
    {
        bool control = false;
        bool shift = false;
        bool alt = false;
    };
    ModifierKeys readModifierKeys() const;
    // Ctrl with the middle button or R turns the deploying player's units.
    void handleDeployRotationKeys(const ModifierKeys& keys);
    void updateMovementMenu(const ModifierKeys& keys);
    void runDownKeyGuards(float seconds);
    void handleNetworkDebugKeys(const ModifierKeys& keys);
    // Ctrl+Shift+Z with debug controls: the battle zone filled, or not.
    void handleBattleZoneDebugKey(const ModifierKeys& keys);
    void handleIconModeKey(const ModifierKeys& keys);
    // The debug and tool keys of the logic step (TacticLevelModuleDebugKeys.cpp).
    // True when a key ended the step.
    bool handleDebugKeys(const ModifierKeys& keys);
    // The key is down and the general guard has run out.
    bool isKeyReady(int key) const;
    bool handleToolKeys(const ModifierKeys& keys);
    void handleOverlayListKey(const ModifierKeys& keys);
    void handleLateDebugKeys(const ModifierKeys& keys);
    void handleDebugStrikeKey(const ModifierKeys& keys);
    void handleDeleteKeys(const ModifierKeys& keys);
    void handleSubunitAndDeployKeys(const ModifierKeys& keys);
    void handleParticleKeys(const ModifierKeys& keys);
    TLUnit* createTestAirstrip(const std::string& templateName, const std::string& name,
                               const Ogre::Vector3& position);
    void createTestCarrierAirstrip();
    void handleTestAirstripPoint();
    void bringCameraToSelection();
    void refillSelectedBombs();
    void logVisibleOverlays() const;
    void logUnitsCount() const;
    void keepPreviewShipsSailing();
    // The local player's selected units of the local side, in name order.
    std::vector<SharedRef<TLUnit>> localSelection() const;
    // The point under the cursor; false when the cursor shows the sky.
    bool pickCursorPoint(Ogre::Vector3& out) const;
    // The hot keys of a key press, one handler a key (TacticLevelModuleKeys.cpp).
    void sendChatLine(OgreExt::KeyEvent& event);
    void handleHotKey(OgreExt::KeyEvent& event);
    void handleEscapeKey(OgreExt::KeyEvent& event);
    void handleGroupKey(OgreExt::KeyEvent& event);
    void handleNextUnitKey(const OgreExt::KeyEvent& event);
    void handleExplosionKey(OgreExt::KeyEvent& event);
    void handleRotateModeKey(OgreExt::KeyEvent& event);
    void handleDirectControlKey(OgreExt::KeyEvent& event);
    void handleLastMessageKey(OgreExt::KeyEvent& event);
    void handleSelectionKey(OgreExt::KeyEvent& event);
    void handleVictoryDebugKey(bool turret);
    void handleOrderLinesKey(OgreExt::KeyEvent& event);
    void handleFuelAndLaunchKey(const OgreExt::KeyEvent& event);
    void handleHelpKey(OgreExt::KeyEvent& event);
    void handleWireframeKey(OgreExt::KeyEvent& event);
    void handleOverviewKey(const OgreExt::KeyEvent& event);
    void resetGameSpeed();
    void runHotKeyScript(const char* function, const char* argument) const;
    bool isOverviewActive() const;
    bool controlsUnit() const;
    bool mTestAirstripPending = false;
    void lookUpBattleZone();
    void deleteAreaManager();
    void dropPendingOrder();
    const TLCameraUnitView* mCameraUnitView = nullptr;
    float mGeneralKeyGuard = 0.0f;
    float mNetworkKeyGuard = 0.0f;

    // Mission loading and battle set-up (TacticLevelModuleMission.cpp).
public:
    // The battle a start without a map or a handed-over tree builds
    // (relative to the working directory, like the object cache).
    static constexpr const char* DEFAULT_BATTLE_INFO = "../data/modules/tl/battleInfo.xml";
    // The file's mission, script and units; false (logged) when the file
    // names no mission.
    bool loadMission(const std::string& fileName);
    // "OpenOcean" for a null section or a missing or empty "BaseName".
    static std::string getBaseName(const AttributeRef& commonInfo);
    // The map file of a base through the game parameters and "tlmaps.xml";
    // empty when a lookup fails.  Throws (code 8) when the list is unreadable.
    std::string getMapPathByBase(const std::string& baseName) const;
    // Hands the name to the level script's `tl_load_map`; an empty name does
    // nothing at all.
    void loadMap(const std::string& name);
    // Builds the battle of a battle-info tree; a null tree gives the empty
    // open-ocean level.  Always true.
    bool loadMapSave(const AttributeRef& battleInfo);
    // loadMapSave of the tree another module handed over; its starting
    // forces wait for the placer while the local player deploys.
    void loadHandedOverBattle(const AttributeRef& handedOver);
    // 1 the United States, 2 Japan.
    int getPlayerNation(int player) const;
    // False for a null record or while no battle-info tree is held.
    bool getMissionInfo(TLBattleInfo* info) const;
    void setBaseOwner(int owner, bool removeMarkedUnits, bool writeBasePlayer) override;
    // Written only into a battle the campaign handed over.
    void setReturnStatus(const std::string& status) override;
    // Null without a handed-over tree or its "CommonInfo".
    ObjectAttributeRef getHandedOverCommonInfo() const;
    void askQuestion(const StringW& text, const std::string& actions, const std::string& yesKey,
                     const std::string& noKey) override;
    // The mission the next activation loads after `setMapToLoad`'s map.
    void setMissionToLoad(const std::string& mission) { mMissionToLoad = mission; }
    const std::string& getMissionToLoad() const { return mMissionToLoad; }
    const TLMissionInfo& getMissionRecord() const { return mMissionInfo; }
    const StringW& getMissionDescription() const { return mMissionDescr; }
    const StringW& getLastMessage() const { return mLastMessage; }
    const AttributeRef& getBattleInfo() const override { return mBattleInfo; }
    // The battle's common information, as a handed-over or loaded battle brings it.
    void setBattleInfo(const AttributeRef& commonInfo) { mBattleInfo = commonInfo; }
    int getMyNation() const override { return mMyNation; }
    void setMyNation(int nation) { mMyNation = nation; }
    bool getContPlayAfterWinMis() const { return mContPlayAfterWinMis; }

private:
    // Activation: the battle's content, then what the handed-over tree says
    // of the base.
    void loadBattleContent();
    // The default file's battle, with the mission its "CommonInfo" names
    // under "Mission" (a resource name), when it names one.
    void loadDefaultBattle();
    void applyHandedOverBattleInfo();
    // A campaign base's buildings replace the map's defences; a planner's
    // base thins them by its size.
    void placeHandedOverBaseDefences(const TLBattleInfo& info);
    // A hand-over naming a campaign base, or a planner battle, makes the
    // battle for a base; a campaign base's records bind the map's buildings.
    void createBattleOnBase();
    // The records take the battle's damage, then the battle goes.
    void releaseBattleOnBase();
    // The base fight's part of the logic step.
    void updateBaseFight();
    void loadMissionUnits(const std::string& fileName);
    void placeMissionUnit(TiXmlElement* element);
    void createPreviewUnit(const std::string& fullModName, int player);
    void setUpHandedOverBattle(const ObjectAttributeRef& tree);
    // Every player's formations, scouts and unformed units of the tree.
    void loadStartingForces(const ObjectAttributeRef& tree);
    void applyActivationMode(const std::string& mode);
    void moveBaseUnitsTo(int owner, bool removeMarkedUnits);
    // The mission's script, run in the level's context; its failure is logged.
    void runMissionScript(const char* function);
    TLMissionInfo mMissionInfo;

    // Victory conditions and the end of a battle
    // (TacticLevelModuleVictory.cpp).  The logic step asks every 33 steps;
    // every rule set that ends a battle marks it ended first, so a battle
    // never ends twice.
public:
    static constexpr std::int32_t VICTORY_CHECK_STEPS = 33;
    // A campaign or planner battle is not judged before this many steps.
    static constexpr std::int32_t AUTOMATIC_RULES_FIRST_STEP = 1000;
    static constexpr float END_MESSAGE_DELAY_SECONDS = 5.0f;
    // Copies of the hand-over tree before and after the units wrote their
    // results (relative to the working directory, like the object cache).
    static constexpr const char* RESULT_BEFORE_FILE = "../data/modules/tl/battleInfo_before.xml";
    static constexpr const char* RESULT_AFTER_FILE = "../data/modules/tl/battleInfo_VORK.xml";
    // The mission's victory function, the campaign's forces or the
    // planner's task, by the battle's mode.
    virtual void checkVictoryCondition();
    // The planner's task: destroy all, hold out, capture or defend.
    virtual void checkPlacerVictory();
    // The end message after five seconds of script-timer time; asking again
    // starts the wait anew.
    void showVictoryMessageLater(bool second);
    void showDefeatMessageLater();
    // The hand-over tree gets every unit's result and the biological hits.
    void writeBattleResult();
    // -1 undecided; 0 the local player reached the frag limit; 1 another
    // did, or the time ran out (which also shows the box and pauses).
    std::int32_t checkNetworkEndByLimits();
    // The network battle ends when one team (or none) has forces left;
    // -1 unless the limits decided.
    std::int32_t checkNetworkBattleEnd();
    // Asks whether to leave for the strategic map; only in a campaign.
    void exitToStrategicLevel();
    bool isBattleHandedOverByCampaign() const override { return mShell->isCampaignRunning(); }
    std::int32_t getCountEntrance() const { return mCountEntrance; }

protected:
    // Every box of the battle's end goes through here, in white.
    virtual void showEndBox(const StringW& text, int type, const std::string& actions, const std::string& yesKey,
                            const std::string& noKey, bool centred, const std::string& picture);

private:
    void runVictoryCountdown();
    void checkMissionRules();
    void checkAutomaticRules();
    void checkCampaignRules();
    void endTaskBattle(bool won);
    // Living units of the player and those the placer still holds.
    std::int32_t countForces(int player) const;
    std::int32_t countPlacerUnits(int player) const;
    std::string composeReturnStatus(bool won, bool baseToSeize, std::int32_t side, std::int32_t forces0) const;
    void refreshPendingMinimap();
    void pauseForEndBox();
    bool askForPlacerVictory(int task, bool enemyGone, bool timeUp, bool& won) const;

    // Base defences by base size and the network simulator's aircraft
    // (TacticLevelModuleBases.cpp); the battle's briefing
    // (TacticLevelModuleBriefing.cpp).
public:
    // A planner battle at a base of size `baseSize` keeps fewer and weaker
    // defences of `player` (0 or 1) the smaller the base, drawn from the
    // synchronised table; player -1 loses every living unit.  Any other
    // player, or size 0, changes nothing.
    void changeBaseUnitsByBaseSize(std::int32_t player, std::int32_t baseSize);
    // A new unit of the template, of the unit's player at its place, takes
    // the unit's place; false (logged) when none could be made, and the old
    // unit stays.
    bool changeUnitByNewTemplate(TLUnit& unit, const std::string& templateName);
    // The simulator game: the frag or time limit's result when one ended
    // the battle, else -1 after every player got back the aircraft of his
    // list that he lost (in the air near his base, or into its hangar).
    std::int32_t updateNetworkSimulator();
    // Appends the text as a line after `tabs` tabs, when it is not empty;
    // with `alsoLast` the last message becomes the text, also an empty one.
    void addToMissionInfo(const StringW& text, std::int32_t tabs, bool alsoLast);
    // The briefing of a battle another module handed over: its kind, the
    // planner's task and both sides' forces.  Nothing without a hand-over.
    void fillMissionData();

private:
    // The first unit of the player with the airfield flag, in name order.
    TLUnit* findSimulatorBase(std::int32_t player) const;
    void respawnSimulatorPlanes(std::int32_t player, const std::vector<NetPlaneEntry>& planes);
    void respawnSimulatorPlane(std::int32_t player, const NetPlaneEntry& plane, TLUnit& base);
    void addForcesToMissionInfo(const ObjectAttributeRef& side, const std::map<StringW, std::int32_t>& counts);
    std::map<StringW, std::int32_t> countStaticDefences(std::int32_t player) const;

    // Saving and loading a battle (TacticLevelModuleSave.cpp).
public:
    static constexpr const char* SAVE_SECTION = "TacticLevelModule";
    // The running battle as a section of its own: a snapshot bound to
    // nothing, and taking it changes nothing, the name counters included.
    // A manager that cannot save is logged and its section stays as it got.
    ObjectAttributeRef saveAll();
    // Builds the saved battle into the level being activated.  Throws the
    // engine exception 4 for a null section; a manager that fails is logged
    // and the rest still loads.  The synchronised sequences come back last.
    void loadAll(const ObjectAttributeRef& section);
    // The module's own values, bound both ways (with `load` the stored values
    // come into the members first).
    void serializeState(const ObjectAttributeRef& section, bool load);
    // The load menus ask before the running battle is left: false, with the
    // reason (naming the file and its first fault, also logged), for a file
    // that cannot be read, that holds no "Quillmar"."TacticLevelModule", or
    // whose battle could not be built; `section` is set only on success.
    bool readSavedBattle(const std::string& path, AttributeRef& section, std::string& reason) const;
    bool checkSavedBattle(const AttributeRef& section, std::string& reason) const;
    // The random table, both name counters and the rack rotation of a save:
    // what building the battle drew or counted is undone by them.
    static void restoreSynchronisedSequences(const ObjectAttributeRef& section);

private:
    void saveManagers(const ObjectAttributeRef& section);
    void loadManagers(const ObjectAttributeRef& section);
    void savePlayerState(const ObjectAttributeRef& section) const;
    void loadPlayerState(const ObjectAttributeRef& section);
    void loadMessageLog(const ObjectAttributeRef& section);
    void restoreStepPacing(const ObjectAttributeRef& section);
    void restoreHandedOverBattle();
    // Whether this activation restores `mSavedBattle`; one that is no
    // section is logged and dropped.
    bool takeSavedBattle();
    bool isKnownMap(const std::string& name) const;
    TLSavedBattleCheck savedBattleCheck() const;
    // Set while an activation builds a saved battle.
    bool mRestoringSave = false;
};

extern TacticLevelModule* theTacticLevelModule;

// Checks made in mission mode since the program started.
extern std::int32_t gMissionCheckCount;
// A debug key lets the campaign rules judge a battle without a profile; the
// end of a campaign battle clears it.
extern bool gVictoryDebugEnabled;

// The singleton's local player, without a range check.
int getMyPlayerNum();
// The side whose units the local player commands: 0 in a cooperative game.
int getMySidePlayerNum();
// The network log is written only in a network game with the setting on.
bool isNetworkLogging(const TacticLevelModule& module);
