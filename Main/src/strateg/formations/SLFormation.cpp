/*
 * Keeps a tree of formations consistent as units and child formations join and leave, and computes
 * the values derived from it. Joining and leaving edit pairs of links that must agree: the
 * parent's set of children with the child's parent id, and the carrier's air group id with the
 * group's carrier id. A refresh climbs to the root, and from there updateParams gathers each
 * formation's own units and folds in its children's refreshed values. updateProblems then merges
 * the units' flags with the emptiness flags that updateParams left, so it has to run second. Units
 * and formations are looked up by id through their managers.
 */
#include "SLFormation.h"

#include "CargoHold.h"
#include "ConfigValues.h"
#include "Log.h"
#include "SLBase.h"
#include "SLBaseManager.h"
#include "SLEnemyFinder.h"
#include "SLFormationManager.h"
#include "SLFuelManager.h"
#include "SLHelpers.h"
#include "SLLevelHost.h"
#include "SLMainAI.h"
#include "SLMen.h"
#include "SLPlayer.h"
#include "SLScoutManager.h"
#include "SLStrategMap.h"
#include "SLStrategist.h"
#include "SLUnit.h"
#include "SLUnitManager.h"
#include "ValueText.h"

#include <algorithm>

namespace
{
// updateProblems keeps this bit for air formations only; the value has to match the bit the units
// report.
const std::uint32_t FORMATION_PROBLEM_AMMO_CHANGE = 0x02;

SharedRef<SLUnit> findFormationUnit(std::int32_t id)
{
    return theSLUnitManager ? theSLUnitManager->getUnit(id) : SharedRef<SLUnit>();
}

// Null without the main AI or without such a player; callers then skip the bookkeeping of root
// lists.
SLStrategist* formationStrategist(std::uint8_t playerId)
{
    SLPlayer* player = theSLMainAI ? theSLMainAI->getPlayer(playerId) : nullptr;
    return player ? &player->getArmedForces() : nullptr;
}

// A range the configuration must give.  Without it the formation sees
// nothing, and the fault is told once per campaign, not at every refresh.
float formationVisualRange(const char* key)
{
    const std::string path = std::string("StrategLevel.") + key;
    const AttributeRef value = SLLevelHost::get()->getConfigValue(path);
    if (!value)
    {
        if (SLLevelHost::get()->firstTelling(path))
            logWarning("SLFormation::updateParams",
                       "the configuration has no '" + path + "'; the formations' visual range is 0");
        return 0.0f;
    }
    return static_cast<float>(getFloatValue(value, 0.0));
}
}

// The helpers get a pointer to a formation still under construction. They must exist before the
// first updateParams, which writes to the fuel manager without a null check.
SLFormation::SLFormation(std::int32_t id, const ObjectAttributeRef& typeNode)
    : MovableFormation(typeNode),
      mChildren(std::make_unique<TrackedObject>()),
      mEnemyFinder(std::make_unique<SLEnemyFinder>(this, nullptr)),
      mFuelManager(std::make_unique<SLFuelManager>(this)),
      mScoutManager(std::make_unique<SLScoutManager>(this))
{
    mId = id;
    const AttributeRef strategist = SLLevelHost::get()->getConfigValue("StrategLevel.Strategist");
    // The type is checked before the conversion, so a plain value under that name leaves air
    // attacks disabled.
    if (strategist && strategist->typeCode() == ATTR_OBJECT)
        mIsAirAttackEnable = getBoolAttribute(ObjectAttributeRef(strategist), "AirAttackForformationsOpt", false);
    mIsTransporter = getStringAttribute(mTypeNode, "FishType", "") == "Tanker";
}

