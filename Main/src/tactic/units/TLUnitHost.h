#pragma once

#include "Attribute.h"
#include "Log.h"
#include "ObjectAttribute.h"
#include "TextConvert.h"

#include <OgreColourValue.h>
#include <OgreRay.h>
#include <OgreVector.h>

#include <cstdint>
#include <utility>
#include <string>
#include <vector>

class CargoHold;
class QMIndicatorManager;
class ScriptContext;
struct TLPlayerAIData;
class TLSelectionHandler;
class TLStaticObject;
struct TLRectQuery;
class TLUnit;
class TLCockpitRenderPass;
struct TLCockpitCommand;
struct TLPlayerPlaneCommand;

namespace Ogre
{
class Camera;
class SceneNode;
}

// What the tactical level lends its units: the configuration, the game
// parameters, whether the battle is the main menu's background, the editor
// flag and the distance scale of the level-of-detail and visibility ranges.
// The level installs itself while it is active; without a host units take
// the defaults (no configuration or game parameters, a plain battle, scale
// 1).  Main thread only.
class TLUnitHost
{
public:
    virtual ~TLUnitHost() = default;

    // The stored value at a dotted path ("TLevel.FiringTime"), or null.
    virtual AttributeRef getConfigValue(const std::string& path) const = 0;
    // The root of the game parameters, or null.
    virtual ObjectAttributeRef getGameParams() const = 0;
    // The running battle is the main menu's background.
    virtual bool isMainMenuActive() const = 0;
    virtual bool isEditorMode() const = 0;
    // The battle-info tree the campaign handed over with the battle; null in
    // a battle started without one (a mission).
    virtual AttributeRef getInterModuleData() const { return AttributeRef(); }
    // Multiplies the ranges that templates give; 1 unless the level sets it.
    virtual double getDistanceScale() const = 0;
    // The current profile's "Difficult"; false when no profile is current.
    virtual bool getDifficulty(std::int32_t& value) const
    {
        (void)value;
        return false;
    }
    // Players above 1 share player 0's side and groups in a cooperative game.
    virtual bool isCooperativeGame() const { return false; }
    // The side the local player fights for.
    virtual std::int32_t getMySidePlayerNum() const { return 0; }
    // Where templates run their own scripts; null when there is none.
    virtual ScriptContext* getScriptContext() const { return nullptr; }
    // The camera the player looks through; graphics only, never logic.
    virtual Ogre::Camera* getMainCamera() const { return nullptr; }
    // The scene node "UnitRoot" that units and scenery hang below; its
    // creator is the battle's scene manager.  Null without a battle.
    virtual Ogre::SceneNode* getUnitRoot() const { return nullptr; }
    // The world point under a screen point (x and y from 0 to 1, y down)
    // seen through the main camera: land above the sea, else the sea.
    // False, with `out` untouched, while there is nothing to look through.
    virtual bool pickWorldPointUnder(const Ogre::Vector3& screen, Ogre::Vector3& out) const
    {
        (void)screen;
        (void)out;
        return false;
    }
    virtual bool isBattlePaused() const { return false; }
    // The markers over the battle's points and units; null while the level
    // has none.
    virtual QMIndicatorManager* getIndicatorManager() const { return nullptr; }
    // The battle's fixed logic steps so far; scenery that lasts a number of
    // steps counts them, so it lasts alike at every game speed.
    virtual std::int32_t getLogicStepCount() const { return 0; }
    // Falling bombs draw their ribbon ("SFXBombUnitPathEnabled").
    virtual bool isBombPathEnabled() const { return false; }
    // The player this machine plays.
    virtual int getMyPlayerNum() const { return 0; }
    // The ground's height under (x, z); below 0 over open water.
    virtual float getTerrainHeight(float x, float z) const
    {
        (void)x;
        (void)z;
        return -1000.0f;
    }
    // Where the ray first meets the ground, as a distance along it; false
    // without a ground to meet.
    virtual std::pair<bool, Ogre::Real> intersectGround(const Ogre::Ray& ray) const
    {
        (void)ray;
        return {false, 0.0f};
    }
    // Moves a playing sound's buffer; false when the media layer refuses it.
    virtual bool setSoundPosition(std::int32_t buffer, float x, float y, float z)
    {
        (void)buffer;
        (void)x;
        (void)y;
        (void)z;
        return true;
    }

