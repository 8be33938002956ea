#pragma once

#include "ObjectAttribute.h"
#include "ScriptGlobalOwner.h"
#include "SharedRef.h"
#include "TLScriptRegistrations.h"
#include "TLSendToPointCommand.h"

#include <OgreRenderTargetListener.h>

#include <OgreQuaternion.h>
#include <OgreVector.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CommonToolTip;
class LuaObject;
class SelectionRectangle;
class TLBattleFlowHost;
class TLAreaAppearanceScriptClass;
class TLAirUnit;
class TLAreaScriptClass;
class TLForestBrushScriptClass;
class TLProgressBarScriptClass;
class TLRiverScriptClass;
class TLMissionFileHost;
class TLScriptHost;
class TLStaticObjectScriptClass;
class TLTacticalObject;
class TLTerrainPiece;
class TLTerrainScriptClass;
class TLUnit;
class TLUnitScriptClass;
class TLUIMinimap;
struct PlaneFormationParams;
class TiXmlElement;

// The script-side face of a tactical battle.  The tactical level module owns
// exactly one, made when its main render target exists and kept across
// battles.  Making it defines the level's numeric constants, registers the
// level's global functions in the script manager's current context (each
// with its help text in the console's list, in the fixed order of
// TLScriptRegistrations) and makes the eight script classes.  While it
// listens to a render target (the battle's window, from activation to
// deactivation) it draws the drag-selection rectangle over every frame.
// Deleting it removes every function it registered and every method global
// of its classes; "hide_all" and the numeric constants stay.  Main thread
// only.
class TLScriptFunctions : public ScriptGlobalOwner, public Ogre::RenderTargetListener
{
public:
    // `host` (not owned) may be null: no directions to set, nothing drawn.
    explicit TLScriptFunctions(TLScriptHost* host);
    ~TLScriptFunctions() override;

    // Every name registered, in order, a name registered twice twice.
    const std::vector<std::string>& getRegisteredNames() const { return getGlobalNames(); }
    // The names of the level's tables that are functions in the context but
    // carry no argument shape: each must get one when it is bound.
    static std::vector<std::string> findUnshapedNames(const ScriptContext& context);

    // The selection functions show and move it; it lives as long as the facade.
    SelectionRectangle& getSelectionRect() const { return *mSelectionRect; }

    // Null only when there was no script manager to register with.
    TLUnitScriptClass* getUnitScriptClass() const { return mUnitClass.get(); }
    TLTerrainScriptClass* getTerrainScriptClass() const { return mTerrainClass.get(); }
    TLRiverScriptClass* getRiverScriptClass() const { return mRiverClass.get(); }
    TLForestBrushScriptClass* getForestBrushScriptClass() const { return mForestBrushClass.get(); }
    TLStaticObjectScriptClass* getStaticObjectScriptClass() const { return mStaticObjectClass.get(); }
    TLProgressBarScriptClass* getProgressBarScriptClass() const { return mProgressBarClass.get(); }
    TLAreaScriptClass* getAreaScriptClass() const { return mAreaClass.get(); }
    TLAreaAppearanceScriptClass* getAreaAppearanceScriptClass() const { return mAreaAppearanceClass.get(); }

    // True only while a terrain object is being placed by script; the unit
    // code reads it.
    bool isUnitBoundsFixed() const { return mUnitBoundsFixed; }

    // Draws the visible selection rectangle over the finished frame.
    void postRenderTargetUpdate(const Ogre::RenderTargetEvent& event) override;

    // Render-target listening.  At most one target at a time and never twice:
    // a second call with the same target changes nothing, another target
    // takes the place of the first.  Null stops listening, as deletion does.
    void listenTo(Ogre::RenderTarget* target);
    Ogre::RenderTarget* getListenedTarget() const { return mListenedTarget; }

    // Script functions.  Directions: fields missing from the table keep the
    // current component.
    void setAttackersWithdrawingDirection(const LuaObject& table);
    void setDefendersWithdrawingDirection(const LuaObject& table);
    // The synchronised stream, so that scripts stay identical on every peer.
    float unitRandom();
    float rangeRandom(float min, float max);

