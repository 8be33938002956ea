#pragma once

#include "ObjectAttribute.h"
#include "SharedRef.h"
#include "TLRayQuery.h"
#include "TLRectQuery.h"
#include "TLShotQuery.h"
#include "TLSightCover.h"
#include "TLUnitGrid.h"
#include "TLSelectionHandler.h"
#include "TLUnitSelection.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Ogre
{
class Entity;
class SceneManager;
class SceneNode;
}

class LineBatch;
class TLAirstripUnit;
class TLBattlePlacerView;
class TLGroupManager;
class TLObjectSource;
class TLPlaneFormation;
class TLPlayerUnits;
class TLSelectionListener;
class TLUnit;
class TLUnitComponent;
class TLUnitList;
struct TLUnitTemplateInfo;

using TLUnitRef = SharedRef<TLUnit>;

// The visibility range and level-of-detail depths of one size class, which
// static objects take over by name.
struct TLSizeClass
{
    std::string Name;
    float VisibilityRange = 3000.0f;
    float LOD2Depth = 9e9f;
    float LOD3Depth = 9e9f;
};

// Owns every unit of a battle and is their only creator.  Units are found by
// name here; the order in which they are held and visited is part of the
// lock-step state, so the registry is ordered by name, the update and active
// lists by insertion and the object sources by registration.  One manager at
// a time, reached through theTLUnitManager.  Main thread only.
class TLUnitManager : public TLSelectionHandler
{
public:
    static constexpr int PLAYER_SLOTS = 9;

    // Kind codes of the unit classes a template's "Flags"."Type" asks for.
    enum Kind : std::int32_t
    {
        KIND_SHIP = 0,
        KIND_BOMB = 1,
        KIND_TORPEDO = 2,
        KIND_DEFAULT = 3,
        KIND_CANNON = 4,
        KIND_RADAR = 5,
        KIND_PROJECTOR = 6,
        KIND_MISSILE = 7,
        KIND_AIR = 8,
        KIND_AIRSTRIP = 9,
        KIND_CATAPULT = 10,
        KIND_GROUND_UNIT = 11,
    };

    // `params` is the configuration's "TLevel.UnitManager"; the effects node
    // hangs under the scene's root and the direct-control markers under
    // `unitRoot`.
    TLUnitManager(const ObjectAttributeRef& params, Ogre::SceneManager* scene, Ogre::SceneNode* unitRoot);
    ~TLUnitManager() override;
    TLUnitManager(const TLUnitManager&) = delete;
    TLUnitManager& operator=(const TLUnitManager&) = delete;

    // The registered unit; with `alsoUpdateList` also one that was removed
    // but is still waiting in the update list.  Null otherwise.
    TLUnitRef getUnit(const std::string& name, bool alsoUpdateList = false) const;
    // Registers the unit in place of any unit of its name.
    void add(const TLUnitRef& unit);
    // Takes the unit of that name out of the battle; it leaves the update
    // list in the next step.  Nothing happens for an unknown name.
    void remove(const std::string& name);
    // Both tell whether the list of units in the intersection checks changed.
    bool addActiveUnit(TLUnit* unit);
    bool removeActiveUnit(TLUnit* unit);
    const std::vector<TLUnit*>& getActiveUnits() const { return mActiveUnits; }
    // The active units a falling aircraft may hit in the air, aircraft and
    // those a player flies, in the active list's order.  Gathered once per
    // step and again after the active list changed: every falling wreck asks
    // in every step, and a walk over the whole list per wreck made a large
    // battle pay for each wreck again.  A unit's kind does not change within
    // a step.
    const std::vector<TLUnit*>& getActiveAircraft();
    // Empty entries only while the units of a removal leave (their
    // destructors may read the list).
    const std::vector<TLUnitRef>& getUpdateList() const { return mUpdateList; }
    const std::map<std::string, TLUnitRef>& getUnits() const { return mUnits; }
    // The registry's units in its own order, side by side in memory: a walk
    // over every unit that reads little of each (the synchronisation string
    // after every command) would otherwise wait on the map's scattered nodes.
    const std::vector<TLUnit*>& getUnitsInNameOrder() const { return mUnitsInNameOrder; }
    // The units of the update list filed by place, in the list's order.
    TLUnitGrid& getUnitGrid() { return mUnitGrid; }
    const TLUnitGrid& getUnitGrid() const { return mUnitGrid; }