SLFormation::~SLFormation()
{
    // A group that flew off has its remote parent's tree recomputed while this formation's own
    // members are still intact.
    if (mIsRemoteChild)
        if (SLFormation* remoteParent = getRemoteParent())
            remoteParent->updateRootParams();
    // Children go while the tracked set still exists, because getChildren reads it. Remote
    // children are passed over and outlive this formation.
    destroyChildren();
    mChildren.reset();
    mEnemyFinder->forgetAll();
    mEnemyFinder.reset();
    mFuelManager.reset();
    mScoutManager.reset();
    releaseTutorialEntry();
    removeCommander();
    // Otherwise the carrier would go on naming an air group that no longer exists.
    if (mCarrierId != -1)
        if (const SharedRef<SLUnit> carrier = findFormationUnit(mCarrierId))
            carrier->setAirgroupId(-1);
}

void SLFormation::destroyChildren()
{
    // getChildren returns a vector by value, so a child dropping out of the set as it is deleted
    // does not disturb this loop.
    for (SLFormation* child : getChildren())
    {
        if (child->isRemoteChild() || !theSLFormationManager)
            continue;
        logInfo("SLDestroyFormation", "SLFormation::~SLFormation child of " + formatInt(mId));
        theSLFormationManager->destroyChildNow(child->getId());
    }
}

void SLFormation::releaseTutorialEntry() const
{
    SLLevelHost* host = SLLevelHost::get();
    if (!host->isMissionMode())
        return;
    const LuaObject entry = host->getTutorialFlag("destroy_formation");
    // Lua numbers are doubles, and a double holds every 32-bit id exactly, so comparing for
    // equality is sound here.
    if (entry.isNumber() && entry.getNumber() == static_cast<double>(mId))
        host->setTutorialNumber("destroy_formation", -1, false);
}

SLFormation* SLFormation::find(std::int32_t id)
{
    return theSLFormationManager ? theSLFormationManager->getFormation(id) : nullptr;
}

bool SLFormation::canPerform(std::uint32_t activity) const
{
    // The emptiness flags come from the last updateParams, as does the unit list walked below;
    // after a change of units the tree must be refreshed before this answer counts.
    if ((mProblems & (PROBLEM_NO_UNITS | PROBLEM_EMPTY_ROOT)) != 0 || activity < 1 || activity > 8)
        return false;
    // Only the root's base id is consulted, since a child lies wherever its root lies.
    const SLFormation* root = getRootFormation();
    if (!root || root->getBaseId() == -1)
        return false;
    if (!baseAllowsTraining(root->getBaseId(), activity))
        return false;
    for (std::int32_t id : mAllUnitsId)
        if (const SharedRef<SLUnit> unit = findFormationUnit(id))
            if (unit->canPerform(activity))
                return true;
    return false;
}

SLFormation* SLFormation::findParent() const
{
    return mParentFormation == -1 ? nullptr : find(mParentFormation);
}

std::int32_t SLFormation::getRootFormationId() const
{
    const SLFormation* root = getRootFormation();
    return root ? root->getId() : -1;
}

SLFormation* SLFormation::getRootFormation() const
{
    const SLFormation* formation = this;
    // A tree is never deeper than the formations there are; a loop left by a
    // damaged save ends here instead of hanging the game.
    for (std::size_t depth = 0; formation; ++depth)
    {
        if (formation->mParentFormation == -1)
            return const_cast<SLFormation*>(formation);
        // Only a loop can get this far: with 3 slots a genuine chain ends by depth 2, while a loop
        // is given up at depth 4. Without a manager findParent returns null and ends the walk
        // anyway.
        if (theSLFormationManager && depth > theSLFormationManager->getSlotCount())
            return nullptr;
        formation = formation->findParent();
    }
    return nullptr;
}

void SLFormation::getPosition(float& x, float& y) const
{
    const SLFormation* parent = findParent();
    // Also taken when the parent id no longer names a formation; the formation's own stored
    // position is then the best there is.
    if (!parent)
    {
        x = mPosX;
        y = mPosY;
        return;
    }
    const SLFormation* root = getRootFormation();
    x = root ? root->mPosX : mPosX;
    y = root ? root->mPosY : mPosY;
}

SharedRef<SLUnit> SLFormation::findCarrier() const
{
    for (const SLFormation* formation = this; formation; formation = formation->findParent())
    {
        // The nearest carrier id decides: if its unit is gone the result is null, and the search
        // does not go on to a higher carrier.
        if (formation->mCarrierId != -1)
            return findFormationUnit(formation->mCarrierId);
        if (formation->mParentFormation == -1)
            break;
    }
    return SharedRef<SLUnit>();
}