    // The battle's pause and speed.  Without a host the functions answer as
    // an empty battle would and change nothing.
    void setBattleFlowHost(TLBattleFlowHost* host) { mBattle = host; }
    static constexpr const char* PAUSE_OVERLAY = "TL/Pause";
    static constexpr const char* PAUSE_TITLE = "PauseTitle1";
    // In single play also the pause overlay, the cursor and the game keys;
    // nothing while anyone deploys units.
    void setPaused(bool pause, bool withoutDlg);
    // Hides the battle screen (a mission's cut scene) or shows it.
    void disableInterface(bool disable);
    // The minimap panel or the small tab standing in for it, with the
    // landing-party panel right below whichever shows; then the mission's
    // toggle script ("tl_set_on_toggle_minimap") hears {show = show}; a
    // deploying local player's placer panels slide out while the minimap
    // shows and in while it hides.  A missing element is skipped.
    // (TLScriptFunctionsMinimap.cpp)
    void showMinimap(bool show);
    void callMinimapHook(bool show);
    // The interface's minimap zoom; without a minimap nothing is set and
    // the zoom reads 1.
    void setMinimapScale(float scale);
    float getMinimapScale() const;
    // The text panel beside a single unit's panel, shown or hidden; the
    // unit bars show it with every single unit from then on once the local
    // side's bar exists.  Nothing without the panel.
    // (TLScriptFunctionsMinimap.cpp)
    void showMoreUnitInfo(bool show);
    bool isMoreUnitInfoVisible() const;
    // Network play: brings the particles, the cursor, the pause overlay and
    // the game keys in line with the pause a command has just set.
    void updatePauseOverlay();
    bool isPaused() const;
    // Plays the battle again from its start.
    void restartGame();
    // Speeds outside (0, 17) are refused.
    void setGameSpeed(float speed);
    float getGameSpeed() const;
    bool isWasPaused() const { return mWasPaused; }
    void setWasPaused(bool value) { mWasPaused = value; }
    bool isModalDialogVisible() const { return mModalDialogVisible; }
    void setModalDialogVisible(bool value) { mModalDialogVisible = value; }
    int getMyPlayer() const;
    int getPlayersCount() const;
    void setDebugMode(bool on);
    bool getDebugMode() const;
    // -1 in single play; a script error in a network game of another kind
    // than the simulator's (the script ends, the battle goes on).
    int getNetworkBasePlayer() const;
    // 2 in network play; 1 without a profile; else the profile's setting.
    int getDifficultyLevel() const;
    // Levels outside 0 to 2 are ignored; a taken level is saved with the
    // profile at once.
    void setDifficulty(int level);
    void setRetreatingDisabled(bool disabled);
    // The base's owner, without writing the battle-info tree.
    void setBasePlayer(int player, bool removeHeavyWeapons);
    // Players outside 0 to 8 file under 8.
    void setTechDeveloped(int player, const std::string& name);
    std::string getMissionName() const;
    void setMapName(const std::string& name);
    // A nil name hands nothing over.
    void rewardPlayer(const char* name, const char* text);
    // The battle planner's time limit has run out.
    void setPlannerTimerIsOff();
    // Writes the console's history and ends the process with code 0, with
    // nothing released.
    [[noreturn]] void instantShutdown();
    // The end box over a paused battle: the final message, else the
    // mission's victory or defeat text, else a plain one.  A victory goes
    // into the profile.  The second argument changes nothing.
    void showMissionEndMessage(bool victory, bool second);
    // Leaves for the main menu, or writes the result and leaves for the
    // strategic map; a plain battle shows its statistics first.
    void missionFailed();
    void closeMissionAndExitToStrateg();
    void makeExitToStrategCommand();
    int networkPlanerUpdate();
    int networkSimulatorUpdate();
    // Lua run when the pause overlay closes.
    void setFuncOnUnPaused(const std::string& code) { mFuncOnUnPaused = code; }
    const std::string& getFuncOnUnPaused() const { return mFuncOnUnPaused; }

    // Hooks and the final message (TLScriptFunctionsHooks.cpp).  A hook is
    // Lua that runs where its event happens; setting one runs nothing and
    // sends nothing, since every machine runs the same mission scripts.
    void setFuncOnMinimapClick(const std::string& code) { mFuncOnMinimapClick = code; }
    const std::string& getFuncOnMinimapClick() const { return mFuncOnMinimapClick; }
    // After a click on the minimap has moved the camera.
    void runMinimapClickHook();
    void setScriptOnToggleMinimap(const std::string& code) { mScriptOnToggleMinimap = code; }
    const std::string& getScriptOnToggleMinimap() const { return mScriptOnToggleMinimap; }
    void setScriptOnToggleGameMenu(const std::string& code) { mScriptOnToggleGameMenu = code; }
    const std::string& getScriptOnToggleGameMenu() const { return mScriptOnToggleGameMenu; }
    // A Lua string is a key: the mission texts' block text, else the level's
    // text (the key itself when missing, so literal text shows as it is).
    // Any other value, nil included, clears the message.
    void setFinalMessage(const LuaObject& message);
    const StringW& getFinalMessage() const { return mFinalMessage; }
    void clearFinalMessage() { mFinalMessage.clear(); }
    // The action panel's script and key text of an action (none for an empty
    // action name); the movement menu's height script.
    void setScriptOnAction(const std::string& action, const std::string& script, const std::string& keys);
    void setScriptOnActionHeight(const std::string& script);
    void setScriptOnSelectByHotKey(const std::string& script);
    // Player 0 or 1: that player's groups that exist now; any other number
    // the groups of both.
    void setScriptOnGroupSelect(const std::string& script, int player);
    // Called with the dying ship's or plane's name and template name.
    void setScriptOnUnitDeath(const std::string& script);
    // Kept by the static-object manager; nil empties it.
    void setScriptOnObjectDeath(const char* script);
    // The battle's "ScriptFunctions" section: the hook texts, the final
    // message and, while there is an action panel, its scripts under
    // "ScriptOnAction".  A missing child loads as an empty text.  Both
    // answer true.
    bool saveAll(const ObjectAttributeRef& section);
    bool loadAll(const ObjectAttributeRef& section);

