#pragma once

#include "MovableFormation.h"
#include "ScriptTarget.h"
#include "SharedRef.h"
#include "TrackedObject.h"
#include "TrackingRef.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

class CargoHold;
class SLMen;
class SLPerson;
class SLBase;
class SLDocker;
class SLEnemyFinder;
class SLFormationAction;
class SLFuelManager;
class SLScoutManager;
class SLUnit;
class SLZone;

// Kinds of a formation, derived from its units and children.
enum SLFormationKind : std::int32_t
{
    FK_NONE = 0,
    FK_AIR = 1,
    FK_SEA = 2,
    FK_CARRIER_GROUP = 3
};

// The crews of a formation's tree as the windows show them: sums over the
// units, the crew experience a mean per unit and the mood weighed by men
// (0 when nobody is aboard).
struct FormationCrewSummary
{
    std::int32_t airplaneMinCrew = 0;
    std::int32_t shipMinCrew = 0;
    std::int32_t airplaneCrew = 0;
    std::int32_t shipCrew = 0;
    std::int32_t airplaneCrewPresent = 0;
    std::int32_t shipCrewPresent = 0;
    std::int32_t passengerPlaces = 0;
    std::int32_t extraMen = 0;
    std::int32_t persons = 0;
    float experience = 0.0f;
    float mood = 0.0f;
};

// The state of a formation's units as the windows show it.  Fractions run
// from 0 to 1; the change times are strategic minutes.
struct SLFormationFAH
{
    float totalFuel = 0.0f;
    float fuelFraction = 0.0f;
    float smallestFuelFraction = 0.0f;
    float ammoFraction = 0.0f;
    float healthFraction = 0.0f;
    float mood = 0.0f;
    std::int32_t longestUpgrade = 0;
    std::int32_t longestAmmoChange = 0;
};

// What the player commands on the strategic map: a tree of formations holding
// ships and airplanes by id.  A root formation stands on the map; children
// hold units or further children, and an air group belongs to its carrier's
// formation.  The formation keeps the derived values every window, order and
// battle reads (kind, counts, speed, ranges, level, the ids of every unit of
// its tree).  The formation manager creates and deletes formations and finds
// them by id; parents know their children only through the tracked set of
// children, children their parent only by id.  Script objects of a formation
// find nothing once it is gone.  Main thread only.
class SLFormation : public MovableFormation, public ScriptTarget
{
public:
    static constexpr std::int32_t invalid_battle_id = -1;
    // Problem flags the derived values keep: no units here, and an empty root.
    static constexpr std::uint32_t PROBLEM_NO_UNITS = 0x04;
    static constexpr std::uint32_t PROBLEM_EMPTY_ROOT = 0x08;
    // Marks the base window's join gives: the formation may not take part,
    // it is already joined, and it may be carried as a transport's cargo.
    static constexpr std::uint32_t PROBLEM_JOIN_REFUSED = 0x40;
    static constexpr std::uint32_t PROBLEM_JOINED = 0x80;
    static constexpr std::uint32_t PROBLEM_POSSIBLE_TRANSPORT = 0x200;

    // `typeNode` is the formation type's node under "Formations" (may be
    // null).  Only the formation manager constructs formations.
    SLFormation(std::int32_t id, const ObjectAttributeRef& typeNode);
    // Destroys the children that are not flying away, and releases the air
    // group's carrier.
    ~SLFormation() override;

    // The formation by id through the formation manager; null without one.
    static SLFormation* find(std::int32_t id);

    // Whether an activity of SLActivityKind may start: the tree must hold
    // units and stand on a base, and one unit must be able to.
    bool canPerform(std::uint32_t activity) const override;

    // False (logged) for an id without a unit, and for an airplane that its
    // carrier's air group has no room for.  A unit carrying an air group
    // brings it along as a child.  `onBase` allows a carrier joining on a
    // base to take its air group there.
    bool addUnit(std::int32_t unitId, bool onBase);
    // An id not held does nothing; `update` refreshes the whole tree.
    void removeUnit(std::int32_t unitId, bool update);

