/*
 * Fills formations up to the contents that the game parameters list for their type. A line there
 * names either a unit type or a child formation type, with the number that belongs in the
 * formation. fillFromContents makes the missing children and, if asked, new units, while
 * placeUnitByContents finds a place in the tree for a unit that already exists. reinforceFromBase
 * uses both: it first has missing child formations made without units, then offers the base's
 * unformed units to the places.
 */
#include "SLFormation.h"

#include "Log.h"
#include "SLBase.h"
#include "SLBaseManager.h"
#include "SLFormationManager.h"
#include "SLHelpers.h"
#include "SLLevelHost.h"
#include "SLMainAI.h"
#include "SLPlayer.h"
#include "SLStrategist.h"
#include "SLUnit.h"
#include "SLUnitManager.h"
#include "StringUtils.h"
#include "TreeValues.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace
{
const char* const FILL_FROM_CONTENTS = "SLFormation::fillFromContents";

// An empty result, when the parameters, the table or the type is missing, is read by the callers
// as a formation with no lines: nothing to make and no room.
ObjectAttributeRef contentsOfType(const std::string& typeName)
{
    const ObjectAttributeRef params = SLLevelHost::get()->getGameParams();
    const ObjectAttributeRef contents =
        params ? objectChild(params, "FormationsContents", false, FILL_FROM_CONTENTS) : ObjectAttributeRef();
    return contents ? objectChild(contents, typeName, false, FILL_FROM_CONTENTS) : ObjectAttributeRef();
}

bool isChildLineOfContents(const ObjectAttributeRef& line)
{
    return getStringAttribute(line, "ChildTable", "") == "Formations";
}

// Counts beyond a byte are typos in the parameters, not formations to make.
std::int32_t contentsCountOf(const ObjectAttributeRef& line)
{
    // A count of -3 becomes 0 and one of 300 becomes 255.
    return std::clamp(readChildValue<IntegerAttribute>(line, "Count", 0, false, FILL_FROM_CONTENTS), 0, 255);
}

SLPlayer* contentsOwner(std::uint8_t playerId)
{
    return theSLMainAI ? theSLMainAI->getPlayer(playerId) : nullptr;
}

SharedRef<SLUnit> contentsUnit(std::int32_t id)
{
    return theSLUnitManager ? theSLUnitManager->getUnit(id) : SharedRef<SLUnit>();
}

bool isSurfaceBasing(const std::string& basing)
{
    return basing == "Land" || basing == "FlyBoat" || basing == "ShipWater";
}

// The basing a unit type stands on: its "Basing" counts from 1 through the
// children of the game parameters' "Basing" in name order.
std::string unitTypeBasing(const ObjectAttributeRef& typeNode)
{
    const ObjectAttributeRef params = SLLevelHost::get()->getGameParams();
    const ObjectAttributeRef basings = params ? getChildObject(params, "Basing", false) : ObjectAttributeRef();
    // A missing attribute gives 0 - 1 = -1 and so an empty basing, as does a number past the last
    // child. A value of 3 moves the iterator two steps on, to the third child.
    const std::int32_t position = getIntAttribute(typeNode, "Basing", 0) - 1;
    if (!basings || position < 0 || static_cast<std::size_t>(position) >= basings->childCount())
        return std::string();
    auto it = basings->childrenBegin();
    std::advance(it, position);
    return it->second->toString();
}
}

// Looks only at this formation's own units, not at those of its children. With a count of 4 and 3
// held, one more fits. A unit already here is refused, and so is a type whose line describes a
// child formation.
bool SLFormation::contentsHaveRoom(const std::string& unitType, std::int32_t unitId) const
{
    const ObjectAttributeRef contents = contentsOfType(getFormationTypeName());
    const ObjectAttributeRef line = contents ? getChildObject(contents, unitType, false) : ObjectAttributeRef();
    if (!line || isChildLineOfContents(line) || hasUnit(unitId))
        return false;
    const std::int32_t typeNumber = getUnitsTypeNum(unitType);
    std::int32_t held = 0;
    // An id whose unit no longer exists takes up no place.
    for (std::int32_t id : mUnitsId)
        if (const SharedRef<SLUnit> unit = contentsUnit(id))
            held += getIntAttribute(unit->getTypeNode(), "Type", -1) == typeNumber ? 1 : 0;
    return held < contentsCountOf(line);
}