    // Terrain (TLScriptFunctionsTerrain.cpp).  Without a terrain manager
    // nothing is made and the queries answer as over open sea.
    // `scale` with "is_size" true gives the whole piece's size; the
    // engine's failures (image, material) are logged, never passed to the
    // script.
    void createTerrainFromHeightmap(const std::string& terrainName, const std::string& heightMapName,
                                    const std::string& materialName, int pathMapSize, const LuaObject& position,
                                    const LuaObject& scale);
    // A mesh piece from the land and the seabed mesh; missing scale fields
    // are 1.  A mesh that cannot be read is logged, never passed to the script.
    void createTerrainFromMesh(const std::string& terrainName, const std::string& surfaceMeshName,
                               const std::string& underwaterMeshName, int pathMapSize, int heightMapSize,
                               const LuaObject& scale);
    // Keys 1..n in name order and "by_key" by name.
    LuaObject getTerrains();
    // Nil for a name no piece has.
    LuaObject getTerrain(const std::string& name);
    // -1000 where no piece lies.
    float getHeightAt(float x, float z);
    // {intersects = bool, point = vector only on a hit}.
    LuaObject terrainRayQuery(const LuaObject& origin, const LuaObject& direction, bool firstHit);
    // The new area's script object; nil, with the reason logged, when the
    // name is taken, a type unknown or no battle holds areas.
    LuaObject createArea(const std::string& name, const std::string& type, const std::string& appearance);
    // Terrain objects (TLScriptFunctionsTerrainObjects.cpp): the unit made
    // from the template (an existing unit of the name as it stands), moved
    // to the piece's point (x, y, z) in the piece's scale and fitted to the
    // piece.  Nil, logged, for a piece name no piece has.
    LuaObject createTerrainObject(const std::string& templateName, const std::string& unitName,
                                  const std::string& terrainName, int type, float x, float y, float z);
    // Fits the unit to a height-map piece of 256, 512, 1024 or 2048 samples;
    // on any other piece the unit stays as it is.  Type 0 drapes every
    // vertex of the unit's models that lies over the grid onto it (each part
    // gets its own copy of its model); any other type stands the unit's
    // origin on the ground.  Then the unit moves by half the grid, as its
    // point counts from the grid's centre.  `y` is the point's height: either
    // form stands that high over the ground, in the grid's height units.
    static void createTerrainObjectBySize(TLUnit& unit, const TLTerrainPiece& piece, int type, float y);

    // Units.  A missing (nil) name finds no unit.  Nil answers while no
    // battle holds units.
    // Creates the unit, or takes the registered unit of that name, then groups
    // it and places it at (x, y, z).  Nil when the template cannot be loaded
    // or its model cannot be built; the latter leaves nothing in the scene.
    LuaObject createUnit(const char* templateName, const char* name, float x, float y, float z,
                         const char* section);
    LuaObject getUnit(const char* name);
    // The static object registered under the name (or, failing that, the
    // first whose own name it is), else the static-object manager's object
    // of that name; nil when neither holds one.
    LuaObject getObject(const char* name);
    // The unit leaves the battle at the unit manager's next step.
    void removeUnit(const char* name);
    // The map's layout to and from the configured folders, under `name` +
    // ".svg".  A name holding a folder separator or ".." would reach outside
    // them: a script error, and no file is touched.
    void saveUnitsLayout(const char* name);
    void restoreUnitsLayout(const char* name);
    // Every registered unit, dead ones included, in name order.
    LuaObject getAllUnits();
    // A script's move order to one unit; an unknown name or a point that is
    // no table of finite numbers within the battle does nothing.
    void sendUnitToPoint(const char* name, const LuaObject& point);
    // Makes the named controller the unit's current one; the suspended
    // controllers stay.  An unknown unit or controller changes nothing.
    void assignController(const char* unitName, const char* controllerName);

    // Counting and listing units (TLScriptFunctionsUnitCounts.cpp).  "My"
    // is the local side; a nil type counts nothing.
    int getMyUnitsByType(const char* type);
    int getEnemyUnitsByType(const char* type);
    // Losses recorded under the name; 0 when none.
    int getMyDeathUnitsByType(const char* type);
    int getEnemyDeathUnitsByType(const char* type);
    // Health below half.
    int getMyIllUnitsByType(const char* type);
    int getEnemyIllUnitsByType(const char* type);
    // Living units in name order; "WithSleep" as the local type admits
    // sleeping units and compares no template.
    LuaObject getAllUnitsByType(int player, const char* globalType, const char* localType);
    // Ships and aircraft that are awake, dead ones included.
    LuaObject getAllMovableUnits(int player);
    // -1 arrived, 0 on its way, 1 unknown or dead.
    int isUnitReachTarget(const char* name);
    // Armed aircraft of the player (-1: all) with every round spent, and
    // those with rounds left.
    int countPlanesWithoutAmmo(int player);
    int countPlanesWithAmmo(int player);
    // For the local side whether it sees an enemy, for any other player
    // whether an enemy sees one of the local side's units.
    bool haveVisibleEnemyUnits(int player);
    // The table's "pos" sends every armed aircraft of "playerid" (nil: every
    // player) that has spent its rounds there, to leave on arrival; each
    // goes once.
    void sendEmptyPlaneToPoint(const LuaObject& params);

    // Units with the AI's defaults (TLScriptFunctionsUnitDefaults.cpp): the
    // fields "name", "template", "pid", "pos", "slot", "check" and
    // "fullmod" of `params`, each missing or nil one at its default.  The
    // unit hangs under a new node of player 0's record whatever its player.
    // Nil when no unit was made.
    LuaObject createUnitDefault(const LuaObject& params);