    // Recomputes the derived values of this formation and, first, of every
    // child; on the root it refreshes the whole tree.
    void updateParams();
    // updateParams on the root; nothing when a formation on the way up is gone.
    void updateRootParams();
    // The flags of the units merged into the tree's (mode 0 from the root,
    // 1 upwards, 2 downwards); the formation's flags after the change.
    std::uint32_t updateProblems(std::int32_t mode);

    // Null does nothing.  The child stops being a root and loses its own
    // task and heading.
    void attachChild(SLFormation* child);
    // The child becomes a root where the tree's root stands; an air group
    // leaves its carrier.
    void detachChild(SLFormation* child, bool unused = false);
    // -1 for a root.  Otherwise the formation becomes a root; with
    // `destroyEmptyParents` the parents left without units and children are
    // destroyed up the tree.  The formation's problem flags.
    std::int32_t leaveParent(bool destroyEmptyParents);

    // "Formation<id>" under `parent`: the lower layers, the formation's own
    // values, its units and children by id, its finder, commander, remote
    // parent and scouts.  False only for a null parent.
    bool save(const ObjectAttributeRef& parent) const override;
    // False when `parent` lacks "Formation<id>" or the finder's or scouts'
    // section is unreadable.  Children and the remote parent are found
    // through the formation manager, which must have made every formation
    // of the save first; ids that name none are skipped.
    bool load(const ObjectAttributeRef& parent) override;
    // "Formation_<id>" as a battle hands it to the tactical level: a root
    // with its map position and course, a child with its parent's name, then
    // the type name and the records of its children and units.  Not attached.
    ObjectAttributeRef writeBattleInfo() const;

    // Puts the unit into the first formation of this tree (this one, then the
    // children by id) whose contents still have room for its type; remote
    // children and what hangs below them take nothing.  `testOnly` only
    // tells whether there is room.
    bool placeUnitByContents(const std::string& unitType, std::int32_t unitId, bool testOnly);
    // Completes a new formation from its contents: the missing children
    // through the owner's strategist and, `withUnits`, the missing units of
    // the owner's country with the air groups their carriers hold.
    void fillFromContents(bool withUnits);
    // On a base only: the base's unformed units that the contents have room
    // for join the tree, in id order.
    void reinforceFromBase();
    // Whether the tree, or the contents of an empty formation's type, holds
    // a unit that stands on land or water by itself.
    bool hasSurfaceBasing() const;

    // Its own id for a root; -1 when a formation on the way up is gone.
    std::int32_t getRootFormationId() const;
    // Null when a formation on the way up is gone.
    SLFormation* getRootFormation() const;
    // A child stands where its root stands.
    void getPosition(float& x, float& y) const;
    // The carrier of the first air group from here up; null at the root.
    SharedRef<SLUnit> findCarrier() const;

    // The "Passengers" of the type of every ship of the tree.
    std::int32_t getPassengerCapacity() const;

    // With no list the ids of the whole tree gather in this formation's
    // list and the lists below stay empty; with one they gather there and
    // every list of the tree stays empty until the next updateParams.
    void collectUnitIds(std::vector<std::int32_t>* ids);
    // This formation or one of its tree; null for any other id.
    SLFormation* findFormation(std::int32_t id);
    // Every formation below this one, each before its own children.
    void collectDescendants(std::vector<SLFormation*>& formations) const;
    // The air groups of a mixed tree, through its mixed children.
    void collectAirGroups(std::vector<SLFormation*>& groups) const;
    // The units of the tree outside its air formations: those burn fuel as
    // ships do.
    void collectNonAirUnitIds(std::vector<std::int32_t>& ids) const;
    // The own units of the first mixed formation above this one; none when
    // a formation on the way up is gone.
    void getCarrierUnits(std::vector<SharedRef<SLUnit>>& units) const;
    // Adds the tree's units of the types "Tanker" and "Transport".
    void countTankersAndTransports(std::int32_t& tankers, std::int32_t& transports) const;
    // Everything the tree's holds carry, put into `hold`.
    void sumCargo(CargoHold& hold) const;
    // `amounts` becomes the tree's ammunition templates summed, times `factor`.
    void collectAmmoTemplates(std::map<std::string, float>& amounts, float factor) const;
    // `counts` less one for every unit of the tree under its unit type, after
    // the formation type's full contents were added: what is above 0 is
    // missing.
    void getMissingUnits(std::map<std::string, std::int32_t>& counts) const;
    std::int32_t getFreeMenCapacity() const;
    // Never for an air formation.
    bool hasFreeAirplanePlaces() const;
    // Whether one of this formation's own carriers of that group's type
    // still has no group of it among the children.
    bool existEmptyCarrier(const SLFormation& airGroup) const;

