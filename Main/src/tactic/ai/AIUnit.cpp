/*
 * Holds the state shared by all units and keeps the records that tie a unit to its group, its AI
 * nodes and the links of other units. Group changes go through leaveGroup and setGroupID, which
 * keep GroupID and the group in step when a manager is given. mLinksHere and mHolders record who
 * points at the unit, so a removal can be announced to its referrers and the destructor can clear
 * what is left.
 */
#include "AIUnit.h"

#include "AINode.h"
#include "AIUnitLink.h"
#include "TLGroup.h"
#include "TLGroupManager.h"

#include <algorithm>

namespace
{
int visibilityEntry(std::int32_t player)
{
    return player < 0 || player >= AIUnit::VISIBILITY_ENTRIES ? AIUnit::VISIBILITY_ENTRIES - 1 : player;
}
}

void AIUnit::setMaxHealth(float maxHealth)
{
    MaxHealth = maxHealth;
    Health = maxHealth;
}

void AIUnit::setHealthPercent(float percent)
{
    percent = std::clamp(percent, 0.0f, 100.0f);
    // Goes through the virtual getters and setters, so a kind's own overrides apply; 40 percent of
    // a maximum of 250 sets 100.
    setHealth(getMaxHealth() * percent * 0.01f);
}

bool AIUnit::leaveGroup(TLGroupManager* groups)
{
    if (GroupID < 0)
        return true;
    // Without a manager the id is still dropped, but the group is not told.
    if (groups != nullptr)
        groups->getGroup(GroupID, true)->removeUnit(this);
    GroupID = -1;
    return true;
}

bool AIUnit::setGroupID(TLGroupManager* groups, std::int32_t id)
{
    // Must come first, as it needs the old GroupID to find the group to leave and then sets it to
    // -1.
    leaveGroup(groups);
    if (groups != nullptr && id >= 0)
        groups->getGroup(id, true)->addUnit(this);
    GroupID = id;
    return true;
}

bool AIUnit::isVisibleForPlayer(std::int32_t player) const { return IsVisibleForPlayer[visibilityEntry(player)]; }

void AIUnit::setVisibleForPlayer(std::int32_t player, bool visible)
{
    IsVisibleForPlayer[visibilityEntry(player)] = visible;
}

void AIUnit::getPriorityTargets(std::uint8_t* priorities) const
{
    std::copy(PriorityTargets.begin(), PriorityTargets.end(), priorities);
}

void AIUnit::setPriorityTarget(int category, std::uint8_t priority)
{
    if (category >= 0 && category < PRIORITY_COUNT)
        PriorityTargets[category] = priority;
}

bool AIUnit::isPriorityTargetsUniform() const
{
    const auto& priorities = getPriorityOwner()->PriorityTargets;
    return std::all_of(priorities.begin(), priorities.end(),
                       [&](std::uint8_t priority) { return priority == priorities[0]; });
}

void AIUnit::removeAINode(const AINode* node)
{
    const auto it = std::find(mHolders.begin(), mHolders.end(), node);
    if (it != mHolders.end())
        mHolders.erase(it);
}

std::vector<AIUnit*> AIUnit::getReferrers() const
{
    // A unit with two links here is listed once, at the place of its older link.
    std::vector<AIUnit*> referrers;
    for (const AIUnitLink* link : mLinksHere)
        if (std::find(referrers.begin(), referrers.end(), link->getOwner()) == referrers.end())
            referrers.push_back(link->getOwner());
    return referrers;
}

void AIUnit::tellReferrersOfRemoval()
{
    // A copy: each unit told clears its links, which changes the list.
    for (AIUnit* unit : getReferrers())
        unit->onUnitRemoved(this);
}

void AIUnit::forgetLink(const AIUnitLink* link)
{
    // Erasing in place keeps the order of the remaining links, on which the order of getReferrers
    // depends.
    const auto it = std::find(mLinksHere.begin(), mLinksHere.end(), link);
    if (it != mLinksHere.end())
        mLinksHere.erase(it);
}

AIUnit::~AIUnit()
{
    // Cleared directly, since attach would erase from the list being walked. A link left pointing
    // here would call forgetLink on a destroyed unit later.
    for (AIUnitLink* link : mLinksHere)
        link->mHeld = nullptr;
    // A copy: each node's release changes the list.
    const std::vector<AINode*> holders = mHolders;
    for (AINode* node : holders)
        node->releaseUnit(this);
}