// Tries this formation first, then its children one after another down the tree, and stops at the
// first that takes the unit. With testOnly it only tells whether there is a place.
bool SLFormation::placeUnitByContents(const std::string& unitType, std::int32_t unitId, bool testOnly)
{
    // A formation away from its parent takes no units in, and the search does not go on to its
    // children either.
    if (mIsRemoteChild)
        return false;
    // The answer of addUnit is final: if it fails, the children are not tried.
    if (contentsHaveRoom(unitType, unitId))
        return testOnly || addUnit(unitId, true);
    for (SLFormation* child : getChildren())
        if (child->placeUnitByContents(unitType, unitId, testOnly))
            return true;
    return false;
}

// An empty formation is judged by the template of its type, and one with units or children by what
// it holds. The two ways read "Basing" differently: a type in the parameters holds a number that
// unitTypeBasing turns into a name, while a unit's own node is read as the name itself.
bool SLFormation::hasSurfaceBasing() const
{
    const ObjectAttributeRef params = SLLevelHost::get()->getGameParams();
    const ObjectAttributeRef unitTypes = params ? getChildObject(params, "UnitsType", false) : ObjectAttributeRef();
    if (mUnitsId.empty() && mChildren->size() == 0)
    {
        if (!theSLFormationManager)
            return false;
        for (const auto& [type, count] : theSLFormationManager->getFormationTemplate(getFormationTypeName()).mUnitCounts)
        {
            const ObjectAttributeRef typeNode = unitTypes ? getChildObject(unitTypes, type, false) : ObjectAttributeRef();
            if (typeNode && getStringAttribute(typeNode, "Kind", "") != "Airplanes"
                && isSurfaceBasing(unitTypeBasing(typeNode)))
                return true;
        }
        return false;
    }
    for (const SLFormation* child : getChildren())
        if (child->hasSurfaceBasing())
            return true;
    for (std::int32_t id : mUnitsId)
        if (const SharedRef<SLUnit> unit = contentsUnit(id))
            if (isSurfaceBasing(getStringAttribute(unit->getTypeNode(), "Basing", "")))
                return true;
    return false;
}

// The types being filled, from the first formation down: a type met again
// would fill itself without end.  The first such line is told once.
struct SLFormation::ContentsFill
{
    std::vector<std::string> types;
    bool reported = false;

    // types holds only the path down to the formation being filled. Two sisters of one type are
    // therefore fine, but a type that contains itself, even through another type between them, is
    // refused. The path must not be empty here, since the message names its first entry.
    bool refuses(const std::string& type, std::int32_t id)
    {
        const bool loops = std::find(types.begin(), types.end(), type) != types.end();
        if (!loops && types.size() < SLFormationManager::MAX_CONTENTS_DEPTH)
            return false;
        if (!reported)
            logError(FILL_FROM_CONTENTS, "formation " + intToString(id) + ": the contents of '" + types.front()
                                             + "' nest '" + type + "'"
                                             + (loops ? " inside itself" : " too deep") + "; the line is skipped");
        reported = true;
        return true;
    }
};

// Starts a new path and a new report flag, so bad contents are told again at the next fill.
void SLFormation::fillFromContents(bool withUnits)
{
    ContentsFill fill;
    fillFromContents(withUnits, fill);
}

void SLFormation::fillFromContents(bool withUnits, ContentsFill& fill)
{
    // Pushed before the children are visited and popped at the end, with no return in between, so
    // the path is right again for the next sister.
    fill.types.push_back(getFormationTypeName());
    for (SLFormation* child : getChildren())
    {
        child->setPlayerId(mPlayerId);
        // Children that were here before get their missing child formations but no new units, even
        // if withUnits is set.
        child->fillFromContents(false, fill);
    }
    const ObjectAttributeRef contents = contentsOfType(getFormationTypeName());
    // Without contents the iterator is empty, so contents is tested first each time, before the
    // iterator is compared or used.
    for (auto it = contents ? contents->childrenBegin() : AttributeMap::const_iterator();
         contents && it != contents->childrenEnd(); ++it)
    {
        if (it->second->typeCode() != ATTR_OBJECT)
            continue;
        const ObjectAttributeRef line(it->second);
        if (!isChildLineOfContents(line))
        {
            if (withUnits)
                fillUnitLine(it->first, contentsCountOf(line));
            continue;
        }
        // With a count of 3 and one such child present, two are made. Children beyond the count
        // make this negative and are left in place.
        std::int32_t missing = contentsCountOf(line);
        for (const SLFormation* child : getChildren())
            missing -= child->getFormationTypeName() == it->first ? 1 : 0;
        if (missing > 0)
            fillChildLine(it->first, missing, withUnits, fill);
    }
    fill.types.pop_back();
}