void SLFormation::setRemoteParent(SLFormation* parent)
{
    mIsRemoteChild = parent != nullptr;
    mRemoteParent.setTarget(parent);
}

bool SLFormation::airGroupIsFull(const SLUnit& airplane) const
{
    if (!airplane.isAirplane())
        return false;
    const SharedRef<SLUnit> carrier = findCarrier();
    if (!carrier)
        return false;
    const SLFormation* airGroup = find(carrier->getAirgroupId());
    if (!airGroup)
        return false;
    // Only the group's own units count, not those of its children. With 5 places, the fifth
    // airplane still joins at 4 >= 5 and the sixth is refused at 5 >= 5. A type without the
    // attribute reads 0 and takes none.
    return airGroup->getUnitsCount() >= getIntAttribute(carrier->getTypeNode(), "AirplanesCount", 0);
}

bool SLFormation::addUnit(std::int32_t unitId, bool onBase)
{
    const SharedRef<SLUnit> unit = findFormationUnit(unitId);
    if (!unit)
    {
        logFormationMessage("SL_ERROR: SLFormation::addUnit(): Ivalid unit");
        return false;
    }
    // Refused before anything is written, so the unit keeps its present formation and owner.
    if (airGroupIsFull(*unit))
        return false;
    unit->setFormationId(mId);
    unit->setOwner(mPlayerId);
    // A unit that brings or takes no air group joins without a refresh; counts, speed and the list
    // of all units lack it until the caller runs updateParams or updateRootParams.
    mUnitsId.insert(unitId);
    // A carrier's existing group moves under this formation too, so the search of the base below
    // is not needed for it.
    if (SLFormation* airGroup = find(unit->getAirgroupId()))
    {
        attachChild(airGroup);
        airGroup->setCarrierId(unitId);
        updateRootParams();
        return true;
    }
    if (onBase)
        takeAirGroupOnBase(*unit);
    return true;
}

// A computer player's carrier that joins on a base takes the first air group
// of its type lying there, so its planes need not be formed anew; the user's
// carriers, and a computer's that finds none, get a new empty group of that
// type from the owner's strategist.
void SLFormation::takeAirGroupOnBase(SLUnit& carrier)
{
    const SLFormation* root = getRootFormation();
    if (!root || root->getBaseId() == -1 || mPlayerId == 255 || theSLBaseManager == nullptr)
        return;
    const std::string airGroupType = getStringAttribute(carrier.getTypeNode(), "Airgroup", "");
    if (airGroupType.empty())
        return;
    SLFormation* airGroup = nullptr;
    // Without a main AI the local player is unknown, and every owner is treated as a computer
    // player.
    if (theSLMainAI == nullptr || mPlayerId != theSLMainAI->getMyPlayerId())
    {
        SLBase* base = theSLBaseManager->getBase(root->getBaseId());
        airGroup = base != nullptr ? base->findFormationOfType(airGroupType) : nullptr;
        // The group leaves the base's list before it becomes a child, so it is not held in both
        // places.
        if (airGroup != nullptr)
            base->removeFormation(airGroup->getId());
    }
    if (airGroup == nullptr)
        if (SLStrategist* strategist = formationStrategist(mPlayerId))
            airGroup = strategist->addNewFormation(airGroupType);
    if (airGroup == nullptr)
        return;
    // attachChild sets only the tree links. The two carrier ids must follow, because findCarrier
    // starts from the group's side and airGroupIsFull reads the carrier's.
    attachChild(airGroup);
    carrier.setAirgroupId(airGroup->getId());
    airGroup->setCarrierId(carrier.getId());
    updateRootParams();
}

