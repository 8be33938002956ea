#pragma once

#include "MovableFormation.h"
#include "ScriptTarget.h"
#include "SharedRef.h"
#include "TrackedObject.h"
#include "TrackingRef.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class SLEnemyFinder;
class SLFuelManager;
class SLScoutManager;
class SLUnit;

// Kinds of a formation, derived from its units and children.
enum SLFormationKind : std::int32_t
{
    FK_NONE = 0,
    FK_AIR = 1,
    FK_SEA = 2,
    FK_CARRIER_GROUP = 3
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

    // Sets the owner alone (the player's lists and numbering come with the
    // change of hands).
    void setOwner(std::uint8_t playerId) { mPlayerId = playerId; }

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
    bool isBelow(const SLFormation& ancestor) const;
    void loadCommander(const ObjectAttributeRef& section);
    void fillFromContents(bool withUnits, std::size_t depth);
    void fillChildLine(const std::string& type, std::int32_t wanted, bool withUnits, std::size_t depth);
    void fillUnitLine(const std::string& unitType, std::int32_t wanted);
    std::int32_t countUnitsOfType(const std::string& unitType) const;
    bool contentsHaveRoom(const std::string& unitType, std::int32_t unitId) const;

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
};
