/*
 * Finds units by name through theTLUnitManager, giving null while there is no manager, and tells
 * whether a unit still takes part in the battle.
 */
#include "AIUnitLookup.h"

#include "TLUnit.h"
#include "TLUnitManager.h"

namespace AIUnitLookup
{
TLUnit* find(const std::string& name)
{
    if (theTLUnitManager == nullptr || name.empty())
        return nullptr;
    return theTLUnitManager->getUnit(name).get();
}

TLUnit* findActive(const std::string& name)
{
    TLUnit* unit = find(name);
    return unit != nullptr && !isOut(*unit) ? unit : nullptr;
}

bool isOut(const TLUnit& unit) { return unit.isDead() || (unit.Flags & TLUnit::UF_LEFT_BATTLE) != 0; }
}