    // Fuel by sums, ammunition and health by means over the tree's units;
    // null outputs are skipped.  All 0 without units; a unit that is gone is
    // logged and counts as empty.
    void getFAH(float* fuel, float* ammo, float* health) const;
    // The windows' record; left as it was without units.
    void getFAH(SLFormationFAH& record) const;
    // Fuel, ammunition and health all at least half.
    bool isCombatReady() const;
    // Enough ammunition to hurt (above a quarter) and fuel to get there and
    // back (above 0.3).
    bool isReadyForStrike() const;
    // The status key all the units share, "IDS_Status_Loading_Unloading"
    // for loading beside unloading, else "IDS_NotDefined".  `keys` gets
    // every status found.
    std::string getUnitsStatus(std::set<std::string>& keys) const;
    // Units that cannot do the activity the key stands for keep theirs, as
    // do busy units with `onlyIdle`.
    void setUnitsStatus(const std::string& key, bool onlyIdle);

    // The whole tree changes hands: units and children follow, the new
    // owner's strategist lists it (a root among its roots too) and the old
    // owner's forgets it, the enemy finder starts afresh for the owner, and
    // a formation still without a number gets the owner's next one.  Given
    // to any player but the local one it may send air strikes from then on.
    void setPlayerId(std::uint8_t playerId);

    // Sets the owner alone (the player's lists and numbering come with the
    // change of hands).
    void setOwner(std::uint8_t playerId) { mPlayerId = playerId; }

    // Map units the formation can still go at its speed: the tankers' oil
    // shared among its ships, else the range of the driest unit.  Carried
    // airplanes do not count.
    float getFuelRange() const override;
    // Whether the straight way to the point is longer than the fuel range:
    // a move there goes by a base to refuel first.
    bool needsFuelStopFor(const Ogre::Vector2& point) const;
    // Sends the formation along a path over water to the point.  Beyond its
    // fuel range it goes by one of the owner's bases to refuel instead.
    // With `onlyTest` nothing changes.  False when the point cannot be
    // reached, or while a problem holds the formation on its base.
    bool moveTo(float x, float y, bool onlyTest);
    // The orders that take a formation to a base and refuel it there, in
    // the order they run ("GoToBase", then "FuellingOnBase", unless a test
    // puts others in their place; the previous maker is returned).  Without
    // a maker, or null orders, no formation is sent to refuel.
    using RefuelOrders = std::function<std::pair<std::unique_ptr<SLFormationAction>,
                                                 std::unique_ptr<SLFormationAction>>(SLFormation&, std::int32_t baseId)>;
    static RefuelOrders setRefuelOrders(RefuelOrders orders);
    // The installed orders to refuel on the base; both null without them.
    static std::pair<std::unique_ptr<SLFormationAction>, std::unique_ptr<SLFormationAction>>
    makeRefuelOrders(SLFormation& formation, std::int32_t baseId);

    // The formation puts out to sea from its base where the base stands:
    // shown again to whoever may see it, its units' rest and training over.
    // False when it stands on no base.
    bool leaveBase();

