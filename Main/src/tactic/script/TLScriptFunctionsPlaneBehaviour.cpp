// What mission scripts switch on single planes: the kamikaze dive and where
// bombs leave from (the racks under the wings or the bay).
#include "TLScriptFunctions.h"

#include "TLAirUnit.h"
#include "TLPlaneUnitData.h"
#include "TLUnitAmmo.h"

bool TLScriptFunctions::bindPlaneBehaviourFunction(const TLScriptRegistration& entry)
{
    using F = TLScriptFunctions;
    const std::string name = entry.name;
    if (name == "tl_set_air_kamikadze")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::setAirKamikaze);
    else if (name == "tl_get_air_kamikadze")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::getAirKamikaze);
    else if (name == "is_bomb_on_rack")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::isBombOnRack);
    else if (name == "get_diff_bombs_count")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::getDiffBombsCount);
    else if (name == "set_drop_bomb_from")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::setDropBombFrom);
    else
        return false;
    return true;
}

void TLScriptFunctions::setAirKamikaze(const std::string& name, bool kamikaze)
{
    if (TLAirUnit* plane = findScriptPlane("TLScriptFunctions::setAirKamikaze", name))
        plane->setKamikaze(kamikaze);
}

bool TLScriptFunctions::getAirKamikaze(const std::string& name)
{
    const TLAirUnit* plane = findScriptPlane("TLScriptFunctions::getAirKamikaze", name);
    return plane != nullptr && plane->IsKamikadzeEnabled;
}

bool TLScriptFunctions::isBombOnRack(const std::string& name)
{
    TLAirUnit* plane = findScriptPlane("TLScriptFunctions::isBombOnRack", name);
    if (plane == nullptr || plane->getPlaneData() == nullptr)
        return false;
    const TLUnitAmmo* ammo = plane->findAmmo();
    return ammo != nullptr && plane->getPlaneData()->portGroups.count(ammo->CurrentAvailableBomb) != 0;
}

int TLScriptFunctions::getDiffBombsCount(const std::string& name)
{
    TLAirUnit* plane = findScriptPlane("TLScriptFunctions::getDiffBombsCount", name);
    const TLUnitAmmo* ammo = plane != nullptr ? plane->findAmmo() : nullptr;
    return ammo != nullptr ? static_cast<int>(ammo->availableBombs.size()) : 0;
}

void TLScriptFunctions::setDropBombFrom(const std::string& name, bool rack, bool bay)
{
    if (TLAirUnit* plane = findScriptPlane("TLScriptFunctions::setDropBombFrom", name))
    {
        plane->DropBombFromRack = rack;
        plane->DropBombFromBay = bay;
    }
}