void SLFormation::fillChildLine(const std::string& type, std::int32_t missing, bool withUnits, ContentsFill& fill)
{
    SLPlayer* owner = contentsOwner(mPlayerId);
    if (!owner)
    {
        logWarning(FILL_FROM_CONTENTS, "formation " + intToString(mId) + " has no player to make its '" + type + "'");
        return;
    }
    // Asked before the first child is made, so a refused line leaves no half-filled formations
    // behind.
    if (fill.refuses(type, mId))
        return;
    for (std::int32_t i = 0; i < missing; ++i)
    {
        SLFormation* child = owner->getArmedForces().addNewFormation(type);
        if (!child)
            continue;
        attachChild(child);
        if (withUnits)
            child->fillFromContents(true, fill);
        child->setPlayerId(mPlayerId);
    }
}

std::int32_t SLFormation::countUnitsOfType(const std::string& unitType) const
{
    std::int32_t held = 0;
    // The unit manager needs no test of its own here: without it contentsUnit returns nothing and
    // the count stays 0.
    for (std::int32_t id : mUnitsId)
        if (const SharedRef<SLUnit> unit = contentsUnit(id))
            held += theSLUnitManager->getTypeName(unit->getUnitTypeNumber()) == unitType ? 1 : 0;
    return held;
}

void SLFormation::fillUnitLine(const std::string& unitType, std::int32_t wanted)
{
    const std::int32_t missing = wanted - countUnitsOfType(unitType);
    if (missing <= 0 || !theSLUnitManager)
        return;
    // The staff grows by the full number missing before any unit is made, so a unit that cannot be
    // created still counts towards it.
    mStaffCount = static_cast<std::int16_t>(mStaffCount + missing);
    const SLPlayer* owner = contentsOwner(mPlayerId);
    const std::uint8_t country = owner ? theSLMainAI->getCountryId(owner->getName()) : std::uint8_t(255);
    for (std::int32_t i = 0; i < missing; ++i)
    {
        const std::int32_t id = theSLUnitManager->createUnitByType(country, unitType);
        const SharedRef<SLUnit> unit = contentsUnit(id);
        if (!unit)
            continue;
        addUnit(id, false);
        // A unit type can name an air group that comes with it. The tie is made from both sides:
        // the unit keeps the id of the group, and the group keeps the id of its carrier.
        const std::string airGroupType = getStringAttribute(unit->getTypeNode(), "Airgroup", "");
        if (!airGroupType.empty() && theSLFormationManager)
        {
            const std::int32_t airGroupId = theSLFormationManager->createAirGroup(country, airGroupType, mId);
            if (SLFormation* airGroup = find(airGroupId))
            {
                unit->setAirgroupId(airGroupId);
                airGroup->setCarrierId(id);
            }
        }
        unit->setPlayerId(mPlayerId);
    }
}

// The base is that of the root formation, so a part of a larger formation can be reinforced too.
// Outside a base nothing happens.
void SLFormation::reinforceFromBase()
{
    const SLFormation* root = getRootFormation();
    SLBase* base = root && root->getBaseId() != -1 && theSLBaseManager ? theSLBaseManager->getBase(root->getBaseId())
                                                                       : nullptr;
    if (!base)
        return;
    fillFromContents(false);
    updateRootParams();
    // A copy of the set is walked, because removeUnformedUnit takes ids out of the base's list
    // during the loop.
    const std::set<std::int32_t> unformed = base->getUnformedUnits();
    for (std::int32_t id : unformed)
    {
        const SharedRef<SLUnit> unit = contentsUnit(id);
        // A unit leaves the base's list only after a formation has taken it; one that finds no
        // place stays unformed.
        if (!unit || !placeUnitByContents(theSLUnitManager->getTypeName(unit->getUnitTypeNumber()), id, false))
            continue;
        updateRootParams();
        base->removeUnformedUnit(id);
    }
    updateRootParams();
}