    // Takes the men `request` asks for out of the units in order: of their
    // crew kind only those beyond the crew (mode 0), beyond the minimum
    // crew (1) or all (2), of other kinds all; any other mode takes none of
    // the crew kind.  A unit already below the mode's limit ends the whole
    // removal with an error.  `request` keeps what could not be taken;
    // `taken`, when given, gets what was.
    static void removeMen(const std::vector<SharedRef<SLUnit>>& units, SLMen& request, std::int32_t mode,
                          SLMen* taken = nullptr);
    // "add": the units take men of `pool` into minimum crews, then full
    // crews, then passenger places; "remove": the units give up the men of
    // `pool`, extra men first, crews last.  `pool` is never changed: `moved`
    // gets exactly the men that went aboard or came off, and the caller
    // moves those on the other side.
    void exchangeMen(const SLMen& pool, const std::string& direction, SLMen& moved) const;
    // Adds every unit's men to `pool`; the units keep theirs.
    void collectMen(SLMen& pool) const;
    // Every unit gets a full crew whose levels follow its nation.
    void assignCrews();
    // Units below their minimum crew take men of their crew kind from the
    // others, never taking a giver below its own minimum crew.
    void balanceCrews();
    // The tree's engineers go ashore, best first, as far as the base has
    // room; the number landed (0 at sea).
    std::int32_t landEngineers();
    void getCrewSummary(FormationCrewSummary& summary) const;
    // The persons aboard the tree's units, children first.
    void collectPersons(TrackedObject& persons) const;
    // The first unit of the kind (1 ship, 0 airplane) other than the
    // excluded one takes the person aboard; false when none qualifies.
    bool takePersonAboard(SLPerson& person, std::int32_t unitKind, std::int32_t excludedUnitId) const;

    // The person takes command of the formation, leaving the one he
    // commanded before: the crews of the tree gain experience and mood, the
    // more the nearer their formation stands to this one.  None, or the
    // present commander, changes nothing.  A rating the person lacks reads 0.
    void setCommander(SLPerson* person);
    // The commander goes and the crews give back what he gave them; crews
    // whose formation is gone lose their whole experience bonus.
    void removeCommander();

    // Whether this formation may found a base in the zone (none: only the
    // formation is asked): "CanFoundBase", else the reason the windows show
    // ("BaseAlreadyExist", "NoBase", "PlaneFoundation", "NeedEngineers",
    // "NeedMoneyUsa", "NeedMoneyJap").
    std::string checkBaseFoundation(const SLZone* zone) const;
    // The money the owner pays for a new base (by its nation); a price
    // missing from the configuration is logged and costs nothing.
    float getBaseFoundingCost() const;
    // On a base, engineers come aboard up to the passenger places, the best
    // first, leaving `keep` on the base; with `unloadSoldiers` the soldiers
    // aboard first go ashore as far as the base has room.  The men that go
    // aboard leave the base.  The engineers aboard afterwards.
    std::int32_t takeEngineersFromBase(bool unloadSoldiers, std::int32_t keep);
    // The same for soldiers, engineers going ashore; the soldiers aboard.
    std::int32_t takeSoldiersFromBase(bool unloadEngineers);