    // Plane formations (TLScriptFunctionsFormations.cpp).  `params` holds
    // "pid", "dist", "dmove", "pos", "dir", "kamikadze" and
    // "every_in_unikal_group"; several templates are joined by "|".  Each
    // answers the created planes in creation order, nil for a nil template
    // or too few templates (logged).
    LuaObject addTrianglePlanes(const char* templates, const LuaObject& params);
    LuaObject addRombPlane(const char* templates, const LuaObject& params);
    LuaObject addNinePlanes(const char* templates, const LuaObject& params);
    LuaObject addThreeRombPlaneAndTwo(const char* templates, const LuaObject& params);
    LuaObject addThreeNinePlanes(const char* templates, const LuaObject& params);
    LuaObject addTwoTriangleAndPair(const char* templates, const LuaObject& params);
    LuaObject addSixNinePlanes(const char* templates, const LuaObject& params);
    LuaObject addEightNinePlanes(const char* templates, const LuaObject& params);
    // Stands in for the AI supervisor's creation of formation planes (a
    // test's fakes); empty restores it.
    using FormationPlaneMaker =
        std::function<TLUnit*(const std::string& templateName, std::int32_t player, const Ogre::Vector3& point)>;
    void setFormationPlaneMaker(FormationPlaneMaker maker) { mFormationPlaneMaker = std::move(maker); }

    // Unit behaviour (TLScriptFunctionsUnitBehaviour.cpp).  A negative
    // player means every player.  Without a battle they change nothing; a
    // name of no unit is logged and changes nothing.
    // Above 0 it multiplies the armour penetration of every later bomb and
    // shell hit; 0 or below switches it off.
    void setArmorPiercingMultiplier(float coef);
    // Living units and their sub-units; a koef that is no finite number is
    // refused.
    void setFoolKoefForUnits(int player, float koef);
    // Top units only: hidden ones sleep and leave the selection and the
    // active list.
    void setVisibleUnits(int player, bool visible);
    void setUnitsCanFire(int player, bool canFire);
    void setGroundUnitsFire(int player, bool canFire);
    // An empty type takes every living unit of the player; with a type a
    // negative player reaches the local side only.
    void setFoolNoMoveForUnits(int player, bool cannotMove, const std::string& type);
    void setFoolNoMoveForUnit(const std::string& name, bool cannotMove);
    // `names` joined by "|"; mode "max", "min" or "set" in any case, the
    // speed read for "set" only.
    void changeSpeedForUnits(const std::string& names, const std::string& mode, float speed);
    // Player -1: both sides' units of the type; the local side: its own;
    // any other: every player's but the local side's.
    void setAutoReloadGunsForUnits(int player, const std::string& type, bool autoReload);
    void setSelfDamaging(bool enable);
    void setPlayerDamageMultiplier(float value);
    // Links (TLScriptFunctionsUnitLinks.cpp): directed, each target once.
    void addLinkUnits(const std::string& from, const std::string& to);
    void removeLink(const std::string& from, const std::string& to);
    void removeAllLinksFrom(const std::string& from);
    bool isExistLink(const std::string& from, const std::string& to);
    // The linked names in linking order, keyed from 0.
    LuaObject getLinkUnits(const std::string& from);
    void removeAllLinks();
    // Planes (TLScriptFunctionsPlaneBehaviour.cpp): a unit that is no plane
    // answers false or 0 and changes nothing.
    void setAirKamikaze(const std::string& name, bool kamikaze);
    bool getAirKamikaze(const std::string& name);
    // Whether the racks hold the kind the plane's ammunition names now.
    bool isBombOnRack(const std::string& name);
    // The number of bomb kinds the plane carries.
    int getDiffBombsCount(const std::string& name);
    void setDropBombFrom(const std::string& name, bool rack, bool bay);
    // Hangars and take-off (TLScriptFunctionsHangars.cpp).  A unit's airstrip
    // is the unit itself when it is one, else its first airstrip sub-unit.
    // The planes parked on the unit's airstrip, keyed from 1; an empty table
    // for a missing unit or one without an airstrip.
    LuaObject getUnitsInHangar(const std::string& name);
    // Every plane parked on the ship's airstrips, of whatever type.
    int getCountScoutOnShip(const std::string& shipName);
    // The airstrip starts the plane's take-off, or refuses as it would refuse
    // a player's launch.
    void takeOff(const std::string& stripName, const std::string& planeName);
    // A waiting plane of the player takes off: the named one, or with an
    // empty name one drawn from the waiting planes.
    void upPlane(int player, const std::string& name);

    // Airstrips, plane settings and the editor's unit lists
    // (TLScriptFunctionsAirstrips.cpp).  Several names or values in one text
    // are joined by "|" and paired by position.  A unit's airstrip is the
    // unit itself when it is one, else its first airstrip sub-unit.
    // Parks new aircraft of the types, counts read as atoi reads them, on the
    // unit's airstrip for the player (-1: the airstrip's own).  Nothing when
    // the two lists differ in length or the unit has no airstrip.
    void addAirplaneToAirstrip(const std::string& strip, const std::string& names, const std::string& counts);
    // The local player takes the plane under his hands (giving back the one
    // he flies), seated in the cockpit of the id when it is 0 or more.
    void playerToPlane(const std::string& name, int cockpitId);
    void addAirplaneToAirstripPlayer(const std::string& strip, const std::string& names, const std::string& counts,
                                     int player);
    // What aircraft of each type get when they are made from now on; both
    // lists must have the same, non-zero length.  Every battle starts
    // without them.
    void setPlaneRack(const std::string& types, const std::string& racks);
    void setPlaneKamikaze(const std::string& types, const std::string& values);
    void setPlaneAutoReload(const std::string& types, const std::string& values);
    // The list box is emptied and filled: every airstrip of the battle, in
    // the units' name order; the game parameters' aircraft or ship types in
    // name order.  A list box that does not exist is left alone.
    void addListAirstrip(const std::string& listName);
    void addListAirplanes(const std::string& listName);
    void addListShips(const std::string& listName);
    // The editor's add-aircraft dialog: with exactly one unit selected, the
    // chosen types go to its airstrip, each as many times as the dialog's
    // count says.  The dialog closes in every case.
    void addPlaneAirstripDialogOk();
    // The editor's add-unit dialog: `create` refills its two type lists;
    // otherwise the chosen ship type, else the chosen aircraft type, is made
    // 100 ahead of the camera for the dialog's player and selected.
    void addUnitOk(bool create);
    // The airstrip runs the text when a player's aircraft has landed on it.
    void setScriptOnLanding(const std::string& unitName, const std::string& script);

