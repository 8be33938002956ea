/*
 * Carries out a join that checkJoin allows, and takes back formations that return to a remote
 * parent. joinFormation goes one of three ways: an air group is bound to a free carrier or spread
 * unit by unit, a lower formation becomes a child, and an equal one is merged and destroyed.
 * joinRemoteChild attaches the child or, when its carrier group has no empty carrier, falls back
 * on the same spreading. A group emptied by spreading is destroyed with delay, so references to it
 * hold until the delayed destructions run.
 */
#include "SLFormation.h"

#include "Log.h"
#include "SLFormationManager.h"
#include "SLHelpers.h"
#include "SLMainAI.h"
#include "SLMessageManager.h"
#include "SLUnit.h"
#include "SLUnitManager.h"
#include "SLZone.h"
#include "SLZoneManager.h"
#include "TextConvert.h"

namespace
{
constexpr std::int32_t REFIT_MINUTES = 60;

SharedRef<SLUnit> joiningUnit(std::int32_t id)
{
    return theSLUnitManager ? theSLUnitManager->getUnit(id) : SharedRef<SLUnit>();
}

// A type without the attribute counts as -1, below level 0. The join check reads the same
// attribute with the same default, so both rank a pair alike.
std::int32_t joinHierarchyLevel(const SLFormation& formation)
{
    return getIntAttribute(formation.getTypeNode(), "HierarchyLevel", -1);
}

// The zone no longer lists the formation, and the formation no longer
// claims the zone, so that standing in it again later lists it again.
void leaveZoneSet(SLFormation& formation)
{
    if (formation.getZoneId() == -1)
        return;
    // A missing zone manager or an unknown zone skips only the unlinking; the id is cleared either
    // way.
    if (theSLZoneManager)
        if (const std::shared_ptr<SLZone> zone = theSLZoneManager->getZone(formation.getZoneId()))
            zone->getFormations().unlink(&formation);
    formation.setZoneId(-1);
}

void destroyEmptiedGroup(SLFormation& group, const char* where)
{
    if (!group.getAllUnits().empty() || !theSLFormationManager)
        return;
    logInfo("SLDestroyFormationWithDelay", where);
    theSLFormationManager->destroyFormation(group.getId(), true);
}

void refitMovedAirplanes(const std::vector<SharedRef<SLUnit>>& moved)
{
    for (const SharedRef<SLUnit>& unit : moved)
        if (unit->isAirplane())
            unit->setAmmoChangeTime(REFIT_MINUTES);
}

bool rootStandsOnBase(const SLFormation& formation)
{
    const SLFormation* root = formation.getRootFormation();
    return root && root->getBaseId() != -1;
}
}

// Only the exact verdict "Ok" lets a join through; "Partly" stops here like a refusal.
void SLFormation::joinFormation(SLFormation* joining)
{
    if (checkJoin(joining) != "Ok")
        return;
    leaveZoneSet(*joining);
    // checkJoin has already refused a joining formation of higher level, so past the second test
    // the levels are equal: 3 and 1 make a child, 2 and 2 lead to the merge.
    if (joining->getKind() == FK_AIR && mKind != FK_AIR)
        addAirgroup(*joining);
    else if (joinHierarchyLevel(*joining) < joinHierarchyLevel(*this))
        attachChild(joining);
    else if (mLevel != 1 || joining->getFormationTypeName() == getFormationTypeName())
        mergeFormation(*joining);
    updateRootParams();
}

void SLFormation::mergeFormation(SLFormation& joining)
{
    for (SLFormation* child : joining.getChildren())
    {
        // Leaving its parent frees an air group from its carrier; the carrier
        // comes over with the units below, so the pair is bound again.
        const std::int32_t carrierId = child->getCarrierId();
        joining.detachChild(child);
        attachChild(child);
        if (const SharedRef<SLUnit> carrier = joiningUnit(carrierId))
        {
            child->setCarrierId(carrierId);
            carrier->setAirgroupId(child->getId());
        }
    }
    // A copy, since removeUnit takes units out of the formation while the loop runs.
    const std::set<std::int32_t> unitIds = joining.getUnitsId();
    for (std::int32_t id : unitIds)
    {
        joining.removeUnit(id, false);
        addUnit(id, false);
    }
    if (!theSLFormationManager)
        return;
    logInfo("SLDestroyFormation", "SLFormation::joinFormation()");
    // Outside a step this frees `joining` at once, so neither this method nor its caller may touch
    // it afterwards.
    theSLFormationManager->destroyFormation(joining.getId(), false);
}