    // Whether `joining` may join this formation: "Ok", else the reason the
    // windows and the map show ("Failed", "Remote", "NoCarrier", "Partly",
    // "ShipToPlane", "LandToCarrier", "HLEqual", "BigToSmall").
    std::string checkJoin(SLFormation* joining);
    // Whether this carrier group can take the air group: "Ok", "Partly" or
    // "NoCarrier".
    std::string checkCarrierJoin(SLFormation& joining);
    // Only when checkJoin allows it: a formation of a lower hierarchy level
    // becomes a child, one of the same level hands over its children and
    // units and is destroyed, an air formation lands as an air group.
    void joinFormation(SLFormation* joining);
    // The air group lands on the first free carrier of its type in the tree
    // (and may lose aircraft doing so); without one, what fits by contents
    // moves into the tree and an emptied group is destroyed with delay.
    void addAirgroup(SLFormation& airGroup);
    // The source's units that the tree's contents have room for move into
    // it; `moved`, when given, gets them.  The source is no longer remote.
    void redistributeAirgroup(SLFormation& source, std::vector<SharedRef<SLUnit>>* moved);
    // An air group that flew off comes back to its remote parent in this
    // tree; false when it could not (it may then be spread over the tree).
    bool joinRemoteChild(SLFormation& child);
    // Aircraft crashing as the formation lands; `skill` 0.9 is a carrier
    // landing.  The units lost are destroyed; their number.
    std::int32_t landingLosses(float skill);
    // The tree's aircraft start changing their ammunition for that long; an
    // air formation then takes what it can from its base or its carriers.
    void changeAirplaneAmmo(std::int32_t minutes);
    // An air formation rearms and refuels from the base its root stands on
    // and, flying from a carrier group, from the carriers in turn.
    void supplyFromBase();
    // Every airplane takes the first of the rack variants listed under the
    // key ("RacksVsShip") that flies far enough and fills at least 40 % of
    // its ammunition from the base; at sea the variants are tried on what
    // the airplanes carry.  Units without a list are only supplied.
    void chooseRackVariants(const std::string& rackKey);
    // Minutes until the docks have done the tree's slowest unit at their
    // rate; 0 without units, and 0 (logged) when the docks move nothing.
    std::int32_t getDockingTime(const SLDocker& docks) const;

    // One step of the orders: the current one and every order running
    // beside it.  A finished order leaves its list before the script for
    // its name runs, and the next current one is activated; a failed
    // current order drops the whole queue.
    void executeActions(std::uint32_t minute);
    // Every 10 minutes the children's orders and unit changes, down the tree.
    void updateChildren(std::uint32_t minute);
    // Every 15 minutes at sea: the finder looks around, and a formation of
    // a player at war flees from a stronger root formation not in a battle
    // or attacks one, 6 hours after its last battle at the earliest.  A
    // formation of this computer's player reacts only while on patrol.
    void reactToEnemies(std::uint32_t minute);
    // Above 0 when this formation is expected to deal more damage to the
    // other than it takes, by the hit chances of the unit types.
    float getCombatAdvantage(const SLFormation& other) const;
    // A battle id takes the formation in (its task waits, it hides and its
    // scouts come back); -1 gives it back, crews balanced, shown again
    // when it was fighting at sea.
    void setBattle(std::int32_t battleId);
    // Every 20 minutes the airplanes' ammunition changes, every 70 the
    // units' modification changes count down; the last modification of the
    // tree to end is reported once.
    void updateUnitChanges(std::uint32_t minute);
    // How orders to flee from or attack an enemy are made: "RunningFromEnemy"
    // and "AttackFormation", unless a test puts others in their place (the
    // previous ones are returned); without them the formation does not react.
    struct EnemyReactions
    {
        std::function<std::unique_ptr<SLFormationAction>(SLFormation&)> flee;
        std::function<std::unique_ptr<SLFormationAction>(SLFormation&, SLFormation& enemy)> attack;
    };
    static EnemyReactions setEnemyReactions(EnemyReactions reactions);

    // On an own base the formation lies there hidden, without task, at the
    // base's place, and calls it home; true then.  An enemy's base is left
    // alone (warned of once) until battles can take the formation in.
    bool enterBase(std::int32_t baseId, bool changeAmmo);
    // An idle root at sea heads home: an air formation to its home or else
    // the owner's nearest base, another to its home while the owner still
    // has it, else the nearest.  Of the local player's formations only air
    // formations go by themselves.  A position off the board is corrected
    // to the base's.
    void updateBasing();
    // The order that takes a formation to a base: "GoToBase", unless a test
    // puts another in its place (the previous one is returned).
    using GoHomeOrder = std::function<std::unique_ptr<SLFormationAction>(SLFormation&, std::int32_t baseId)>;
    static GoHomeOrder setGoHomeOrder(GoHomeOrder order);
    // The units repair; a flying air formation only on a base.  Children
    // decide for themselves.
    void repair(float minutes, bool onBase);
    // The units' holds and loadouts are filled up.
    void refillUnits();