void SLFormation::removeUnit(std::int32_t unitId, bool update)
{
    if (mUnitsId.erase(unitId) == 0)
        return;
    // Units die in battles, storms and dry tanks; their ids are still about.
    if (const SharedRef<SLUnit> unit = findFormationUnit(unitId))
        unit->setFormationId(-1);
    else
        logWarning("SLFormation::removeUnit", "unit " + formatInt(unitId) + " of formation " + formatInt(mId)
                                                   + " no longer exists");
    // A caller removing several units can pass false and refresh once at the end; until then the
    // derived values still include the removed ones.
    if (update)
        updateRootParams();
}

void SLFormation::resetParams()
{
    mLevel = 1;
    // A start above which minima cannot rise: the slowest unit lowers it, and an empty child,
    // still at 10000, does not slow its parent.
    mSpeed = 10000.0f;
    mMenTotal = 0;
    mAllUnitsId.clear();
    mFuelManager->setOilTotal(0.0f);
    mKind = FK_NONE;
    mShipCount = 0;
    mAirplaneCount = 0;
    mSubmarineCount = 0;
    mJammerCount = 0;
    mRadarRange = 0.0f;
    // Only the emptiness flags are dropped; the others stay until updateProblems rebuilds them.
    setProblem(PROBLEM_NO_UNITS | PROBLEM_EMPTY_ROOT, false);
}

void SLFormation::collectOwnUnits()
{
    const std::int32_t tankerType = getUnitsTypeNum("Tanker");
    for (auto it = mUnitsId.begin(); it != mUnitsId.end();)
    {
        const SharedRef<SLUnit> unit = findFormationUnit(*it);
        if (!unit)
        {
            // Ids of units that died are purged here. erase returns the next iterator, which is
            // why the loop header does not advance.
            it = mUnitsId.erase(it);
            continue;
        }
        if (!unit->isAirplane())
        {
            ++mShipCount;
            if (theSLUnitManager && theSLUnitManager->getTypeName(unit->getUnitTypeNumber()) == "Submarine")
                ++mSubmarineCount;
        }
        else
            ++mAirplaneCount;
        // A ship whose type names an air group makes a carrier group even while it has none, so an
        // empty carrier is already of that kind.
        if (unit->getAirgroupId() != -1
            || (!unit->isAirplane() && !getStringAttribute(unit->getTypeNode(), "Airgroup", "").empty()))
            mKind = FK_CARRIER_GROUP;
        mAllUnitsId.push_back(*it);
        mMenTotal += unit->getMen().getTotal();
        mSpeed = std::min(mSpeed, unit->getSpeed());
        // Only tankers' holds count towards the oil total; oil carried as cargo by other types is
        // left out.
        if (unit->getUnitTypeNumber() == tankerType && unit->getCargoHold())
            mFuelManager->addOil(unit->getCargoHold()->getAmount("Resources", "Oil"));
        mRadarRange = std::max(mRadarRange, static_cast<float>(unit->getRadarRange()));
        if (unit->isJammer())
            ++mJammerCount;
        ++it;
    }
}

void SLFormation::takeChildParams(SLFormation& child)
{
    child.mPathProfile = mPathProfile;
    child.mPathProfileIndex = mPathProfileIndex;
    // The child is recomputed first, so what is added below is fresh and already covers everything
    // under it.
    child.updateParams();
    mAllUnitsId.insert(mAllUnitsId.end(), child.mAllUnitsId.begin(), child.mAllUnitsId.end());
    mLevel = std::max(mLevel, child.mLevel);
    mSpeed = std::min(mSpeed, child.mSpeed);
    mMenTotal += child.mMenTotal;
    mFuelManager->addOil(child.mFuelManager->getOilTotal());
    mShipCount += child.mShipCount;
    mAirplaneCount += child.mAirplaneCount;
    mSubmarineCount += child.mSubmarineCount;
    mJammerCount += child.mJammerCount;
    mRadarRange = std::max(mRadarRange, child.mRadarRange);
    // Without a kind of its own, a formation takes the child's. A sea formation with an air or
    // carrier group below it becomes a carrier group; other combinations keep the parent's kind.
    if (mKind == FK_NONE)
        mKind = child.mKind;
    else if (mKind == FK_SEA && (child.mKind == FK_AIR || child.mKind == FK_CARRIER_GROUP))
        mKind = FK_CARRIER_GROUP;
    // Units anywhere below lift the emptiness flags. Since each level does this for its children,
    // the news climbs to the root.
    if ((child.mProblems & PROBLEM_NO_UNITS) == 0)
        setProblem(PROBLEM_NO_UNITS | PROBLEM_EMPTY_ROOT, false);
}