    // Selection (TLScriptFunctionsSelection.cpp).  A nil name matches no
    // unit or list.  Without a unit manager they do nothing (the table
    // functions answer an empty table).
    void selectUnit(int player, const char* name);
    void unselectUnit(int player, const char* name);
    void unselectAll(int player);
    // The drag rectangle follows the mouse event's point unless the plane
    // camera flies or a script disabled the interface.
    void beginSelection(const LuaObject& mouseEvent);
    void continueSelection(const LuaObject& mouseEvent);
    // A click without a drag leaves a box 0.03 wide and high.
    void endSelection(const LuaObject& mouseEvent);
    void selectByRect(int flagMask, bool remove, bool attack);
    void groupSelection(int player, const char* name);
    bool canSelectGroups();
    void selectGroup(int player, const char* name);
    // The player's selected units in name order, at keys 1, 2, ...
    LuaObject getSelectedUnits(int player);
    void renameAllSelected(const char* name);
    // In the single-play overview the player's own selected units head
    // home; the message log tells how many went.
    void retreatSelected();
    LuaObject getGroupUnits(int player, const char* name);
    // Corners at 0, hidden; the overview camera calls it.
    void resetSelectionRectangle();
    // Where the ray through the cursor meets the terrain, else the sea; nil
    // when it meets neither.
    LuaObject getPointUnderCursor();

    // Explosions (TLScriptFunctionsExplosions.cpp).  `position` is a vector
    // table (missing fields 0); nothing happens without a battle.
    void createExplosion(const std::string& name, const LuaObject& position);
    // {pos = the last nuclear blast's position, was = whether one happened}.
    LuaObject getLastNuclearPosition();
    // {was = false} before any nuclear blast; else also "hit": whether the
    // blast lies less than "radius" from "pos", heights left out.
    LuaObject isNuclearInRadius(const LuaObject& params);

    // The battle's look (TLScriptFunctionsEnvironment.cpp).  Colour tables
    // take each missing field from the function's default, direction tables
    // from the current direction; a colour or direction that is no set of
    // finite numbers, or a direction without length, is logged and changes
    // nothing.  Between battles they change nothing.
    // Modes FOG_NONE to FOG_LINEAR (another is a script error): no fog, any
    // colour and numbers ignored; linear fog from `param1` to `param2`; else
    // `param1` is the density.  Missing colour fields are 1.
    void setFog(int mode, const LuaObject& colour, float param1, float param2);
    // {type = the mode's name, param1, param2, r, g, b, a} as setFog takes them.
    LuaObject getFog();
    void setShadowColour(const LuaObject& colour);
    LuaObject getShadowColour();
    // Every part of the sky dome; an unknown material is logged by the host.
    void setSkyDomeTexture(const std::string& material);
    // The advanced sea's settings, read as the sea draws its next frame;
    // nothing while the battle has no such sea, and numbers that are not
    // finite are refused.
    template <int Index>
    void setSeaParameter(float value);
    void setWaterColour(const LuaObject& colour);
    void setSeaDisplace(bool displace);
    void setReflectedSunColour(const LuaObject& colour);
    void setReflectedLightDirection(const LuaObject& direction);
    void setAmbientLight(const LuaObject& colour);
    void setDiffuseLight(const LuaObject& colour);
    void setLightDirection(const LuaObject& direction);
    void createEnvironment(const std::string& name);
    // The weather's factors for the distances to the cyclone and the clouds;
    // the environment stays.
    void calcWeather(float cycloneDist, float cloudsDist, bool showMessage);