    // Stops a playing sound; an unknown buffer is ignored.
    virtual void stopSound(std::int32_t buffer) { (void)buffer; }
    // The 3-D sound listener stands at `position`, facing `front` with `up`
    // overhead; the camera takes it along.  Nothing without a level.
    virtual void moveSoundListener(const Ogre::Vector3& position, const Ogre::Vector3& front, const Ogre::Vector3& up)
    {
        (void)position;
        (void)front;
        (void)up;
    }

    // A unit goes away: the host forgets it wherever it keeps it (the
    // players' slots and AI trees).
    virtual void releasePlayerUnit(TLUnit* unit) { (void)unit; }

    // The player's AI record, made on first request; null while the host
    // keeps no records.
    virtual TLPlayerAIData* getPlayerAIData(int player)
    {
        (void)player;
        return nullptr;
    }
    // 0 a normal battle, 1 a battle at a campaign base, 2 one opened from
    // the editor.
    virtual int getBattleMode() const { return 0; }
    // The fuel a battle fought at a campaign base lets an aircraft take at
    // one of the base's airfields, taken from the base's stores, up to
    // `need`.  Any other battle limits nothing: the whole need.
    virtual float takeBaseOil(float need) { return need; }

    // Unit creation: what building a unit and its ports asks of the level.
    // A top-level unit of the template at `position`, made the level's way
    // (registered, grouped, placed); `extra` is the template-load key.  The
    // caller finds it by name afterwards.  Without a level none is made.
    virtual void createUnit(const std::string& templateName, const std::string& name, const Ogre::Vector3& position,
                            const std::string& extra)
    {
        (void)templateName;
        (void)name;
        (void)position;
        (void)extra;
    }
    // A unit of a saved battle made again the level's way: its template's
    // default modification, owned by `player` under a new node of that
    // player's AI tree, at the origin without a search for a free place;
    // one that hung in no AI tree (a shell, a bomb, a wreck) is made as its
    // weapon made it, outside every tree.  Null when it cannot be made;
    // without a level none is.
    virtual TLUnit* createSavedUnit(const std::string& name, const std::string& templateName, std::int32_t player,
                                    bool heldByAI)
    {
        (void)name;
        (void)templateName;
        (void)player;
        (void)heldByAI;
        return nullptr;
    }
    // A unit of a map's layout made again the level's way: the prototype's
    // default modification, owned by no player (-1) under a new node of the
    // map's own AI record, at the origin without a search for a free place.
    // Null when it cannot be made; without a level none is.
    virtual TLUnit* createMapUnit(const std::string& name, const std::string& prototype)
    {
        (void)name;
        (void)prototype;
        return nullptr;
    }
    // The battle's loading bar: false while it is not shown.
    virtual bool getLoadingProgress(float& value) const
    {
        (void)value;
        return false;
    }
    virtual void setLoadingProgress(float value) { (void)value; }
    // The battle's loading bar grows by `amount` while it is shown.
    virtual void advanceLoadingProgress(float amount) { (void)amount; }
    // A line for the log (level 3) and the player's console; a plain log
    // line where there is no console.
    virtual void logConsoleMessage(const std::string& text)
    {
        if (LogSink* sink = getLogSink())
            sink->write(text, 3);
    }
    // Network play builds every unit from the game's default modifications.
    virtual bool isNetworkPlay() const { return false; }
    // The network battle was set up from a lobby's game description.
    virtual bool hasNetworkGameDescription() const { return false; }
    // The tactical level's text of the key; the key itself without one.
    virtual StringW getTacticalText(const std::string& key) const { return utf8ToUtf16(key); }
    // The tactical level's table has an entry for the key.
    virtual bool hasTacticalText(const std::string& key) const
    {
        (void)key;
        return false;
    }
    // The campaign's text of the key; empty while no campaign supplies texts.
    virtual StringW getStrategicText(const std::string& key) const
    {
        (void)key;
        return StringW();
    }
    // The one-line text of the key from the campaign's text table (names of
    // buildings, unit types and persons); empty while no campaign supplies
    // texts or the table has none.
    virtual StringW getStrategicTextString(const std::string& key) const
    {
        (void)key;
        return StringW();
    }
    // The campaign's name, one-line text and block text of the key, joined
    // by line ends; false, with `out` untouched, while no campaign runs.
    virtual bool getStrategicDescription(const std::string& key, StringW& out) const
    {
        (void)key;
        (void)out;
        return false;
    }
    // The battle counts the ships' ammunition; while it does not, a ship
    // reads as fully stocked and its torpedoes go uncounted.
    virtual bool isAmmunitionAccounted() const { return false; }
    // A running campaign handed this battle over: ammunition comes out of
    // the cargo holds its records give.
    virtual bool isCampaignBattle() const { return false; }
    // The dry store of the base a base battle is fought for; null without.
    virtual CargoHold* getBaseDryStore() const { return nullptr; }

