/*
 * Decides whether one formation may join another and answers with a short verdict that changes
 * nothing by itself. checkJoin first refuses what can never join, then branches on the joining
 * kind: an empty formation is judged by its type, an air group at sea by the carriers, an air
 * group joining another by the carrier's room. Pairs that pass, except air groups at sea, end in
 * checkJoinLevels. joinFormation acts on "Ok" alone.
 */
#include "SLFormation.h"

#include "SLHelpers.h"
#include "SLUnit.h"
#include "SLUnitManager.h"

#include <string>

namespace
{
// -1 for a type that gives none.
std::int32_t hierarchyLevelOf(const SLFormation& formation)
{
    return getIntAttribute(formation.getTypeNode(), "HierarchyLevel", -1);
}

bool isAnyOf(const std::string& text, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        if (text == name)
            return true;
    return false;
}

bool nameContains(const std::string& name, const char* part)
{
    return name.find(part) != std::string::npos;
}

SharedRef<SLUnit> joinUnit(std::int32_t id)
{
    return theSLUnitManager ? theSLUnitManager->getUnit(id) : SharedRef<SLUnit>();
}

// What an empty formation's type says about where it may go; empty when
// the rule lets it pass.
std::string checkEmptyJoin(const SLFormation& receiver, const SLFormation& joining)
{
    const std::string type = getStringAttribute(joining.getTypeNode(), "Type", "");
    const std::int32_t kind = receiver.getKind();
    // These types need a receiver whose root is an air formation: a "Squadron" offered to an
    // FK_SEA receiver gets "NoCarrier".
    if (isAnyOf(type, {"Squadron", "Regiment", "Corps"}))
    {
        const SLFormation* root = receiver.getRootFormation();
        if (kind == FK_SEA || kind == FK_CARRIER_GROUP || !root || root->getKind() != FK_AIR)
            return "NoCarrier";
    }
    if (kind == FK_AIR && isAnyOf(type, {"Battalion", "Division", "Fleet"}))
        return "ShipToPlane";
    return std::string();
}

// An air group joining a carrier's air group: the carrier's room.
std::string checkCarrierRoom(const SLUnit& carrier, const SLFormation& joining)
{
    // Without an existing air group there is nothing to measure, and the check passes.
    const SLFormation* group = SLFormation::find(carrier.getAirgroupId());
    if (!group)
        return std::string();
    const std::int32_t capacity = getIntAttribute(carrier.getTypeNode(), "AirplanesCount", 0);
    const std::int32_t held = group->getAirplaneCount();
    // With a capacity of 20, a group of 20 gives "NoCarrier"; a group of 15 offered 8 more gives
    // "Partly", as 5 < 8; offered 5, it passes.
    if (held >= capacity)
        return "NoCarrier";
    if (capacity - held < joining.getAirplaneCount())
        return "Partly";
    return std::string();
}
}

std::string SLFormation::checkJoin(SLFormation* joining)
{
    if (!joining)
        return "Failed";
    if (mIsRemoteChild)
        return "Remote";
    if (isTransportFormation())
        return "Failed";
    const std::int32_t joiningKind = joining->getKind();
    if (joiningKind == FK_NONE)
    {
        const std::string refusal = checkEmptyJoin(*this, *joining);
        if (!refusal.empty())
            return refusal;
    }
    else if (joiningKind == FK_AIR)
    {
        // This answer is final: an air group at sea skips the comparison of levels.
        if (mKind == FK_SEA || mKind == FK_CARRIER_GROUP)
            return checkAirJoinAtSea(*joining);
        if (mKind == FK_AIR)
            if (const SharedRef<SLUnit> carrier = findCarrier())
            {
                if (joining->hasSurfaceBasing())
                    return "LandToCarrier";
                const std::string refusal = checkCarrierRoom(*carrier, *joining);
                if (!refusal.empty())
                    return refusal;
            }
    }
    if (mKind == FK_AIR && (joiningKind == FK_SEA || joiningKind == FK_CARRIER_GROUP))
        return "ShipToPlane";
    return checkJoinLevels(*joining);
}

// A plain sea formation refuses even a fitting type, so only a carrier group reaches
// checkCarrierJoin.
std::string SLFormation::checkAirJoinAtSea(SLFormation& joining)
{
    const std::string type = joining.getFormationTypeName();
    if (!nameContains(type, "Carrier") && !nameContains(type, "ShipWater"))
        return "LandToCarrier";
    if (mKind == FK_SEA)
        return "NoCarrier";
    if (joining.hasSurfaceBasing())
        return "LandToCarrier";
    return checkCarrierJoin(joining);
}

std::string SLFormation::checkJoinLevels(const SLFormation& joining) const
{
    const std::int32_t ownLevel = hierarchyLevelOf(*this);
    const std::int32_t joiningLevel = hierarchyLevelOf(joining);
    // Two level 0 formations join only when their types match. Otherwise equal levels pass, and
    // joinFormation treats them as a merge; own level 1 against 2 gives "BigToSmall".
    if (ownLevel == 0 && joiningLevel == 0 && joining.getFormationTypeName() != getFormationTypeName())
        return "HLEqual";
    if (mLevel < joining.getLevel() || ownLevel < joiningLevel)
        return "BigToSmall";
    return "Ok";
}

std::string SLFormation::checkCarrierJoin(SLFormation& joining)
{
    // A group returning to a parent in this tree passes without a search for room; joinRemoteChild
    // does that itself.
    const SLFormation* remoteParent = joining.getRemoteParent();
    if (remoteParent && remoteParent->getRootFormation() == this)
        return "Ok";
    const std::string groupType = joining.getFormationTypeName();
    // The same conditions as in findFreeCarrier, so that a carrier promised here is the one
    // addAirgroup finds. Change both together.
    if (!joining.hasSurfaceBasing())
        for (std::int32_t id : mAllUnitsId)
        {
            const SharedRef<SLUnit> unit = joinUnit(id);
            if (unit && !unit->isAirplane() && unit->getAirgroupId() == -1
                && getStringAttribute(unit->getTypeNode(), "Airgroup", "") == groupType)
                return "Ok";
        }
    // No free carrier takes the whole group, so its units are tried one by one. Of 12 units, 0
    // fitting gives "NoCarrier", 5 "Partly" and 12 "Ok". An id without a unit counts as not
    // fitting, so one such id turns a full fit into "Partly".
    std::size_t fitting = 0;
    for (std::int32_t id : joining.getAllUnits())
        if (const SharedRef<SLUnit> unit = joinUnit(id))
            fitting += placeUnitByContents(theSLUnitManager->getTypeName(unit->getUnitTypeNumber()), id, true) ? 1 : 0;
    if (fitting == 0)
        return "NoCarrier";
    return fitting < joining.getAllUnits().size() ? "Partly" : "Ok";
}