void SLFormation::chooseRanges()
{
    const bool air = mKind == FK_AIR;
    setPathProfile(air ? AIR_PATH_PROFILE : SEA_PATH_PROFILE);
    const float visual = air ? formationVisualRange("AirplaneVRange")
                             : formationVisualRange("ShipVRange");
    setRanges(visual, mRadarRange);
}

void SLFormation::updateParams()
{
    resetParams();
    // An empty root gets both flags, 0x04 | 0x08 = 0x0C, an empty child only 0x04; takeChildParams
    // may clear them again below.
    if (mUnitsId.empty())
        setProblem(mParentFormation == -1 ? (PROBLEM_NO_UNITS | PROBLEM_EMPTY_ROOT) : PROBLEM_NO_UNITS, true);
    else
        collectOwnUnits();
    // Settled before the children are folded in, because takeChildParams turns sea into carrier
    // group only if sea is already set. Ships outweigh airplanes, and an empty formation of an
    // "Avia" type still counts as air.
    if (mKind == FK_NONE)
    {
        if (mShipCount > 0)
            mKind = FK_SEA;
        else if (mAirplaneCount > 0 || getStringAttribute(mTypeNode, "Kind", "") == "Avia")
            mKind = FK_AIR;
    }
    std::uint8_t childLevel = 0;
    for (SLFormation* child : getChildren())
    {
        takeChildParams(*child);
        childLevel = std::max(childLevel, child->mLevel);
    }
    // Comes after the children, so that the kind and the radar range it uses cover the whole tree.
    chooseRanges();
    mUnitTypeCounts.clear();
    if (theSLUnitManager)
        theSLUnitManager->countUnitsByType(mAllUnitsId, mUnitTypeCounts);
    // Height above the lowest formations: a leaf gets 0 + 1 = 1, an empty parent of leaves 2. Own
    // units force it back to 1, so a ship formation with an air group below stays at level 1.
    mLevel = static_cast<std::uint8_t>(childLevel + 1);
    if (mLevel >= 2 && !mUnitsId.empty())
        mLevel = 1;
}

void SLFormation::updateRootParams()
{
    if (SLFormation* root = getRootFormation())
        root->updateParams();
}

std::uint32_t SLFormation::updateProblems(std::int32_t mode)
{
    if (mode == 0)
    {
        SLFormation* root = getRootFormation();
        // The root then runs mode 2 over the whole tree, which refreshes this formation's flags as
        // well before they are returned.
        return root && root != this ? (root->updateProblems(0), mProblems) : updateProblems(2);
    }
    // Starting from 0 lets flags that no unit reports any more disappear. While an emptiness flag
    // stands nothing is cleared, since updateParams owns those two.
    if ((mProblems & (PROBLEM_NO_UNITS | PROBLEM_EMPTY_ROOT)) == 0)
        mProblems = 0;
    for (std::int32_t id : mUnitsId)
        if (const SharedRef<SLUnit> unit = findFormationUnit(id))
            mProblems |= unit->getProblems();
    const std::uint32_t emptyFlags = PROBLEM_NO_UNITS | PROBLEM_EMPTY_ROOT;
    for (SLFormation* child : getChildren())
    {
        // Mode 2 recomputes the children; mode 1 trusts their stored flags, as the change came
        // from below and only the way up needs merging.
        const std::uint32_t flags = mode == 2 ? child->updateProblems(2) : child->mProblems;
        // An empty child beside units must not mark the parent as empty: 0x06 from the child
        // arrives as 0x06 & ~0x0C = 0x02. In a tree without units everything passes.
        mProblems |= mAllUnitsId.empty() ? flags : (flags & ~emptyFlags);
    }
    // canTakeOrders refuses any flag on a base, so without this line airplanes changing ammunition
    // would hold their ships there.
    if (mKind != FK_AIR)
        mProblems &= ~FORMATION_PROBLEM_AMMO_CHANGE;
    if (mode == 1)
        if (SLFormation* parent = findParent())
            parent->updateProblems(1);
    return mProblems;
}