    // `minutes` of a training ("Theory", "Shooting", "Hard"; "Battle" for
    // every unit whatever it does) for the units at it, paid by the owner's
    // money and the base's oil and ammunition, never below 0.  True while
    // the training goes on: also while stores are missing or short, or the
    // base keeps its ammunition reserve (then nobody trains); false at sea.
    bool trainUnits(const std::string& training, float minutes);

    // Theory, shooting or hard training (2 to 4) starts beside the other
    // orders when the formation may do it and the order type exists; the
    // units show it.
    bool startTraining(std::uint32_t activity);
    // Every 10 minutes on a base: a computer player's units take soldiers
    // and engineers from the base (and ships sometimes oil) every 70; every
    // 100 the formation rests, and the local player's root trains when the
    // base trains automatically and can pay.
    void updateOnBase(std::uint32_t minute);

    // The ranges in geographic units; the range shown is the larger of them
    // in map units, and the marker shows it.
    void setRanges(float visualRange, float radarRange);
    // Calls every scout back: on a base the base's scouts of the tree, at
    // sea the formation's own.
    void releaseScouts();
    // A formation that leaves the board (onto a base, into a battle) leaves
    // the map's selection too.
    void deselectOnMap();
    // Only a problem holds a formation on its base.
    bool canTakeOrders() const { return mBaseId == -1 || mProblems == 0; }
    // The enemy formations its finder has found.
    TrackedObject& getEnemies() const;

    // The strategic minute of a root formation: its orders, march, fuel,
    // repairs, enemy reaction, weather and radio, and, once begun, always
    // its children's orders.  A child handed to it is refused (logged once)
    // and nothing changes.
    void update();
    // Every unit of the tree takes a chance part of `factor` as damage, but
    // a carrier group's airplanes are spared; wrecks are destroyed and an
    // emptied formation with delay.
    void makeDamage(float factor);
    // A cyclone of `strength` at `distance` damages a formation at sea.
    void sufferCyclone(float distance, float strength);
    // At sea and out of battle: the first enemy formation or base that
    // hears the formation's strongest transmitters gives it away briefly.
    void checkRadioInterception();
    // Whether the receivers of the tree pick up transmitters of those
    // powers at `position`.
    bool canHearRadio(const Ogre::Vector2& position, float powerHF, float powerVHF) const;
    // The transmitters with the best power for their sensitivity; 0 each
    // without any.
    void getRadioPowers(float& powerHF, float& powerVHF) const;
    // The carrier group's air groups fit to fly that reach a third of their
    // range take off and carry out the order's kind against its target,
    // while that target is still worth it.
    void sendAirGroupsToTarget(const Ogre::Vector2& target, const SLFormationAction& order);
    // A child air group flies off alone from its root's position; its
    // parent stays its remote parent.  Nothing for a root.
    void launchAsRemoteChild();
    // An idle air group flying from its carrier group heads back to the
    // group's root; one whose carrier group is gone flies on by itself.
    void returnToRemoteParent();

    std::int32_t getParentFormation() const { return mParentFormation; }
    std::int32_t getParentUnitId() const { return mParentUnitId; }
    void setParentUnitId(std::int32_t id) { mParentUnitId = id; }
    std::int32_t getCarrierId() const { return mCarrierId; }
    void setCarrierId(std::int32_t id) { mCarrierId = id; }
    std::int32_t getBattleId() const { return mBattleId; }
    void setBattleId(std::int32_t id) { mBattleId = id; }
    std::int32_t getLastBattleTime() const { return mLastBattleTime; }
    void setLastBattleTime(std::int32_t minute) { mLastBattleTime = minute; }
    std::int16_t getStaffCount() const { return mStaffCount; }
    void setStaffCount(std::int16_t count) { mStaffCount = count; }
    bool isRemoteChild() const { return mIsRemoteChild; }
    // A remote child flies away from `parent` (null: it no longer does).
    void setRemoteParent(SLFormation* parent);
    SLFormation* getRemoteParent() const { return mRemoteParent.getAs<SLFormation>(); }
    TrackingRef& getCommander() { return mCommander; }
    bool isAirAttackEnable() const { return mIsAirAttackEnable; }