    // One logic step of `dt` seconds: every unit of the update list in the
    // order it was added, units added meanwhile included; finished units
    // leave after every unit has had its step.
    void update(float dt);
    // The paused battle's frame: removed units leave, the rest only redraw.
    void onlyGraphUpdate();
    // Where the step hands its intersection candidates, in visiting order.
    using IntersectionTest = std::function<void(TLUnit&)>;
    void setIntersectionTest(IntersectionTest test) { mIntersectionTest = std::move(test); }

    // Sources are asked in the order they registered.
    void addObjectSource(TLObjectSource* source);
    void removeObjectSource(TLObjectSource* source);
    const std::vector<TLObjectSource*>& getObjectSources() const { return mObjectSources; }
    // True when no source took the description or template.
    bool offerMapObject(const ObjectAttributeRef& description);
    bool offerTemplate(const ObjectAttributeRef& templateNode);

    // Null when the class is unknown.
    SharedRef<TLSizeClass> getSizeClass(const std::string& name) const;
    // Null outside 0..8; in a cooperative game players above 1 share
    // player 0's.
    TLGroupManager* getPlayerGroupManager(std::int32_t player) const;
    // Any index outside 0..8 gets the list of index 8.
    TLPlayerUnits* getPlayerUnits(std::int32_t player) const;
    // Puts `list` in the place of the player's list (0..8, else nothing
    // changes), after the units the old one held, in their order: a test
    // watches a side's control through a list of its own.
    void replacePlayerUnits(std::int32_t player, std::unique_ptr<TLPlayerUnits> list);
    TLPlaneFormation* getPlaneFormation() const { return mPlaneFormation.get(); }
    Ogre::SceneNode* getEffectsNode() const { return mEffectsNode; }
    // The parent of the named unit lists' data; in no tree of its own.
    const ObjectAttributeRef& getGroupsTree() const { return mGroups; }

    // Selections (TLUnitManagerSelection.cpp): one per player 0..7 and one,
    // index 8, for every negative player.  Changes go through the network
    // game as commands when there is one (the level's sendSelectionCommand)
    // and run at once otherwise; the *FromNet operations are what every
    // machine runs.
    // A player above 8 is logged and gets player 0's selection.
    TLUnitSelection& getSelection(std::int32_t player);
    void selectUnitByName(std::int32_t player, const std::string& name);
    void unselectUnit(std::int32_t player, const std::string& name);
    // Also tells the player's groups at once, on this machine only.
    void unselectAll(std::int32_t player) override;
    void selectUnitFromNet(std::int32_t player, const std::string& name);
    void unselectUnitFromNet(std::int32_t player, const std::string& name);
    void unselectAllFromNet(std::int32_t player);
    // Listeners are told in registration order; not owned.
    void addSelectionListener(TLSelectionListener* listener);
    void removeSelectionListener(TLSelectionListener* listener);
    void onSelectionChanged();

    // Rectangle selection (TLUnitManagerRect.cpp).  The query of a rectangle
    // seen through the level's camera; false without a camera.
    bool makeRectQuery(const OgreExt::ScreenRect& rect, std::uint32_t flagMask, TLRectQuery& query) const;
    // Fills the query's result from the active list, in its order.  While
    // the local player deploys, only units of his side are caught.
    void getUnitsInRect(TLRectQuery& query) const;
    // The same as `commander` sees it: his deploy mode and his side, so
    // that every machine catches the same units for his command.
    void getUnitsInRectFor(TLRectQuery& query, std::int32_t commander) const;
    // The local player's selection attacks the units of other sides that
    // the rectangle catches; nothing for an empty selection.  Sent as a
    // command in network play.
    void attackByRect(const OgreExt::ScreenRect& rect, std::uint32_t flagMask);
    // What every machine runs for the command of `player`.
    void sendInAttackByRectFromNet(std::int32_t player, TLRectQuery& query);
    // Shift toggles a single caught unit; own units win over foreign ones
    // unless Alt is held.
    void selectByRect(std::int32_t player, const OgreExt::ScreenRect& rect, std::uint32_t flagMask) override;
    void unselectByRect(std::int32_t player, const OgreExt::ScreenRect& rect, std::uint32_t flagMask) override;