    // Cameras and cockpits (TLScriptFunctionsCamera.cpp).  They move this
    // machine's camera only: none sends a command, changes the battle or
    // draws from the synchronised stream.  Without a battle's cameras each
    // does nothing and answers its neutral value (0, false, -1, "").  A
    // point or direction that is not finite within the world is logged and
    // changes nothing.
    // Missing fields 0.
    void setCameraDirection(const LuaObject& direction);
    LuaObject getCameraDirection();
    // The camera's position; {length, pos} with "length" true, "length"
    // being the horizontal distance from the set point, which "setpoint"
    // true first moves under the camera (with its marker).
    LuaObject getCameraPosition(const LuaObject& params);
    void activateCameraController(const std::string& name);
    std::string getActiveCameraController();
    // The active controller moves there; "quick" puts the camera there at
    // once, "rmini" centres the minimap on it.
    void moveCameraTo(const LuaObject& params);
    // The overview camera follows from its next frame on: the last awake
    // plane of the local side (or, for another player, of its enemies), a
    // unit by name, a unit drawn from this machine's own stream among the
    // ships and planes other than the one followed now, or the first
    // selected unit.  Nothing to follow changes nothing.
    void linkCameraToLastPlane(int player);
    void linkCameraToUnit(const std::string& name);
    void linkCameraToRandomUnit();
    void toggleCameraTracking();
    // The local player's direct-control click on his first selected unit.
    void toggleDirectControl();
    // The overview camera's path.  A frame count of 0 counts as 1, a
    // negative one is refused; the answer is the number of points.
    bool hasCameraPath();
    int addCameraPathPoint(const LuaObject& position, const LuaObject& direction, int frameCount);
    void clearCameraPath();
    void setCameraPathCycled(bool cycled);
    // Run once when the path has ended; nil keeps the script.
    void setCameraPathScript(const char* script);
    // Shot (i, j) of a grid of countI by countJ around the unit, within the
    // limits' angles in degrees; counts below 1 make no shot (logged).
    void setTurntableCamera(const std::string& unitName, int i, int j, int countI, int countJ,
                            const LuaObject& limits, const LuaObject& scale);
    // The id of the unit's active cockpit; -1 for none or no such unit.
    int getActiveCockpit(const char* unitName);
    // The active controller's control points and their scripts; nothing
    // without an active controller.
    void addControlPoint(const LuaObject& point);
    void setScriptForOnePoint(const std::string& script);
    void setScriptForAllPoints(const std::string& script);
    // Kept by the controller manager.
    void setScriptOnActivateController(const std::string& script);

    // Orders (TLScriptFunctionsOrders.cpp).  Sends the local player's
    // selection to the point of `point` ({x, y, z}): screen coordinates, or
    // a world position with `worldPoint` non-zero.  Nothing happens in the
    // objects editor's preview or when the click hits nothing.
    void sendUnitsToPoint(const LuaObject& point, int worldPoint);
    // Clicks on the minimap at (x, y), in fractions of the screen: the left
    // one moves the overview camera over that point and runs the minimap
    // click script, the right one sends the selected
    // units to that point of the sea.  A click off the panel, or without a
    // minimap, does nothing.  (TLScriptFunctionsSelection.cpp)
    void handleMinimapClick(float x, float y);
    void handleMinimapRightClick(float x, float y);
    // The command as this machine sees it now; spends the pending order.
    TLSendToPointCommand buildSendToPoint(const Ogre::Vector3& point, bool worldPoint);

    // The map editor (TLScriptFunctionsEditor.cpp).  The marked objects are
    // those carrying a selection mark; `type` is a tactical object's type
    // name ("TLUnit" or "StaticObject").  Names that match nothing change
    // nothing; without the battle's managers every function does nothing and
    // the lists are empty.
    void editorSelectByType(const std::string& prototype);
    // The marked objects turn together about their mean position, their
    // marks with them; angles in radians, as an object's own turn takes them.
    void editorGroupYaw(float angle);
    void editorGroupPitch(float angle);
    void editorGroupRoll(float angle);
    void selectionDragStart(const std::string& type);
    // Missing fields of the vector are 0.
    void selectionDragMove(const std::string& type, const LuaObject& vector);
    void selectionDragYaw(const std::string& type, float angle);
    void selectionDragPitch(const std::string& type, float angle);
    void selectionDragRoll(const std::string& type, float angle);
    void selectionDragEnd(const std::string& type);
    void cloneSelection();
    // The new object is marked; a prototype the manager cannot make is
    // logged by the manager.
    void createStaticObject(const std::string& prototype, float x, float y, float z);
    // A static object and a unit of the name both go.
    void removeObject(const std::string& name);
    // Keys 1, 2, ... in name order: units as unit objects, static objects as
    // static objects.
    LuaObject getSelectedObjects();
    LuaObject getAllObjects();
    // Keys 1, 2, ... in name order and "by_key" from name to the same object.
    LuaObject getRivers();
    LuaObject getRiver(const std::string& name);
    LuaObject createRiver(const std::string& name);
    void removeRiver(const std::string& name);
    // Nil without trees in the level.
    LuaObject getForests();
    LuaObject getForest(const std::string& name);
    // Every unit the local player has selected waits ("JustStay") or moves
    // as it likes ("Default").
    void holdSelectedUnits();
    void releaseSelectedUnits();
    // The editor keeps no undo list: its scripts' calls, whatever they
    // hand over, change nothing.
    void editorUndo() {}

    // Development aids (TLScriptFunctionsDebug.cpp).  The scene's node tree
    // into the log.
    void dumpSceneNodes();
    // Nil empties the list box "TestList"; otherwise the mission's text of
    // the key, else the interface's, goes to its end (an empty one adds
    // nothing).
    void addToTest(const char* key);
    // Counts the static objects of every tactical map by prototype and by
    // building kind into files under BUILDING_INFO_FOLDER.
    void generateBuildingInfo();
    static constexpr const char* BUILDING_INFO_FOLDER = "../data/maps/zones_zip/";
    // Mission files and the mission information (TLScriptFunctionsMission.cpp).
    // Files are "../data/templates/" + name + ".mis"; a nil name is the one
    // typed into the editor's prompt.  Failures are logged, never thrown, and
    // leave the file on disk as it was.  Without a host nothing is loaded and
    // the mission texts are empty.
    void setMissionFileHost(TLMissionFileHost* host) { mMissionHost = host; }
    bool loadMissionFromFile();
    // The battle's ships, aircraft and land airfields replace the file's
    // "Units"; a battle without any writes no file.
    void saveUnitsForMission(const char* name);
    // The mission-text dialog's choices as the file's "MissionInfo", then
    // the units as above.
    void saveMissionInfo(const char* name);
    // The mission-text dialog: its preview, then by `action` 0 the lists
    // filled from the mission texts, 1 the begin key's mission functions,
    // 2 to 4 the tooltip of the end, victory or function list.
    void createMissionInfo(int action, const char* key);
    // A mission text's key, or literal text; any other value adds nothing.
    void addToMissionInfo(const LuaObject& message, int tabs);
    // Pauses single play and shows the mission-information window.
    void showMissionInfo();
    // Replaces the element's "Units" with the qualifying units in name
    // order; false, with an empty "Units", when none qualified.
    static bool writeUnitsToXml(TiXmlElement* element);
    const std::map<StringW, std::string>& getBeginMissionKeys() const { return mBeginMissionKeys; }