    // AI: what the units' order queues ask of the level.
    // The player may command every unit, and queue updates are traced.
    virtual bool getDebugControlUnits() const { return false; }
    // The level's text of the key on the message line `lineId`, replacing
    // the line's text before; nothing without a level.
    virtual void showText(const std::string& key, int lineId)
    {
        (void)key;
        (void)lineId;
    }

    // Selection: what the unit manager's selections ask of the level.
    enum class SelectionCommand
    {
        SELECT = 0,
        UNSELECT = 1,
        UNSELECT_ALL = 2,
    };
    // Hands a change of `player`'s selection to the level's commands, which
    // run it at once in single play and on every machine when its cycle
    // closes in a network game; false when the level takes no commands and
    // the caller runs it now.  `name` is empty for UNSELECT_ALL.
    virtual bool sendSelectionCommand(SelectionCommand command, std::int32_t player, const std::string& name)
    {
        (void)command;
        (void)player;
        (void)name;
        return false;
    }
    // Hands the opening of `player`'s airstrip group to the level's
    // commands (see sendSelectionCommand); false when the caller opens it now.
    virtual bool sendAirstripGroupSelection(std::int32_t player, std::int32_t groupId)
    {
        (void)player;
        (void)groupId;
        return false;
    }
    // Hands the rectangle attack of `player` to the level's commands (see
    // sendSelectionCommand); false when the caller runs it now.
    virtual bool sendAttackByRectCommand(std::int32_t player, const TLRectQuery& query)
    {
        (void)player;
        (void)query;
        return false;
    }
    // Static objects: the interface's building records and statistics.
    // A new map object gets its building record.
    virtual void addMapBuilding(TLStaticObject* object) { (void)object; }
    // The record of the object removed from the map goes with it.
    virtual void removeMapBuilding(const std::string& objectName) { (void)objectName; }
    // A destroyed building counts for the battle's statistics under its
    // house template (empty without one).
    virtual void countDestroyedBuilding(const std::string& houseTemplate) { (void)houseTemplate; }
    // A dying aircraft or ship counts for the battle's statistics; `cause`
    // is the statistics' cause (0 none, 1 missile, 2 torpedo, 3 bomb, 4
    // another weapon).  Nothing without a level.
    virtual void recordUnitLoss(TLUnit& unit, std::int32_t cause)
    {
        (void)unit;
        (void)cause;
    }
    // A projectile or aircraft ended on the buildings: a base battle writes
    // its buildings' health into its result; any other battle does nothing.
    virtual void writeBaseBuildingHealth() {}
    // The building kind of the map object of that name; empty for an
    // object that is no building.
    virtual std::string getBuildingKind(const std::string& objectName) const
    {
        (void)objectName;
        return std::string();
    }
    // The name of the base's building record bound to that map object;
    // empty for an object bound to none.
    virtual std::string getBuildingRecordName(const std::string& objectName) const
    {
        (void)objectName;
        return std::string();
    }