    // Hot keys, named unit lists and the selection sound
    // (TLUnitManagerHotKeys.cpp).  Player 100 stands for every player.
    void selectAll(std::int32_t player, bool onlyOnScreen, bool planes, bool ships);
    void selectAllOnScreen(std::int32_t player) { selectAll(player, true, false, false); }
    void selectSameTypes(std::int32_t player, bool onlyOnScreen);
    // A negative player stores under index 8.
    void storeUnitList(std::int32_t player, const std::string& name);
    void selectUnitList(std::int32_t player, const std::string& name);
    // Empty for an unknown list.
    const std::vector<TLUnitRef>& getUnitListUnits(std::int32_t player, const std::string& name) const;
    // Null for an unknown list; a player outside 0..8 has none (a warning).
    SharedRef<TLUnitList> getUnitList(std::int32_t player, const std::string& name) const;
    void removeUnitList(std::int32_t player, const std::string& name);
    // The voice that acknowledges the local player's selection.
    void playSelectionSound();

    // Templates.  The file name of a template (no "res://", no extension),
    // cached for the whole run.
    static std::string getTemplateFileName(const std::string& name, const std::string& section);
    bool loadTemplate(const std::string& name, const std::string& section);
    // Whether loadTemplate would find a file for the name, its file named by
    // these game parameters; also between battles, for a save checked before
    // the running battle is left.
    static bool hasTemplateFile(const std::string& name, const ObjectAttributeRef& gameParams);
    ObjectAttributeRef getTemplate(const std::string& name) const;
    const ObjectAttributeRef& getTemplateStore() const { return mTemplates; }
    // The only way units come to be.  A registered name returns that unit;
    // null when the template is missing, taken by an object source or of a
    // kind that cannot be built.
    TLUnitRef instantiate(Ogre::SceneNode* parent, const std::string& templateName, const std::string& unitName,
                          bool add, const std::string& section = std::string());
    // The same, hung under the parent unit and mounted on it.
    TLUnitRef instantiateSubUnit(const TLUnitRef& parent, const std::string& templateName,
                                 const std::string& unitName, bool add, const std::string& section = std::string());
    std::int32_t getCurrentKind() const { return mCurrentKind; }
    void setCurrentKind(std::int32_t kind) { mCurrentKind = kind; }
    // The kind code of a "Flags"."Type" text; KIND_DEFAULT for anything else.
    static std::int32_t kindOfType(const std::string& type);
    // Fills an empty engine or gun sound of the record with the configured
    // or built-in sound of a ship or plane kind; other kinds change nothing.
    static void applyDefaultSounds(TLUnitTemplateInfo& info, std::int32_t kind);
    // A template name as the game parameters and the modifications spell
    // it: the first letter in upper case ("a6m" becomes "A6m").
    static std::string upperFirst(const std::string& name);
    // "Country" of the type's ship or plane entry; 1 without one.
    static std::int32_t getUnitTypeCountry(const std::string& typeName);
    // The game parameters' spelling of a ship's or plane's template name.
    static std::string getCanonicalTypeName(const TLUnit& unit);

    // Basic parameters: read once per template name for the whole run.
    static bool initBasicParamsForUnitFromFile(const std::string& templateName, const std::string& section);
    static TLUnitTemplateInfo* getTemplateInfo(const std::string& templateName);
    // Every template's file, failure and basic parameters, and every missing
    // mesh, are found once per run; a process that changes its data between
    // battles forgets them.
    // Only while no unit lives: units point at their basic parameters.
    static void forgetTemplates();
    static const TLUnitTemplateInfo& getDefaultTemplateInfo();

