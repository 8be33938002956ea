// The unit root's element of a saved battle: its properties as the
// attributes of one "AIUnit" node, bound to the members.

#include "AIUnit.h"

#include "BoundValues.h"
#include "StringUtils.h"
#include "TLGroupManager.h"
#include "TLUnitManager.h"

namespace
{
// Handed to each binding call below as its last argument, when saving as well as when loading.
const char* const AI_UNIT_LOAD = "AIUnit::load";

// Entries "0", "1", ... of one array property, each bound to its element.
template <class A, class Array>
void bindEntries(const ObjectAttributeRef& node, const std::string& name, Array& entries, bool load)
{
    // The list node is fetched once and shared by the entries. Keys are decimal indices from 0, so
    // the third entry is bound under "2". The array's present size sets how many are bound;
    // nothing here resizes it.
    const ObjectAttributeRef list = boundObjectChild(node, name, AI_UNIT_LOAD);
    for (std::size_t i = 0; i < entries.size(); ++i)
        bindChildValue<A>(list, intToString(static_cast<std::int32_t>(i)), entries[i], load, AI_UNIT_LOAD);
}
}

// One routine serves both directions, with `load` merely passed on, so the names and types written
// are the ones read back. A property added here is saved and loaded at once.
void AIUnit::serializeProperties(const ObjectAttributeRef& node, bool load)
{
    // The order of the property table: a saved tree lists them so.
    bindChildValue<BooleanAttribute>(node, "IsDead", IsDead, load, AI_UNIT_LOAD);
    bindChildValue<BooleanAttribute>(node, "RemoveByReachTarget", RemoveByReachTarget, load, AI_UNIT_LOAD);
    bindChildValue<BooleanAttribute>(node, "CanFire", CanFire, load, AI_UNIT_LOAD);
    // Bound as a bare number. load() takes it out again and goes through setGroupID to become a
    // member.
    bindChildValue<IntegerAttribute>(node, "GroupID", GroupID, load, AI_UNIT_LOAD);
    bindChildValue<IntegerAttribute>(node, "ActivityType", ActivityType, load, AI_UNIT_LOAD);
    bindChildValue<IntegerAttribute>(node, "DistanceType", DistanceType, load, AI_UNIT_LOAD);
    bindChildValue<FloatAttribute>(node, "DistanceToFirstEnemy", DistanceToFirstEnemy, load, AI_UNIT_LOAD);
    bindEntries<IntegerAttribute>(node, "PriorityTargets", PriorityTargets, load);
    bindChildValue<BooleanAttribute>(node, "IsShip", IsShip, load, AI_UNIT_LOAD);
    bindChildValue<BooleanAttribute>(node, "IsGround", IsGround, load, AI_UNIT_LOAD);
    bindEntries<BooleanAttribute>(node, "IsVisibleForPlayer", IsVisibleForPlayer, load);
    bindChildValue<FloatAttribute>(node, "BombSpeedWhenHit", BombSpeedWhenHit, load, AI_UNIT_LOAD);
    bindChildValue<FloatAttribute>(node, "Health", Health, load, AI_UNIT_LOAD);
    bindChildValue<FloatAttribute>(node, "MaxHealth", MaxHealth, load, AI_UNIT_LOAD);
    bindChildValue<FloatAttribute>(node, "Armour", Armour, load, AI_UNIT_LOAD);
    bindChildValue<FloatAttribute>(node, "FuelProtect", FuelProtect, load, AI_UNIT_LOAD);
    bindChildValue<FloatAttribute>(node, "EnemyVisibilityRange", EnemyVisibilityRange, load, AI_UNIT_LOAD);
    bindChildValue<FloatAttribute>(node, "EnemySubmarinesVisibilityRange", EnemySubmarinesVisibilityRange, load,
                                   AI_UNIT_LOAD);
    bindChildValue<StringAttribute>(node, "ProtectedUnit", ProtectedUnit, load, AI_UNIT_LOAD);
}

bool AIUnit::save(const ObjectAttributeRef& node)
{
    if (!node)
        return false;
    serializeProperties(node, false);
    return true;
}

// The order matters: the old group is left while GroupID still holds its number, then the
// properties overwrite the members, then the unit joins the loaded group. A null node returns
// false before anything changes.
bool AIUnit::load(const ObjectAttributeRef& node)
{
    if (!node)
        return false;
    // Null without a unit manager, and passed on as such. The player id is not among the bound
    // properties, so the same group manager serves both leaving and joining.
    TLGroupManager* groups =
        theTLUnitManager != nullptr ? theTLUnitManager->getPlayerGroupManager(getPlayerId()) : nullptr;
    leaveGroup(groups);
    serializeProperties(node, true);
    // The loaded id is not yet a membership: joining starts from none.
    const std::int32_t loadedGroup = GroupID;
    GroupID = -1;
    // With a saved id of 3, GroupID is read as 3, set to -1, and 3 goes in as the group to join.
    // The join's result is the result of the load, so false can come back with the properties
    // already replaced.
    return setGroupID(groups, loadedGroup);
}
