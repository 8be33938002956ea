#include "SLFormation.h"

#include "SLFormationManager.h"
#include "SLHelpers.h"
#include "SLLevelHost.h"
#include "SLUnit.h"
#include "SLUnitManager.h"
#include "TreeValues.h"

#include <iterator>

namespace
{
const char* const FILL_FROM_CONTENTS = "SLFormation::fillFromContents";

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

std::int32_t contentsCountOf(const ObjectAttributeRef& line)
{
    return readChildValue<IntegerAttribute>(line, "Count", 0, false, FILL_FROM_CONTENTS);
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
    const std::int32_t position = getIntAttribute(typeNode, "Basing", 0) - 1;
    if (!basings || position < 0 || static_cast<std::size_t>(position) >= basings->childCount())
        return std::string();
    auto it = basings->childrenBegin();
    std::advance(it, position);
    return it->second->toString();
}
}

bool SLFormation::contentsHaveRoom(const std::string& unitType, std::int32_t unitId) const
{
    const ObjectAttributeRef contents = contentsOfType(getFormationTypeName());
    const ObjectAttributeRef line = contents ? getChildObject(contents, unitType, false) : ObjectAttributeRef();
    if (!line || isChildLineOfContents(line) || hasUnit(unitId))
        return false;
    const std::int32_t typeNumber = getUnitsTypeNum(unitType);
    std::int32_t held = 0;
    for (std::int32_t id : mUnitsId)
        if (const SharedRef<SLUnit> unit = contentsUnit(id))
            held += getIntAttribute(unit->getTypeNode(), "Type", -1) == typeNumber ? 1 : 0;
    return held < contentsCountOf(line);
}

bool SLFormation::placeUnitByContents(const std::string& unitType, std::int32_t unitId, bool testOnly)
{
    if (mIsRemoteChild)
        return false;
    if (contentsHaveRoom(unitType, unitId))
        return testOnly || addUnit(unitId, true);
    for (SLFormation* child : getChildren())
        if (child->placeUnitByContents(unitType, unitId, testOnly))
            return true;
    return false;
}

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