    // Lookups (TLUnitManagerQueries.cpp).  Each walks the registry in name
    // order, clears `out` when given and answers the number of matches also
    // without it.  "My" and "enemy" mean the local side: in a network game
    // those answers differ between machines, which the lookups log.
    using UnitVector = std::vector<TLUnit*>;
    // Player -1 means every player.
    std::int32_t getAllUnits(UnitVector* out, std::int32_t player) const;
    // Every unit the test accepts; `out` is cleared and made room for
    // `reserve` units first.
    void collectUnitsWhere(const std::function<bool(const TLUnit&)>& test, UnitVector& out,
                           std::size_t reserve) const;
    // "Ship", "Air" and "All" (any case) or a template name.
    std::int32_t getAllMyUnitsWithType(const std::string& type, UnitVector* out) const;
    std::int32_t getAllEnemyUnitsWithType(const std::string& type, UnitVector* out) const;
    std::int32_t getAllEnemyShipUnits(UnitVector* out) const;
    // The aircraft type is compared ignoring case; empty takes every type.
    std::int32_t getAllEnemyAirUnits(UnitVector* out, const std::string& type) const;
    std::int32_t getShipsAndPlanes(UnitVector* out, std::int32_t player) const;
    // With `selectableOnly` every ship is counted, the selectable ones kept.
    std::int32_t getMyShips(UnitVector* out, bool selectableOnly) const;
    // Player -1 means the local side.
    std::int32_t getPlanesByType(UnitVector* out, const std::string& type, bool selectableOnly,
                                 std::int32_t player) const;
    // Health below half.
    std::int32_t getDamagedUnitsWithType(const std::string& type, UnitVector* out, bool enemy) const;
    std::int32_t countAliveUnits(std::int32_t player, bool withGround) const;
    // Armed aircraft of the player (-1: every player) that have fired off
    // everything: living ones still in the battle, and those that still
    // hold rounds, dead or gone included.
    std::int32_t getPlanesWithoutAmmo(std::int32_t player, UnitVector* out) const;
    std::int32_t countPlanesWithAmmo(std::int32_t player) const;

    // A battle for a base (TLUnitManagerBase.cpp): the landing zone is the
    // area "LandingZone"; without it no unit stands inside.
    std::int32_t getShipsInLandingZone(std::int32_t player, UnitVector* out) const;
    // The player's living units of any kind inside the landing zone.
    std::int32_t getUnitsInLandingZone(std::int32_t player, UnitVector* out) const;
    // Men of `kind` (0 to 3; 4 every kind) in the crews of the player's
    // units (-1: every player), only those inside the landing zone with
    // `inLandingZone`; -1 for another kind.  `meanExperience` is the mean
    // over the crews that have such men, at most 1, and 0 without one.
    std::int32_t countMen(int kind, std::int32_t player, float& meanExperience, bool inLandingZone) const;
    // The base's gun units into its records: the health of a living one,
    // and for a dead or missing one the record removed and its building's
    // men killed.  Nothing outside a battle for a base.
    void reportGroundDefences() const;
    // The base's buildings (its "Buildings" record: "AAGun", "AAMissile",
    // "Artillery" and "Airport", each with its own "Buildings") decide the
    // map's defences: each placeholder gun, bunker or launcher is replaced by
    // a unit for one building of its kind (filed in GroundUnitsStrateg) or
    // removed, as is every other ground unit not yet filed there; without an
    // airport the map's airfields go too, catapults apart.  In
    // TLUnitManagerBaseDefences.cpp.
    void placeBaseDefences(const ObjectAttributeRef& buildings);
    // Zero and false for a name never counted.
    bool getPlayerLosses(const std::string& name, std::int32_t& count) const;
    bool getEnemyLosses(const std::string& name, std::int32_t& count) const;
    float getPlayerDamageMultiplier() const;
    // Reads only the network battle's parameters and the two players.
    bool areUnitsEnemies(const TLUnit& a, const TLUnit& b) const;
    bool arePlayersEnemies(std::int32_t a, std::int32_t b) const;
    // The players among those the grid tells apart whose units are enemies
    // of `player`'s, for a grid search that passes over the others.
    TLUnitGrid::Players enemyPlayersOf(std::int32_t player) const;
    Ogre::Entity* getDirectUnitArrow() const;
    Ogre::Entity* getDirectSubUnitTargetArrow() const;
    // The line batch on the marker of that name, which draws the units'
    // order and gun lines; null for any other name.
    LineBatch* getLineBatch(const std::string& name) const;

    // Airfields (TLUnitManagerAirfields.cpp), walked in name order.
    // The player's living aircraft that are neither parked nor gone, and
    // those his airfields are launching.
    std::int32_t countPlayerPlanes(std::int32_t player) const;
    // The local side's ships still fighting: neither dead, ground units nor
    // gone from the battle (TLUnitManagerCounters.cpp).
    std::int32_t countMySideShips() const;
    // Null when the player has none.
    TLAirstripUnit* getFirstAirfield(std::int32_t player) const;
    // The airfields of the player (-1: every player) that take in a seaplane
    // settled on the water: water airfields, and unless `onlyWater` the
    // catapults free for one.  Clears `out`; answers the count.
    std::int32_t getReadyAirfields(std::int32_t player, std::vector<TLAirstripUnit*>& out, bool onlyWater);
    // Shows (a value other than 0) or hides the water-landing areas of
    // those airfields.
    void notifyReadyAirfields(std::int32_t player, std::int32_t value, bool onlyWater);