    // The battle screen as interface scripts drive it.  Each changes only
    // this machine's screen, except the reinforcement switch's deploy-mode
    // command.  Without the screen's part each does nothing.
    // Messages and texts (TLScriptFunctionsMessages.cpp).  A string is a key
    // of the level's texts (literal text shows as it stands), in red, on the
    // line `lineId` names when it is a number, else on a new line; any other
    // value shows nothing.
    void addMessage(const LuaObject& message, const LuaObject& lineId);
    void setMessageLinePrefix(const std::string& prefix);
    void showMessageLog(bool show);
    bool isMessageLogVisible() const;
    // Message boxes: type 0 has one button, 1 Yes and No (any other is
    // refused, as no button could close it); `handle` pairs button names
    // with the Lua each runs.  A key shows the mission's block text, else
    // the interface's text; a message that is no string shows an empty box.
    void showMsgBox(const LuaObject& message, int type, const std::string& handle);
    // Nil labels and picture take the box's own.
    void showMsgBoxPicture(const std::string& key, int type, const std::string& handle, const char* yes,
                           const char* no, const char* picture, bool centred);
    void showMsgBoxCenter(const std::string& key, int type, const std::string& handle);
    // The level's text (the key itself when missing), the mission's block
    // text (empty when missing).
    StringW translate(const std::string& key) const;
    StringW translateMissionText(const std::string& key) const;
    // Indicators, the cursor and the progress bar
    // (TLScriptFunctionsIndicators.cpp).  {enable, matname, unitname,
    // dheight, pos, indname}: a new indicator at "pos" or over the unit (one
    // per unit), or without "enable" the one named goes; the answer holds
    // "indname" when an indicator was made or found.
    LuaObject setIndicator(const LuaObject& params);
    // Nil for either changes nothing.
    void setIndicatorText(const char* name, const char* key);
    // An unknown material is refused and the cursor keeps its look.
    void setCursor(const std::string& material);
    // Nil while the module has no bar.
    LuaObject getProgressBar();
    // Panels and switches (TLScriptFunctionsPanels.cpp).  The statistics
    // window, whose closing runs `code` (nil: nothing).
    void showStatistics(const char* code);
    // The landing-party panel: only for the attacker of a base, in single
    // play, in a plain battle, while nobody deploys.
    void toggleDesant();
    void closeDesant();
    // Opens or closes the placer for reinforcements of the local player;
    // without any, says so on the message line.
    void toggleReinforcement();
    void enableLandingWindow(bool enable);
    void enableKamikazeMode(bool enable);
    void setOnlyDirectAction(bool only);
    void lightGroupIcons(bool lit);
    void setIconsType(int type);
    // Every unit's movement direction and weapon ranges, on the map and
    // the minimap.
    void showDirections(bool show);
    void showRanges(bool show);
    void showAllDirections() { showDirections(true); }
    void hideAllDirections() { showDirections(false); }
    void showAllRanges() { showRanges(true); }
    void hideAllRanges() { showRanges(false); }

private:
    bool bindMessageFunction(const TLScriptRegistration& entry);
    bool bindIndicatorFunction(const TLScriptRegistration& entry);
    bool bindPanelFunction(const TLScriptRegistration& entry);
    bool bindSwitchFunction(const TLScriptRegistration& entry);
    // The text a message box shows for the key.
    StringW messageBoxText(const std::string& key) const;
    // The unit's indicator, made when it has none; its name.
    static std::string unitIndicator(const LuaObject& params, const std::string& unitName, bool enable);
    // Reads the table, splits the templates, lets `build` fill the list
    // through the manager's formation builder and hands the planes over.
    LuaObject buildPlaneFormation(const char* function, const char* templates, const LuaObject& params,
                                  std::size_t templateCount, void (*build)(PlaneFormationParams& formation));
    bool bindSelectionFunction(const TLScriptRegistration& entry);
    bool bindOrderFunction(const TLScriptRegistration& entry);
    // False while the rectangle may not follow the mouse; else the event's
    // point in the rectangle's coordinates.
    bool selectionPoint(const LuaObject& mouseEvent, float& x, float& y);
    LuaObject unitTable(const std::vector<SharedRef<TLUnit>>& units);
    void registerAll();
    void registerEditorFunctions();
    void registerEntry(const TLScriptRegistration& entry);
    // Each family's binder registers the callback of a name it has built and
    // answers whether it did.
    bool bindFacadeFunction(const TLScriptRegistration& entry);
    bool bindBattleFlowFunction(const TLScriptRegistration& entry);
    bool bindBattleEndFunction(const TLScriptRegistration& entry);
    void leaveMission(const std::string& code);
    // The interface family: the minimap, messages, indicators, panels and switches.
    bool bindInterfaceFunction(const TLScriptRegistration& entry);
    bool bindMinimapFunction(const TLScriptRegistration& entry);
    // The interface's minimap; null while there is none.
    static TLUIMinimap* interfaceMinimap();
    bool bindTerrainFunction(const TLScriptRegistration& entry);
    TLUnit* placeTerrainObject(const char* function, const std::string& templateName, const std::string& unitName,
                               const std::string& terrainName, int type, const Ogre::Vector3& point);
    bool bindUnitFunction(const TLScriptRegistration& entry);
    bool bindUnitCountFunction(const TLScriptRegistration& entry);
    bool bindUnitDefaultsFunction(const TLScriptRegistration& entry);
    bool bindPlaneFormationFunction(const TLScriptRegistration& entry);
    bool bindUnitBehaviourFunction(const TLScriptRegistration& entry);
    bool bindUnitLinkFunction(const TLScriptRegistration& entry);
    bool bindPlaneBehaviourFunction(const TLScriptRegistration& entry);
    bool bindHangarFunction(const TLScriptRegistration& entry);
    bool bindAirstripFunction(const TLScriptRegistration& entry);
    // The registered unit of the name, dead or alive; null, logged under
    // `function`, when there is none.
    TLUnit* findScriptUnit(const char* function, const std::string& name);
    // The same for a plane; a unit of another kind is null without a log.
    TLAirUnit* findScriptPlane(const char* function, const std::string& name);
    bool bindEnvironmentFunction(const TLScriptRegistration& entry);
    bool bindExplosionFunction(const TLScriptRegistration& entry);
    bool bindLookFunction(const TLScriptRegistration& entry);
    bool bindLightFunction(const TLScriptRegistration& entry);
    // `showForPause`: a pause shows a hidden cursor, which `shownByPause`
    // remembers so that the resume hides it again.
    void updateCursorForPause(bool pause, bool showForPause, bool& shownByPause);
    void runOnUnPaused();
    // Runs a hook without arguments in the current context; nothing for an
    // empty text.
    static void runHook(const std::string& code);
    bool bindHookFunction(const TLScriptRegistration& entry);
    bool bindCameraFunction(const TLScriptRegistration& entry);
    bool bindCameraPathFunction(const TLScriptRegistration& entry);
    bool bindEditorFunction(const TLScriptRegistration& entry);
    bool bindEditorListFunction(const TLScriptRegistration& entry);
    bool bindDebugFunction(const TLScriptRegistration& entry);
    // Turns the marked objects as one body about their mean position.
    void turnMarkedGroup(const Ogre::Quaternion& turn);
    // The script object of a unit or static object; nil for any other.
    LuaObject tacticalObjectScript(TLTacticalObject* object);
    LuaObject tacticalObjectTable(const std::vector<TLTacticalObject*>& objects);
    void setSelectedUnitsStatus(const std::string& status);
    bool bindMissionFunction(const TLScriptRegistration& entry);
    // The key behind a begin-mission title the dialog lists; a title it
    // does not list is taken as the key itself.
    std::string beginMissionKeyOf(const StringW& title) const;
    void fillMissionTextLists();
    void listMissionFunctions(const std::string& beginKey);
    void updateMissionPreview();
    // The lists whose tooltips it shows forget it before it goes.
    void releaseMissionInfoDialog();
    // Saving writes the members into the section's children, loading the reverse.
    void exchangeHookTexts(const ObjectAttributeRef& section, bool loading);
    // False when the overlay is missing and no dialog was wanted.
    bool updatePauseDialog(bool withoutDlg, bool& wasVisible);
    void createScriptClasses();
    void drawSelectionRect(Ogre::Viewport* viewport);