    // Base battle: what units ask of a battle fought for a base.  Without
    // one nothing is stored, nobody dies and no record changes.
    virtual bool isBaseBattle() const { return false; }
    // Rounds of that ammunition in the base's dry store.
    virtual std::int32_t getBaseAmmoAmount(const std::string& ammo) const
    {
        (void)ammo;
        return 0;
    }
    // Takes `count` rounds (a negative count gives them back); the amount
    // left.
    virtual std::int32_t takeBaseAmmo(const std::string& ammo, std::int32_t count)
    {
        (void)ammo;
        (void)count;
        return 0;
    }
    // Something of `weightKg` of ammunition burst on the ground.
    virtual void applyExplosionCasualties(float weightKg) { (void)weightKg; }
    // The battle's forces changed: counted anew at the next refresh.
    virtual void markBaseBattleForRecount() {}
    // A building of the base was destroyed; `path` is "kind" or
    // "kind.record".
    virtual void applyBuildingCasualties(const std::string& path) { (void)path; }
    virtual void setBuildingHealth(const std::string& path, float health)
    {
        (void)path;
        (void)health;
    }
    // True when the record existed and is gone now.
    virtual bool removeBuildingRecord(const std::string& path)
    {
        (void)path;
        return false;
    }
    // The rectangle selection reaches its handlers in registration order.
    virtual void addSelectionHandler(TLSelectionHandler* handler) { (void)handler; }
    virtual void removeSelectionHandler(TLSelectionHandler* handler) { (void)handler; }
    // The battle is the objects editor's preview of one unit.
    virtual bool isObjectsEditorPreview() const { return false; }
    // Aircraft of some countries may be ordered to ram ("tl_enable_kamikaze_mode").
    virtual bool isKamikazeModeEnabled() const { return true; }
    // While a script allows direct control only, nothing is selected.
    virtual bool isOnlyDirectAction() const { return false; }
    // Players 0..7; any other index reads player 7's.
    virtual bool isDeployMode(int player) const
    {
        (void)player;
        return false;
    }
    // Some player places forces before the battle: the local one alone,
    // any of them in network play.
    virtual bool isAnyDeployMode() const { return isDeployMode(getMyPlayerNum()); }
    // The battle runs (activation finished, deactivation not begun).
    virtual bool isLevelActivated() const { return true; }
    // A key of the engine's input reader (DirectInput codes) is held.
    virtual bool isKeyDown(int keyCode) const
    {
        (void)keyCode;
        return false;
    }
    // Either of two keys (the left and right Shift, say) is held on the
    // installed host; false without one.
    static bool isEitherKeyDown(int first, int second)
    {
        return msHost != nullptr && (msHost->isKeyDown(first) || msHost->isKeyDown(second));
    }
    // A sound without a place, at `volume`; graphics and sound only.
    virtual void playSound2D(const std::string& name, float volume)
    {
        (void)name;
        (void)volume;
    }
    // A sound without a place; its buffer, or -1 when none plays.
    virtual std::int32_t playSound(const std::string& name, bool looped, std::uint16_t priority, float volume)
    {
        (void)name;
        (void)looped;
        (void)priority;
        (void)volume;
        return -1;
    }
    // The sky and sun as the weather changes them; nothing without a level.
    virtual void setSkyMaterial(const std::string& material) { (void)material; }
    virtual void hideSun() {}
    virtual void showSun() {}
    // The editor's selection panel follows the local player's selection.
    virtual void onEditorSelectionChanged(bool selectionEmpty) { (void)selectionEmpty; }

    // Network battle: what enmity and the frag and death counters read.
    // A network client exists (the main menu's battle included).
    virtual bool hasNetClient() const { return false; }
    // This machine runs the network server.
    virtual bool isNetworkHost() const { return false; }
    // A mission script of the battle has run.
    virtual bool hasRunMissionScript() const { return false; }
    // The team of a player of the network battle's parameters; 0 without.
    virtual std::int32_t getPlayerTeam(std::int32_t player) const
    {
        (void)player;
        return 0;
    }
    // The player descriptions of the network battle's parameters.
    virtual std::int32_t getNetworkPlayerCount() const { return 0; }
    enum class CounterCommand
    {
        ADD_FRAGS = 34,
        ADD_DEATH = 35,
    };
    // Hands a frag or death of counter `slot` to the level's commands;
    // false when the level takes no commands and the caller adds it now.
    virtual bool sendCounterCommand(CounterCommand command, std::uint8_t slot, std::int32_t value)
    {
        (void)command;
        (void)slot;
        (void)value;
        return false;
    }