    // Switches over the registry in name order; a negative player means
    // every player.
    void setUnitsCanFire(std::int32_t player, bool enable);
    void setGroundUnitsFire(std::int32_t player, bool enable);
    void setFoolKoef(std::int32_t player, float value);
    void setFoolNoMove(std::int32_t player, bool value);
    void setUnitsVisible(std::int32_t player, bool visible);
    void toggleUnitsSwitch();

    // Contact tests (TLUnitManagerContact.cpp).  A null `a` stands for a
    // point at `position` without extent.
    bool areUnitsIntersecting(const TLUnit* a, const TLUnit& b, float margin, const Ogre::Vector3& position,
                              bool byComponents) const;
    // The unit has met the ground or the sea floor this step.
    bool isUnitIntersectWithLand(const TLUnit& unit) const;

    // Hits and blasts (TLUnitManagerImpact.cpp).  The step's test of one
    // candidate: what it touches is damaged and killed by its kind's rules,
    // and a projectile that hit is marked for removal.
    void checkUnitIntersection(TLUnit& projectile);
    // Ships and aircraft within `radius` of `centre` take the blast of
    // `power`, the full share up to `innerRadius`; a radius below -0.1 lets
    // the first aircraft switch the call to the air blast's reach.
    void makeGlobalBombExplosion(const Ogre::Vector3& centre, float radius, float power, float innerRadius,
                                 bool byBombDamage, TLUnit* bomb, std::int32_t player);
    // Submarines near the depth charge are damaged; the charge is marked
    // for removal.
    void makeDeepBombExplosion(TLUnit& charge);

    // Picking, shot tests and the cursor (TLUnitManagerPick.cpp).  What
    // the camera and the cursor show is local to this machine: picks never
    // change the battle, and an order made from one names its units.
    // What a pick may find: aircraft (0x80) and ships (0x40).
    static constexpr std::uint32_t PICK_FLAGS = 0x80 | 0x40;
    // Appends the units the ray passes, in active-list order.
    void getUnitsOnRay(TLRayQuery& query) const;
    // The unit under the screen point `cursor` (relative x and y, 0) nearest
    // to it on the screen; null without a camera or a world point there.
    // A player of 0 or more limits the pick to his units, or with
    // `enemyOnly` to everybody else's.
    TLUnit* pickUnit(std::int32_t player, const Ogre::Vector3& cursor, const TLUnit* exclude, float extraRadius,
                     float minDistance, bool iconTest, bool enemyOnly, float percent) const;
    // pickUnit at the mouse cursor; null without a cursor overlay.
    TLUnit* getUnitUnderCursor(std::int32_t player, const TLUnit* exclude, float extraRadius, bool enemyOnly) const;
    // The shot, turned towards `unit` as the shooter aims at it, meets the
    // unit's sphere.
    bool shotHits(TLUnit& unit, const TLShotQuery& query) const;
    // Appends every unit of the active list that the shot meets.
    void getUnitsOnShot(TLShotQuery& query) const;
    // The aircraft within `range` of `shooter` horizontally whose sphere the
    // ray meets ahead of it, in the grid's order.
    void getAircraftOnBurst(const TLUnit& shooter, const Ogre::Ray& ray, float range, std::vector<TLUnit*>& out) const;
    // Guns may hit units of their own player.
    bool isFriendlyFire() const { return mFriendlyFire; }
    void setFriendlyFire(bool on) { mFriendlyFire = on; }
    // The chance share above which a drawn shot of an aircraft misses:
    // fixed for network play, else read from the profile once per run.
    static float getShotMissThreshold();
    static void forgetShotMissThreshold();
    // Types 0 default, 1 attack, 2 union, 3 guarding, 4 rotate.
    void setCursor(std::int32_t type);
    void updateCursor();
    // Whether the local player may give his selection orders.
    bool canCommandSelection();

