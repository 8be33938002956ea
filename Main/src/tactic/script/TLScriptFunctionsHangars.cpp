// What mission scripts ask of the planes held on airfields, decks and
// catapults, and how they send a plane up.  Every call acts at once on the
// machine that runs the script; like any mission script call it runs on
// every machine of a network battle.
#include "TLScriptFunctions.h"

#include "LuaObject.h"
#include "TLAirstripUnit.h"
#include "TLScriptAirstrips.h"
#include "TLScriptHost.h"
#include "TLUnit.h"
#include "TLUnitScriptClass.h"

#include <vector>

bool TLScriptFunctions::bindHangarFunction(const TLScriptRegistration& entry)
{
    using F = TLScriptFunctions;
    const std::string name = entry.name;
    if (name == "tl_get_units_in_hangar")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::getUnitsInHangar);
    else if (name == "tl_get_count_scout_on_ship")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::getCountScoutOnShip);
    else if (name == "tl_take_off")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::takeOff);
    else if (name == "tl_up_plane")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::upPlane);
    else
        return false;
    return true;
}

LuaObject TLScriptFunctions::getUnitsInHangar(const std::string& name)
{
    if (!mUnitClass)
        return LuaObject();
    const LuaObject list = mUnitClass->getContext()->newTable();
    TLUnit* unit = findScriptUnit("TLScriptFunctions::getUnitsInHangar", name);
    const TLAirstripUnit* strip = unit != nullptr ? scriptAirstripOf(*unit) : nullptr;
    if (strip == nullptr)
        return list;
    std::vector<TLUnit*> planes;
    strip->collectParkedPlanes(planes, false, true);
    int key = 1;
    for (TLUnit* plane : planes)
        list.setField(key++, mUnitClass->makeScriptObject(plane));
    return list;
}

int TLScriptFunctions::getCountScoutOnShip(const std::string& shipName)
{
    TLUnit* ship = findScriptUnit("TLScriptFunctions::getCountScoutOnShip", shipName);
    if (ship == nullptr || !ship->isShip())
        return 0;
    std::vector<TLUnit*> planes;
    for (const TLAirstripUnit* strip : scriptAirstripsOf(*ship))
        strip->collectParkedPlanes(planes, false, false);
    return static_cast<int>(planes.size());
}

void TLScriptFunctions::takeOff(const std::string& stripName, const std::string& planeName)
{
    static const char* const FUNCTION = "TLScriptFunctions::takeOff";
    TLUnit* stripUnit = findScriptUnit(FUNCTION, stripName);
    TLUnit* plane = findScriptUnit(FUNCTION, planeName);
    if (stripUnit == nullptr || plane == nullptr)
        return;
    // A plane that is not parked there is not launched: the airstrip finds
    // no record of it.
    if (TLAirstripUnit* strip = scriptAirstripOf(*stripUnit))
        strip->launchPlane(plane);
}

void TLScriptFunctions::upPlane(int player, const std::string& name)
{
    if (mHost != nullptr)
        mHost->upPlane(player, name);
}
