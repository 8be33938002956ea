#include "SLDocker.h"

#include "SLFormation.h"
#include "SLUnit.h"
#include "SLHelpers.h"
#include "SLLevelHost.h"
#include "SLUnitManager.h"

namespace
{
// -1 when the game parameters lack the type, so that no unit matches it.
std::int32_t carrierTypeNumber(const char* typeName)
{
    const ObjectAttributeRef types = getChildObject(SLLevelHost::get()->getGameParams(), "UnitsType", false);
    return getChildObject(types, typeName, false) ? getUnitsTypeNum(typeName) : -1;
}
}

void SLDocker::collectTransporters(const SLFormation& formation, std::vector<std::int32_t>& ids, bool wantTankers,
                                   bool wantTransports)
{
    if (theSLUnitManager == nullptr)
        return;
    const std::int32_t tanker = carrierTypeNumber("Tanker");
    const std::int32_t transport = carrierTypeNumber("Transport");
    for (std::int32_t unitId : formation.getUnitsId())
    {
        const SharedRef<SLUnit> unit = theSLUnitManager->getUnit(unitId);
        if (!unit)
            continue;
        const std::int32_t type = unit->getUnitTypeNumber();
        if ((wantTankers && type == tanker) || (wantTransports && type == transport))
            ids.push_back(unitId);
    }
}