void SLFormation::addAirgroup(SLFormation& airGroup)
{
    const bool onBase = rootStandsOnBase(*this);
    if (const SharedRef<SLUnit> carrier = findFreeCarrier(airGroup.getFormationTypeName()))
    {
        // Losses are drawn before the group is bound. Skill 0.9 gives a base crash chance of (1 -
        // 0.9) * 30 = 3 percent for each aircraft at risk.
        reportLandingLosses(airGroup, airGroup.landingLosses(0.9f));
        if (SLFormation* carrierFormation = carrier->getFormation())
            carrierFormation->attachChild(&airGroup);
        // The bond is written on both sides; findFreeCarrier reads the carrier's side, where -1
        // means free.
        carrier->setAirgroupId(airGroup.getId());
        airGroup.setCarrierId(carrier->getId());
        if (!onBase)
            airGroup.changeAirplaneAmmo(REFIT_MINUTES);
        updateRootParams();
        return;
    }
    std::vector<SharedRef<SLUnit>> moved;
    redistributeAirgroup(airGroup, &moved);
    destroyEmptiedGroup(airGroup, "SLFormation::addAirgroup() full redistribution");
    if (!onBase)
        refitMovedAirplanes(moved);
    if (!moved.empty())
        updateProblems(0);
}

SharedRef<SLUnit> SLFormation::findFreeCarrier(const std::string& groupType) const
{
    for (std::int32_t id : mAllUnitsId)
    {
        SharedRef<SLUnit> unit = joiningUnit(id);
        if (unit && !unit->isAirplane() && unit->getAirgroupId() == -1
            && getStringAttribute(unit->getTypeNode(), "Airgroup", "") == groupType)
            return unit;
    }
    return SharedRef<SLUnit>();
}

void SLFormation::reportLandingLosses(SLFormation& airGroup, std::int32_t losses) const
{
    if (losses <= 0)
        return;
    // The air group's values are refreshed for every owner; only the message below is limited to
    // the local player.
    airGroup.updateRootParams();
    if (!theSLMainAI || theSLMainAI->getMyPlayerId() != mPlayerId || !theSLMessageManager)
        return;
    theSLMessageManager->postMessage("IDS_MSG_OnDeadlyLandingOnCarrier", utf8ToUtf16(std::to_string(losses)),
                                     StringW());
}

// Offers each unit to this formation through placeUnitByContents. Units that find no place stay in
// `source`, and those placed are added to `moved` unless it is null.
void SLFormation::redistributeAirgroup(SLFormation& source, std::vector<SharedRef<SLUnit>>* moved)
{
    const std::vector<std::int32_t> unitIds = source.getAllUnits();
    for (std::int32_t id : unitIds)
    {
        const SharedRef<SLUnit> unit = joiningUnit(id);
        if (!unit)
            continue;
        // Read before the placement, which may give the unit a new formation id. With holder 7 and
        // taker 12, the unit is removed from 7 and its id is then set to 12, whatever the removal
        // left in it.
        SLFormation* holder = unit->getFormation();
        if (!placeUnitByContents(theSLUnitManager->getTypeName(unit->getUnitTypeNumber()), id, false))
            continue;
        const std::int32_t taker = unit->getFormationId();
        if (holder && holder->getId() != taker)
            holder->removeUnit(id, false);
        unit->setFormationId(taker);
        if (moved)
            moved->push_back(unit);
    }
    source.setRemoteParent(nullptr);
    updateRootParams();
    source.updateRootParams();
}

// True only when the child was attached. A parent not found under this formation leaves the remote
// link in place, while a lost parent or a spread group clears it.
bool SLFormation::joinRemoteChild(SLFormation& child)
{
    // Joining this formation's battle comes with the battles; until then no
    // formation fights one here.
    SLFormation* parent = child.getRemoteParent();
    if (!parent || parent->getKind() == FK_NONE)
    {
        child.setRemoteParent(nullptr);
        return false;
    }
    if (!findFormation(parent->getId()))
        return false;
    const SLFormation* parentRoot = parent->getRootFormation();
    // Worked out before the child is moved. The refit depends on the parent's root, the search for
    // an empty carrier on the parent itself.
    const bool refit = child.getKind() == FK_AIR && parentRoot && parentRoot->getKind() == FK_CARRIER_GROUP;
    if (child.getKind() == FK_AIR && parent->getKind() == FK_CARRIER_GROUP)
    {
        if (!parent->existEmptyCarrier(child))
        {
            spreadReturningGroup(child);
            return false;
        }
        reportLandingLosses(child, child.landingLosses(0.9f));
    }
    child.hide();
    child.setRemoteParent(nullptr);
    parent->attachChild(&child);
    leaveZoneSet(child);
    updateRootParams();
    if (refit)
        child.changeAirplaneAmmo(REFIT_MINUTES);
    return true;
}

// Unlike addAirgroup, this refits the moved airplanes even when the root stands on a base.
void SLFormation::spreadReturningGroup(SLFormation& child)
{
    std::vector<SharedRef<SLUnit>> moved;
    redistributeAirgroup(child, &moved);
    destroyEmptiedGroup(child, "SLFormation::joinRemoteChild in remoteForm->mAllUnitsId.empty()");
    refitMovedAirplanes(moved);
    if (!moved.empty())
        updateProblems(0);
}