    const std::set<std::int32_t>& getUnitsId() const { return mUnitsId; }
    std::int32_t getUnitsCount() const { return static_cast<std::int32_t>(mUnitsId.size()); }
    bool hasUnit(std::int32_t unitId) const { return mUnitsId.count(unitId) != 0; }
    // In ascending id order.
    std::vector<SLFormation*> getChildren() const { return mChildren->getTargetsAs<SLFormation>(); }
    TrackedObject& getChildFormations() { return *mChildren; }
    std::int32_t getChildsCount() const { return static_cast<std::int32_t>(mChildren->size()); }
    // Own units first, then each child's list in child-id order.
    const std::vector<std::int32_t>& getAllUnits() const { return mAllUnitsId; }
    const std::vector<std::int32_t>& getUnitTypeCounts() const { return mUnitTypeCounts; }

    std::int32_t getKind() const { return mKind; }
    std::int32_t getShipCount() const { return mShipCount; }
    std::int32_t getAirplaneCount() const { return mAirplaneCount; }
    std::int32_t getSubmarineCount() const { return mSubmarineCount; }
    std::int32_t getJammerCount() const { return mJammerCount; }
    std::uint8_t getLevel() const { return mLevel; }
    std::int32_t getMenTotal() const { return mMenTotal; }
    // Map units.
    float getSightRadius() const { return mSightRadius; }
    float getVisualRange() const { return mVisualRange; }
    float getRadarRange() const { return mRadarRange; }