    // Orders to many units (TLUnitManagerOrders.cpp).  The result is the
    // list's size.
    std::int32_t sendUnitsToPoint(const UnitVector& units, const Ogre::Vector3& position, bool removeOnArrival);
    // Mounted units of their carrier's player drop their targets.
    void resetSubUnitTargets();

    // Visibility (TLUnitManagerVisibility.cpp).  Which ships and aircraft
    // each player sees, and the two summary switches of the local side;
    // the step runs it when its draw says so.  Draws once for the
    // nearest-enemy distances.
    void updateVisibility();
    // "DistanceToFirstEnemy" of every listed unit without a parent: -1
    // without an enemy, at most 10000.
    void updateDistanceToFirstEnemy();

    // The battle placer as the computer players' control sees it; null
    // while there is none.  Not owned.
    TLBattlePlacerView* getBattlePlacer() const { return mBattlePlacer; }
    void setBattlePlacer(TLBattlePlacerView* placer) { mBattlePlacer = placer; }

    // Links, losses, frags and deaths (TLUnitManagerCounters.cpp).
    void addLink(const std::string& from, const std::string& to);
    void removeLink(const std::string& from, const std::string& to);
    void removeAllLinksFrom(const std::string& from);
    bool isLinked(const std::string& from, const std::string& to) const;
    void getLinkedUnits(const std::string& from, std::vector<std::string>& out) const;
    void getUnitsLinkingTo(const std::string& to, std::vector<std::string>& out) const;
    // A dead ship or aircraft counts for its side.
    void addLoss(const TLUnit& unit);
    // What kinds 34 and 35 run on every machine.
    void addFrag(std::int32_t slot, std::int32_t value);
    void addDeath(std::int32_t slot, std::int32_t value);
    // A player outside 0..7 reads slot 8.
    std::int32_t getFrags(std::int32_t player) const;
    std::int32_t getDeaths(std::int32_t player) const;
    // Only the host sends in a network game; single play adds at once.
    void sendFrag(std::int32_t player, std::int32_t value);
    void sendDeath(std::int32_t player, std::int32_t value);

    // The battle save's section (TLUnitManagerSave.cpp).  The six settings
    // stay bound to the section, so a later change shows when it is
    // written.  Both answer false on the first part that fails.
    void bindSettings(const ObjectAttributeRef& section, bool loadValues);
    bool save(const ObjectAttributeRef& section);
    bool load(const ObjectAttributeRef& section);
    // After a battle's load, once every unit exists again: every unit of the
    // registry, mounted ones included, in name order turns the names it saved
    // into units.  False when one fails (logged); the others still resolve.
    bool resolveAllLinks();
    // While a battle's units load: whether its save holds a unit of this
    // name of its own.  A carrier's modification makes again every mounted
    // unit, also those the saved battle had already set loose or lost.
    bool isLoadingUnits() const { return mLoadingUnits; }
    bool holdsSavedUnit(const std::string& name) const { return mSavedUnitNames.count(name) != 0; }

    // A map's layout file (TLUnitManagerLayout.cpp): the units of the map
    // with what it takes to make them again.  The other parts of a map
    // (rivers, forests, static objects) belong to managers this battle does
    // not have, so a layout holds units only and their sections are skipped
    // when read.  False when the file cannot be written.
    bool saveUnits(const std::string& path);
    // Adds the layout's units to the battle; a missing file changes nothing.
    void restore(const std::string& path);
    // The unit one layout object describes, made for no player; null when
    // it is skipped: a name already a unit, "Groups" or "autoname…", no
    // prototype, one that `deprecated` marks true, one an object source
    // takes, or one the level cannot make.
    TLUnit* loadMapObject(const ObjectAttributeRef& description,
                          const ObjectAttributeRef& deprecated = ObjectAttributeRef());
    // Files the unit under its template's "HouseTemplate", when it has one.
    void addToHouseIndex(const TLUnit& unit);