void SLFormation::attachChild(SLFormation* child)
{
    if (!child)
        return;
    child->mTask = FT_NONE;
    // A child is drawn by its root's marker.
    child->removeFish();
    // The root list searched is that of this formation's owner, so the child should already belong
    // to the same player.
    if (SLStrategist* strategist = formationStrategist(mPlayerId))
        strategist->removeRootFormation(child);
    // Both directions of the link are set together, but no derived value is refreshed; the caller
    // follows with updateRootParams.
    child->mParentFormation = mId;
    mChildren->link(child);
    child->mCourse = 0.0f;
}

void SLFormation::detachChild(SLFormation* child, bool unused)
{
    (void)unused;
    if (!child)
        return;
    SLFormation* root = getRootFormation();
    if (!root)
        root = this;
    // While it was a child its position was read from the root, so its own coordinates may be
    // stale and are taken over now.
    child->mPosX = root->mPosX;
    child->mPosY = root->mPosY;
    child->mParentFormation = -1;
    child->detach(mChildren.get());
    if (SLStrategist* strategist = formationStrategist(child->mPlayerId))
        strategist->getRootFormations().link(child);
    // Runs after the link is cut, so the tree no longer counts the child's units. The child's own
    // values are not recomputed here; leaveParent does that.
    root->updateParams();
    if (child->mCarrierId != -1)
    {
        if (const SharedRef<SLUnit> carrier = findFormationUnit(child->mCarrierId))
            carrier->setAirgroupId(-1);
        child->mCarrierId = -1;
    }
    // In a battle or on a base the child stays off the map, like the root it came from.
    if (root->mBattleId != invalid_battle_id || root->mBaseId != -1)
        return;
    float x = 0.0f;
    float y = 0.0f;
    getPosition(x, y);
    child->setPosition(x, y);
    const bool local = theSLMainAI && theSLMainAI->getMyPlayerId() == mPlayerId;
    if (local || mIsVisibleForEnemy != 0)
        child->show();
}

std::int32_t SLFormation::leaveParent(bool destroyEmptyParents)
{
    if (mParentFormation == -1)
        return -1;
    // Kept as an id rather than a pointer, because the loop below may destroy the root itself;
    // find is asked again afterwards.
    const std::int32_t rootId = getRootFormationId();
    SLFormation* parent = findParent();
    if (!parent)
        return -1;
    parent->detachChild(this);
    for (SLFormation* empty = parent; destroyEmptyParents && empty && theSLFormationManager;)
    {
        if (empty->getUnitsCount() != 0 || empty->getChildsCount() != 0)
            break;
        // The next parent is read before the destruction, after which the emptied formation must
        // not be touched.
        SLFormation* next = empty->findParent();
        logInfo("SLDestroyFormation", "SLFormation::leaveParent");
        theSLFormationManager->destroyFormation(empty->getId(), false);
        empty = next;
    }
    if (SLFormation* oldRoot = find(rootId))
    {
        oldRoot->updateParams();
        oldRoot->updateProblems(2);
        // detachChild does not hand over the base, so the new root learns here that it still lies
        // there. This precedes the refresh of its own flags.
        mBaseId = oldRoot->mBaseId;
    }
    updateParams();
    return static_cast<std::int32_t>(updateProblems(2));
}

std::int32_t SLFormation::getPassengerCapacity() const
{
    std::int32_t capacity = 0;
    // Goes by the list from the last updateParams. Airplanes are left out, and a ship type without
    // "Passengers" adds 0.
    for (std::int32_t id : mAllUnitsId)
        if (const SharedRef<SLUnit> unit = findFormationUnit(id))
            if (!unit->isAirplane())
                capacity += getIntAttribute(unit->getTypeNode(), "Passengers", 0);
    return capacity;
}