    // Weather as the battle's logic reads it; every peer sets the same.
    // Ships' speed (0.65 to 1.0), waves (1.0 to 1.5), aircraft speed.
    virtual float getShipSpeedWeatherFactor() const { return 1.0f; }
    virtual float getWaveWeatherFactor() const { return 1.0f; }
    virtual float getAircraftSpeedWeatherFactor() const { return 1.0f; }
    // Sound only, never logic: the local player flies a plane from its
    // cockpit, and the current view's attenuation of battle sounds.
    // The unit the local player commands; null without one.
    virtual TLUnit* getLocalPlayerUnit() const { return nullptr; }
    // The camera controller that moves the camera now; "none" without one.
    // A picture only: the airfields' ring markers follow it, no logic does.
    virtual std::string getActiveCameraControllerName() const { return "none"; }
    // A seaplane has left a catapult or a water airfield: while the local
    // player flies a seaplane himself he is shown where it can come down.
    virtual void showWaterLandingAreas() {}
    // A human plays that player (a network battle's seat); false without
    // a network session.
    virtual bool isHumanPlayer(int player) const
    {
        (void)player;
        return false;
    }
    // The level's switch for the computer players' unit control; 0 stops it.
    virtual std::int32_t getComputerPlayersSwitch() const { return 1; }
    // Players at war with each other; a network battle's teams decide there.
    virtual bool arePlayersEnemies(int a, int b) const { return a != b; }
    // How far the weather lets aircraft and ships see (1: clear).
    virtual float getAircraftVisibilityFactor() const { return 1.0f; }
    virtual float getShipVisibilityFactor() const { return 1.0f; }
    virtual bool isPlayerInPlaneCockpit() const { return false; }
    virtual float getViewSoundAttenuation() const { return 1.0f; }
    // The media layer plays sound effects at all.
    virtual bool isSoundEnabled() const { return true; }
    // A playing buffer's volume (0 to 1); an unknown buffer is ignored.
    virtual void setSoundVolume(std::int32_t buffer, float volume)
    {
        (void)buffer;
        (void)volume;
    }
    // The level's "PilotsVoicesEnabled".
    virtual bool arePilotsVoicesEnabled() const { return false; }
    // A sound at a place; its buffer, or -1 when none plays.
    virtual std::int32_t playSound3D(const std::string& name, const Ogre::Vector3& position, bool looping,
                                     float volume)
    {
        (void)name;
        (void)position;
        (void)looping;
        (void)volume;
        return -1;
    }
    // Plays the buffer at its recorded frequency times `scale`; false when
    // there is no such buffer.
    virtual bool setSoundFrequencyScale(std::int32_t buffer, float scale)
    {
        (void)buffer;
        (void)scale;
        return false;
    }

    // Weapons: what releasing projectiles and firing guns ask of the level.
    // The player holds the technology (upgrades and explosives).
    virtual bool hasTechnology(int player, const std::string& name) const
    {
        (void)player;
        (void)name;
        return false;
    }
    // The nation a player fights for (1 United States, 2 Japan); ground
    // guns choose their shells by it.  0 when unknown.
    virtual std::int32_t getPlayerSide(std::int32_t player) const
    {
        (void)player;
        return 0;
    }
    // A line of the battle's message log, replacing line `lineId`.
    virtual void addMessage(const StringW& text, int lineId, const Ogre::ColourValue& colour)
    {
        (void)text;
        (void)lineId;
        (void)colour;
    }
    // Seconds of battle one logic step stands for.
    virtual float getStepTime() const { return 0.03f; }
    // 1 in clear weather; lower weather spreads a ship's shells wider.
    virtual float getWeatherFireFactor() const { return 1.0f; }
    // A unit's state into the network log; nothing unless network logging is on.
    virtual void logUnitNetInfo(const TLUnit* unit, const std::string& text)
    {
        (void)unit;
        (void)text;
    }

    // Retreat: what a ship's withdrawal asks of the battle.
    virtual bool isRetreatingDisabled() const { return false; }
    // The player whose base the battle defends; -1 when none.
    virtual int getBaseOwner() const { return -1; }
    virtual Ogre::Vector3 getAttackersWithdrawingDirection() const { return Ogre::Vector3::UNIT_X; }
    virtual Ogre::Vector3 getDefendersWithdrawingDirection() const { return Ogre::Vector3::NEGATIVE_UNIT_X; }
    // The point outside the battle zone in `direction`; false while the
    // battle has no zone, and so no border to leave by.
    virtual bool getBattleZoneExitPoint(const Ogre::Vector3& direction, Ogre::Vector3& out) const
    {
        (void)direction;
        (void)out;
        return false;
    }

    // The battle area's border point nearest to `position`, where an
    // aircraft leaves the battle; false while the battle has no area.
    virtual bool getBattleAreaBorderPoint(const Ogre::Vector3& position, Ogre::Vector3& out) const
    {
        (void)position;
        (void)out;
        return false;
    }
    // The battle area has `position` outside it; never without an area.
    virtual bool isOutsideBattleArea(const Ogre::Vector3& position) const
    {
        (void)position;
        return false;
    }