    float BomberAccuracy = 150.0f;
    bool HaveVisibleEnemyUnits = false;
    bool EnemyHaveVisibleMyUnits = false;
    std::map<std::string, std::vector<std::string>> LinkBetweenUnits;
    std::map<std::string, std::string> GroundUnitsStrateg;
    std::map<std::string, std::int32_t> PlayerLosses;
    std::map<std::string, std::int32_t> EnemyLosses;
    bool SelfDamaging = false;
    float PlayerDamageMultiplier = 0.75f;
    std::int32_t ForcedCursorMode = 0;
    std::string ScriptOnSelectByHotKey;
    std::string ScriptOnUnitDeath;
    bool ShowRanges = false;
    bool ShowRangesMomentary = false;
    std::array<std::int32_t, PLAYER_SLOTS> Frags{};
    std::array<std::int32_t, PLAYER_SLOTS> Deaths{};
    std::map<std::string, std::vector<std::string>> HouseIndex;
    std::int32_t CurrentCursorType = 0;
    bool ShowUnits = false;
    bool ShowDirections = false;
    bool ShowDirectionsMomentary = false;
    // While on, selected units show no order lines unless they always do.
    bool HideOrderLines = false;
    bool isDirectionDisplayOn() const { return ShowDirections || ShowDirectionsMomentary; }

private:
    // The unit met the ground: a battle for a base hears of the burst.
    static bool metLand(const TLUnit& unit);
    // The layout's remaining objects as units, in name order.
    void restoreMapUnits(const ObjectAttributeRef& layout);
    void saveCounters(const ObjectAttributeRef& section) const;
    void loadCounters(const ObjectAttributeRef& section);
    void saveLinks(const ObjectAttributeRef& section) const;
    void loadLinks(const ObjectAttributeRef& section);
    bool saveGroups(const ObjectAttributeRef& section) const;
    // Each top-level unit, in name order, into a detached "Units".
    bool saveUnitNodes(ObjectAttributeRef& units) const;
    bool loadUnits(const ObjectAttributeRef& section);
    bool loadUnit(const std::string& name, const ObjectAttributeRef& node);
    // The units a load made and left out again leave the lists at once.
    void dropUnitsLeftOut();
    void saveOrders(const ObjectAttributeRef& section) const;
    void loadOrders(const ObjectAttributeRef& section);
    void loadPlayerOrders(const ObjectAttributeRef& section);
    bool loadGroups(const ObjectAttributeRef& section);
    // The rest of the clicked aircraft's flight (its leader and every
    // aircraft naming that leader) joins the player's selection, each by a
    // selection command of its own, in name order.
    void selectFlightOf(std::int32_t player, const TLUnit& plane);
    void readSizeClasses();
    void createMarker(const std::string& name, const std::string& mesh, std::uint8_t renderQueue);
    // While a direction display is on, a top-level unit draws its order lines.
    void drawDirections(TLUnit& unit) const;
    void destroyMarkers();
    TLUnitRef buildUnit(std::int32_t kind, const std::string& unitName, const ObjectAttributeRef& templateNode,
                        Ogre::SceneNode* parent);
    std::int32_t groupManagerIndex(std::int32_t player) const;
    // Where the name's entry is or belongs in mUnitsInNameOrder.
    std::size_t nameOrderIndex(const std::string& name) const;
    void registerUnit(const std::string& name, const TLUnitRef& unit);
    // False when the entry at `index` was erased, so that the unit sliding
    // into its place is visited next.
    bool visitUnit(std::size_t index, float dt, bool editor);
    void eraseRemovedUnit(std::size_t index);
    // The units of list entries start..end leave: the registry, the grid,
    // then the units themselves; their entries stay, empty.
    void releaseRun(std::size_t start, std::size_t end);
    void testIntersections();
    // The step's hit tests ask the grid for what a candidate may touch
    // instead of walking every active unit for each (TLUnitManagerImpact.cpp).
    void prepareImpactScan();
    // The active units a candidate may touch, in active-list order: all of
    // them outside a prepared pass or once the list has changed in it.
    void impactNeighbours(const TLUnit& candidate, std::vector<TLUnit*>& out) const;
    void applyHits(TLUnit& projectile, const std::vector<TLUnitComponent*>& hits);
    void removeFinishedUnits();
    // Takes the unit out of every selection that holds it.
    void dropFromSelections(TLUnit& unit);
    bool rectCatches(const TLUnit& unit, const TLRectQuery& query) const;
    // `deploying`: only units of player `side` are caught.
    void collectUnitsInRect(TLRectQuery& query, bool deploying, std::int32_t side) const;
    bool rayCatches(const TLUnit& unit, const TLRayQuery& query) const;
    bool isPickCandidate(const TLUnit& unit, std::int32_t player, const TLUnit* exclude, float minDistance,
                         bool enemyOnly, const Ogre::Vector3& eye) const;
    bool qualifiesForHotKey(const TLUnit& unit, bool onlyOnScreen) const;
    void finishHotKeySelection();
    ObjectAttributeRef playerListNode(std::int32_t player) const;
    // Every registered unit that passes `test`, in name order.
    std::int32_t collectUnits(UnitVector* out, const std::function<bool(const TLUnit&)>& test) const;
    std::int32_t unitsWithTemplate(const std::string& type, UnitVector* out, bool enemy) const;
    Ogre::Entity* markerEntity(const std::string& name) const;
    void addCounter(std::array<std::int32_t, PLAYER_SLOTS>& counters, std::int32_t slot, std::int32_t value);
    void sendCounter(bool frag, std::int32_t player, std::int32_t value);