    TLScriptHost* mHost;
    Ogre::RenderTarget* mListenedTarget = nullptr;
    std::unique_ptr<SelectionRectangle> mSelectionRect;
    std::unique_ptr<TLForestBrushScriptClass> mForestBrushClass;
    std::unique_ptr<TLUnitScriptClass> mUnitClass;
    std::unique_ptr<TLTerrainScriptClass> mTerrainClass;
    std::unique_ptr<TLRiverScriptClass> mRiverClass;
    std::unique_ptr<TLStaticObjectScriptClass> mStaticObjectClass;
    std::unique_ptr<TLProgressBarScriptClass> mProgressBarClass;
    std::unique_ptr<TLAreaScriptClass> mAreaClass;
    std::unique_ptr<TLAreaAppearanceScriptClass> mAreaAppearanceClass;
    bool mUnitBoundsFixed = false;
    TLBattleFlowHost* mBattle = nullptr;
    bool mWasPaused = false;
    bool mModalDialogVisible = false;
    std::string mFuncOnUnPaused;
    std::string mFuncOnMinimapClick;
    std::string mScriptOnToggleMinimap;
    std::string mScriptOnToggleGameMenu;
    StringW mFinalMessage;
    FormationPlaneMaker mFormationPlaneMaker;
    TLMissionFileHost* mMissionHost = nullptr;
    // Begin-mission titles of the mission-text dialog to their keys.
    std::map<StringW, std::string> mBeginMissionKeys;
    std::unique_ptr<CommonToolTip> mMissionInfoDialog;
};