    // Death and impact: what a dying unit and a projectile's end ask of the level.
    // The network log is written (a network game with the setting on).
    virtual bool isNetworkLogging() const { return false; }
    // Sends `text` followed by the battle's synchronisation text for
    // `scope`; nothing unless network logging is on.
    virtual void sendStateSynchroString(const std::string& text, const std::string& scope)
    {
        (void)text;
        (void)scope;
    }
    // A player's name as the message log shows it; `side` names the side in
    // a cooperative game.
    virtual StringW getPlayerName(int player, bool side) const
    {
        (void)side;
        return utf8ToUtf16(std::to_string(player));
    }
    // An explosion effect of the template at `where`, `delay` seconds from
    // now; picture and sound only, never logic.  `unitName` and `player`
    // name what exploded and who released it.  `where` is relative to
    // `parent`, whose moves the explosion follows; null: the world.
    virtual void createExplosion(const std::string& templateName, const Ogre::Vector3& where, float scale,
                                 const std::string& unitName, std::int32_t player, float delay,
                                 Ogre::SceneNode* parent = nullptr)
    {
        (void)templateName;
        (void)where;
        (void)scale;
        (void)unitName;
        (void)player;
        (void)delay;
        (void)parent;
    }
    // Explosions on the ground leave craters while the battle keeps them.
    virtual bool hasCraters() const { return false; }
    // A crater of size group 0 (small) to 2 (large) at a world position,
    // kept `timeToLive` logic steps; `spread` varies its size.
    virtual void addCrater(const Ogre::Vector3& position, int sizeGroup, int timeToLive, float spread)
    {
        (void)position;
        (void)sizeGroup;
        (void)timeToLive;
        (void)spread;
    }
    // A biological warhead has hit land; the count after this one, 0
    // without a level.
    virtual std::int32_t addBiologicalHit() { return 0; }

    // Flight: what the flight models ask of the level.
    // One line into the network log; callers ask isNetworkLogging first.
    virtual void writeNetworkLog(const std::string& line) const { (void)line; }
    // The battle's game speed; 1 at normal speed.
    virtual float getGameSpeed() const { return 1.0f; }
    // A script has taken the battle's interface away from the player.
    virtual bool isInterfaceDisabledByScript() const { return false; }
    // The input reader has a joystick selected.
    virtual bool isJoystickPresent() const { return false; }
    // The joystick's events go to `callback` with `context`; null stops them.
    virtual void setJoystickCallback(void (*callback)(void*, int, int, bool, int), void* context)
    {
        (void)callback;
        (void)context;
    }
    // A virtual key of the key binder (1000 yaw left, 1001 yaw right) is held.
    virtual bool isVirtualKeyDown(int code) const
    {
        (void)code;
        return false;
    }
    // Shows `text` in the debug overlay element of that name when the
    // battle's overlays define it; nothing otherwise.
    virtual void setDebugText(const std::string& element, const std::string& text)
    {
        (void)element;
        (void)text;
    }

    // The player's aircraft: what the player-plane controller asks of the level.
    // The unit a player steers himself; null for none.
    virtual TLUnit* getPlayerUnit(int player) const
    {
        (void)player;
        return nullptr;
    }
    // Which unit a player steers, told to every machine (null for none);
    // nothing without a level.
    virtual void sendSetPlayerUnit(int player, TLUnit* unit)
    {
        (void)player;
        (void)unit;
    }
    // Hands a player-plane command to the level's commands, which run it at
    // once in single play and on every machine when its cycle closes in a
    // network game; false when the level takes none and the caller runs it.
    virtual bool sendPlayerPlaneCommand(const TLPlayerPlaneCommand& command)
    {
        (void)command;
        return false;
    }
    // Shows or hides an overlay of the battle screen; false when the battle's
    // overlays have none of that name.  Nothing is missing without a level.
    virtual bool setOverlayVisible(const std::string& name, bool visible)
    {
        (void)name;
        (void)visible;
        return true;
    }
    // The nation the local player fights for (1 United States, 2 Japan).
    virtual int getMyNation() const { return 1; }