    Ogre::SceneManager* mScene;
    Ogre::SceneNode* mUnitRoot;
    std::unique_ptr<TLPlaneFormation> mPlaneFormation;
    std::int32_t mCurrentKind = KIND_DEFAULT;
    std::map<std::string, SharedRef<TLSizeClass>> mSizeClasses;
    std::vector<TLUnitRef> mUpdateList;
    TLUnitGrid mUnitGrid;
    bool mLoadingUnits = false;
    std::set<std::string> mSavedUnitNames;
    bool mFriendlyFire = false;
    ObjectAttributeRef mParams;
    ObjectAttributeRef mTemplates;
    std::map<std::string, TLUnitRef> mUnits;
    // The same entries found by a hash of the name: the step asks for units
    // by name often enough that a walk down a tree of hundreds of long,
    // alike names becomes a row of waits for memory.  Keys view the map's
    // own keys and values point to its entries, which stay in place for as
    // long as they are registered.
    std::unordered_map<std::string_view, const TLUnitRef*> mUnitIndex;
    // Entry for entry the map's units and keys, in the map's order.
    std::vector<TLUnit*> mUnitsInNameOrder;
    std::vector<const std::string*> mNameOrderKeys;
    std::vector<TLObjectSource*> mObjectSources;
    ObjectAttributeRef mGroups;
    std::vector<TLUnit*> mActiveUnits;
    std::vector<TLUnit*> mActiveAircraft;
    bool mActiveAircraftReady = false;
    std::array<std::unique_ptr<TLPlayerUnits>, PLAYER_SLOTS> mPlayerUnits;
    std::array<std::unique_ptr<TLGroupManager>, PLAYER_SLOTS> mGroupManagers;
    std::array<TLUnitSelection, PLAYER_SLOTS> mSelection;
    std::vector<TLSelectionListener*> mSelectionListeners;
    std::array<std::map<std::string, SharedRef<TLUnitList>>, PLAYER_SLOTS> mUnitLists;
    struct Marker
    {
        std::string name;
        Ogre::SceneNode* node = nullptr;
        Ogre::Entity* entity = nullptr;
        // Over a vertex buffer of its own: the lines of a battle never
        // share the room of the campaign map's batches.
        std::unique_ptr<LineBatch> lines;
    };
    std::vector<Marker> mMarkers;
    Ogre::SceneNode* mEffectsNode = nullptr;
    // Storage of one step, empty between steps.
    std::vector<TLUnitRef> mIntersectionCandidates;
    std::vector<TLUnitRef> mFinishedUnits;
    IntersectionTest mIntersectionTest;
    // What one pass of hit tests knows of the active list: each unit with
    // its place in it (sorted by address), the ones the grid does not file,
    // and the largest bounding radius.
    struct ImpactScan
    {
        bool ready = false;
        float widest = 0.0f;
        // The active units by address with their places in the list; sorted
        // again only after the list changed.
        std::vector<std::pair<const TLUnit*, std::size_t>> places;
        bool placesCurrent = false;
        std::vector<std::pair<std::size_t, TLUnit*>> unfiled;
    };
    ImpactScan mImpactScan;
    TLBattlePlacerView* mBattlePlacer = nullptr;
    // The sight circles of one visibility pass, per player slot; kept for
    // their storage.
    struct SightLists
    {
        TLSightCover surface;
        TLSightCover submarine;
    };
    std::array<SightLists, PLAYER_SLOTS> mSight;
    void collectSight();
    void applySight();
    bool isInSight(const Ogre::Vector3& position, const TLSightCover& sight) const;
};

extern TLUnitManager* theTLUnitManager;