    SLEnemyFinder& getEnemyFinder() const { return *mEnemyFinder; }
    SLFuelManager& getFuelManager() const { return *mFuelManager; }
    SLScoutManager& getScoutManager() const { return *mScoutManager; }
    // Action name to the script code run when such an action finishes.
    std::map<std::string, std::string>& getFuncOnAction() { return mFuncOnAction; }

private:
    // The configuration's radio range and the map's scale, as one
    // interception check asks every enemy formation with them.
    struct RadioScale
    {
        float range = 1.0f;
        float scale = 1.0f;
    };
    static RadioScale readRadioScale();
    bool canHearRadio(const RadioScale& radio, const Ogre::Vector2& position, float powerHF, float powerVHF) const;
    // The units of the whole tree in order; ids without a unit are left out.
    std::vector<SharedRef<SLUnit>> lookUpAllUnits() const;
    std::vector<SharedRef<SLUnit>> lookUpOwnUnits() const;
    void reportModificationsDone() const;
    std::int32_t findHomeBase() const;
    // True when the order of that type runs beside the others (now or
    // already); false, logged, for an unknown type.
    bool startParallelAction(const std::string& name);
    void manComputerUnits(SLBase& base);
    // Shooting needs a shooting range on the base, hard training an
    // upgraded one; other activities need nothing of the base.
    static bool baseAllowsTraining(std::int32_t baseId, std::uint32_t activity);
    bool trainEachUnit(const std::string& training, float minutes, std::array<float, 3>& left);
    void runOnActionScript(const std::string& actionName);
    void reactTo(SLFormation& enemy, std::uint32_t minute);
    void resetParams();
    void collectOwnUnits();
    void takeChildParams(SLFormation& child);
    void chooseRanges();
    SLFormation* findParent() const;
    bool airGroupIsFull(const SLUnit& airplane) const;
    void takeAirGroupOnBase(SLUnit& carrier);
    void releaseTutorialEntry() const;
    void destroyChildren();
    void exchangeSavedValues(const ObjectAttributeRef& section, bool loading);
    void loadChildFormations(const ObjectAttributeRef& section);
    // The formations the fuel manager takes fuel from ("FM_Escorts").
    void loadEscorts(const ObjectAttributeRef& section);
    bool isBelow(const SLFormation& ancestor) const;
    void loadCommander(const ObjectAttributeRef& section);
    struct ContentsFill;
    void fillFromContents(bool withUnits, ContentsFill& fill);
    void fillChildLine(const std::string& type, std::int32_t missing, bool withUnits, ContentsFill& fill);
    void fillUnitLine(const std::string& unitType, std::int32_t wanted);
    std::int32_t countUnitsOfType(const std::string& unitType) const;
    bool contentsHaveRoom(const std::string& unitType, std::int32_t unitId) const;
    void stepAfterOrders(std::uint32_t counter);
    void stepAtSea(std::uint32_t counter);
    // A carrier group's scouts out: every 5 counter minutes the ring moves
    // on, the marker's sight circle follows it, and a computer player at war
    // turns towards a weaker enemy the scouts have just found.
    void updateScouting(std::uint32_t counter);
    void turnTowardsScouted(const SLFormation& nearest);
    void launchAirStrike(std::uint32_t counter);
    void showToAllSeeing();
    bool isStrikeWorthIt(const SLFormationAction& order) const;
    void placeLaunchedGroup(const Ogre::Vector2& position);
    // Men of `kind` come aboard from the base, `unloadKind` (-1: none)
    // going ashore first.
    void loadMenFromBase(int kind, int unloadKind, std::int32_t keep);
    void unloadMenToBase(SLBase& base, int kind);
    // The rules of a join that follow the formations' kinds and levels.
    std::string checkAirJoinAtSea(SLFormation& joining);
    std::string checkJoinLevels(const SLFormation& joining) const;
    void mergeFormation(SLFormation& joining);
    // A carrier of the tree that names that air-group type and has none.
    SharedRef<SLUnit> findFreeCarrier(const std::string& groupType) const;
    // The local player hears of aircraft lost landing on this formation.
    void reportLandingLosses(SLFormation& airGroup, std::int32_t losses) const;
    void spreadReturningGroup(SLFormation& child);
    bool landsInBadWeather() const;

    std::int32_t mParentFormation = -1;
    std::int32_t mParentUnitId = -1;
    std::int32_t mCarrierId = -1;
    std::unique_ptr<TrackedObject> mChildren;
    std::set<std::int32_t> mUnitsId;
    std::unique_ptr<SLEnemyFinder> mEnemyFinder;
    std::int16_t mStaffCount = 0;
    std::int32_t mBattleId = invalid_battle_id;
    TrackingRef mCommander;
    bool mIsRemoteChild = false;
    TrackingRef mRemoteParent;
    std::int32_t mKind = FK_NONE;
    std::int32_t mShipCount = 0;
    std::int32_t mAirplaneCount = 0;
    std::int32_t mSubmarineCount = 0;
    std::unique_ptr<SLFuelManager> mFuelManager;
    std::unique_ptr<SLScoutManager> mScoutManager;
    bool mIsAirAttackEnable = false;
    std::int32_t mLastBattleTime = 0;
    std::uint8_t mLevel = 1;
    std::vector<std::int32_t> mAllUnitsId;
    std::vector<std::int32_t> mUnitTypeCounts;
    std::int32_t mMenTotal = 0;
    float mSightRadius = 100.0f;
    float mVisualRange = 1.0f;
    float mRadarRange = 0.0f;
    std::int32_t mJammerCount = 0;
    std::map<std::string, std::string> mFuncOnAction;
    bool mWarnedOfEnemyBase = false;
    bool mWarnedOfChildStep = false;
};

// Adds `factor` times the full contents of the formation type (unit type to
// count) to `counts`; nothing without a formation manager.
void addFormationTemplateContents(const std::string& typeName, std::int32_t factor,
                                  std::map<std::string, std::int32_t>& counts);