    // Cameras: what the overview camera asks of the level.
    // The minimap shows the overview's view cone while the overview is on.
    virtual void setOverviewActive(bool active) { (void)active; }
    // The action buttons: shown when `show` and they apply to the local
    // player's selection, hidden otherwise.
    virtual void showActionButtons(bool show) { (void)show; }
    // The key binder has taken the current input as one of its bindings.
    virtual bool isKeyEventHandled() const { return false; }
    // A selection frame the player is dragging is given up.
    virtual void cancelSelectionFrame() {}
    // The battle zone's point nearest to `position`, `margin` inside it;
    // false while the battle has no zone.
    virtual bool getBattleZoneInsidePoint(const Ogre::Vector3& position, float margin, Ogre::Vector3& out) const
    {
        (void)position;
        (void)margin;
        (void)out;
        return false;
    }
    // The map's static objects' positions in their manager's order.
    virtual std::vector<Ogre::Vector3> getStaticObjectPositions() const { return {}; }

    // The unit icons, as the player's aircraft controller and the cameras
    // switch them: the targeting hints, their squared range, and the view
    // from the player's own bridge.  Nothing without a level.
    virtual void setTargetingHints(bool on) { (void)on; }
    virtual void setHintRangeSquared(float range) { (void)range; }
    virtual void setCockpitMode(bool on) { (void)on; }

    // Cockpits: the battle's cockpit pass, null without a level; and the
    // commands that keep cockpits alike on every machine, handed to the
    // level's commands (false when it takes none and the caller runs it).
    virtual TLCockpitRenderPass* getCockpitRenderPass() const { return nullptr; }
    virtual bool sendCockpitCommand(const TLCockpitCommand& command)
    {
        (void)command;
        return false;
    }
    // The unit under the gun sight of `player`'s aircraft (empty: none), to
    // every machine through the level's commands; false when it takes none
    // and the caller runs it.
    virtual bool sendAimedUnitCommand(int player, const std::string& name)
    {
        (void)player;
        (void)name;
        return false;
    }

    // Ship camera: the unit `player` fights from its gun cockpits (empty:
    // none) and his reload, to every machine through the level's commands;
    // false when the level takes none and the caller runs it.
    virtual bool sendShipCameraSetUnit(int player, const std::string& name)
    {
        (void)player;
        (void)name;
        return false;
    }
    virtual bool sendShipCameraReload(int player)
    {
        (void)player;
        return false;
    }
    // The slot's player gives his unit back: the direct-control click
    // without a unit, sent for that player; nothing without a level.
    virtual void sendDirectControlRelease(int slot) { (void)slot; }
    // The player's direct-control click on the unit (none: the first of his
    // selection), to every machine; nothing without a level.
    virtual void sendUnitDirectControlClick(int player, TLUnit* unit)
    {
        (void)player;
        (void)unit;
    }
    // An aircraft players fly has come down (rolled out, parked or on the
    // water): every player whose plane camera shows it gives it back.  Runs
    // alike on every machine, in the step that brought it down.
    virtual void releaseLandedAircraft(TLUnit& aircraft) { (void)aircraft; }
    // The local view once a player's aircraft has rolled out on an airfield
    // mounted on `ship` (null: on land).
    virtual void overlookLanding(TLUnit& aircraft, TLUnit* ship)
    {
        (void)aircraft;
        (void)ship;
    }
    // The overview that followed an aircraft now parked follows `instead`.
    virtual void overlookParking(TLUnit& aircraft, TLUnit& instead)
    {
        (void)aircraft;
        (void)instead;
    }
    // The overview is pointed at an aircraft a player brought down on the water.
    virtual void overlookWaterLanding(TLUnit& aircraft) { (void)aircraft; }

    // Not owned; null removes the host.
    static void install(TLUnitHost* host) { msHost = host; }
    static TLUnitHost* get() { return msHost; }
    // The setting at `path` of the installed host; null without one (tools
    // and tests that build units without a level).
    static AttributeRef configValue(const std::string& path)
    {
        return msHost != nullptr ? msHost->getConfigValue(path) : AttributeRef();
    }
    // Whether the installed host edits a map; false without one.
    static bool editorModeOn() { return msHost != nullptr && msHost->isEditorMode(); }
    // The installed host's logic steps; 0 without one.
    static std::int32_t logicStepsNow() { return msHost != nullptr ? msHost->getLogicStepCount() : 0; }

private:
    static inline TLUnitHost* msHost = nullptr;
};
