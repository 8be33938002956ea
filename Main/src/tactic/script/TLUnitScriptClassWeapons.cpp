// What a script does with a unit's weapons, and with what only aircraft and
// submarines do.  Each acts at once on the local copy of the battle: every
// machine of a network battle runs the same mission script.

#include "TLUnitScriptClass.h"

#include "TLAirUnit.h"
#include "TLCannonUnit.h"
#include "TLRepeatedLog.h"
#include "TLShip.h"
#include "TLUnitAmmo.h"
#include "TLUnitManager.h"

#include <cmath>
#include <limits>
#include <string>

namespace
{
// Accepts null, so callers can pass the result of findPtr straight in and test only what comes
// back. Both the plane flag and the real class must agree: a flagged unit that is no TLAirUnit
// also gives null.
TLAirUnit* asPlane(TLUnit* unit)
{
    return unit != nullptr && (unit->Flags & TLUnit::UF_IS_PLANE) != 0 ? dynamic_cast<TLAirUnit*>(unit) : nullptr;
}

// A type the gun does not have would be looked up when it next fires.
void selectGunAmmo(TLUnit& unit, std::int32_t index)
{
    // A unit that is no TLCannonUnit is passed over without a log line; only a gun that turns the
    // index down is reported, under its own name.
    auto* gun = dynamic_cast<TLCannonUnit*>(&unit);
    if (gun != nullptr && !gun->setCurrentAmmo(index))
        TLRepeatedLog::error("TLUnitScriptClass::set_current_ammo", unit.getName(),
                             "the gun has no ammunition type " + std::to_string(index) + " and keeps its own");
}
}

// A gun takes the type itself, a ship hands it to its guns, and other units ignore the call. Each
// gun decides alone: if three of a ship's four guns have type 1, those three switch and the fourth
// logs an error and keeps its own.
void TLUnitScriptClass::setCurrentAmmo(const LuaObject& self, std::int32_t index)
{
    TLUnit* unit = findPtr(self);
    if (unit == nullptr)
        return;
    if (unit->isCannon())
    {
        selectGunAmmo(*unit, index);
        return;
    }
    if (!unit->isShip())
        return;
    // Only parts mounted directly on the ship are visited, not the parts of those parts. The list
    // may hold null entries, hence the test before isCannon.
    for (TLUnit* sub : unit->SubUnits)
        if (sub != nullptr && sub->isCannon())
            selectGunAmmo(*sub, index);
}

// A result of 0 covers three cases alike: no unit, a unit without an ammunition store, and a store
// that counts none.
std::int32_t TLUnitScriptClass::getAmmoCount(const LuaObject& self)
{
    const TLUnit* unit = findPtr(self);
    const TLUnitAmmo* ammo = unit != nullptr ? unit->findAmmo() : nullptr;
    return ammo != nullptr ? ammo->getAmmoCount(std::string()) : 0;
}

bool TLUnitScriptClass::haveBomb(const LuaObject& self)
{
    const TLUnit* unit = findPtr(self);
    // A unit marked RemoveByReachTarget is said to have no bomb whatever its store holds. For the
    // others getAmmoCount looks the unit up again from the same object and decides.
    if (unit == nullptr || unit->RemoveByReachTarget)
        return false;
    return getAmmoCount(self) > 0;
}

LuaObject TLUnitScriptClass::dropAvailableBomb(const LuaObject& self)
{
    TLUnit* unit = findPtr(self);
    // A unit that never had ammunition is not given an empty store.
    if (unit == nullptr || unit->findAmmo() == nullptr)
        return LuaObject();
    // The store was found just above, so the pointer from getAmmo can be dereferenced here.
    TLUnitAmmo& ammo = *unit->getAmmo();
    // The name is copied: the release clears it when the type runs out.
    const std::string type = ammo.CurrentAvailableBomb;
    return makeScriptObject(ammo.dropAmmo(type));
}

bool TLUnitScriptClass::openBays(const LuaObject& self, bool open)
{
    TLAirUnit* plane = asPlane(findPtr(self));
    // False means either that the object is no aircraft or that the aircraft itself answered
    // false.
    return plane != nullptr && plane->openBays(open);
}

void TLUnitScriptClass::setAutoReloadGuns(const LuaObject& self, bool autoReload)
{
    if (TLUnit* unit = findPtr(self))
        unit->AutoReloadGuns = autoReload;
}

void TLUnitScriptClass::setRackAirplane(const LuaObject& self, std::int32_t rack)
{
    // Written straight to CreateRack, while getRackAirplane asks the unit's own method and answers
    // -1 when there is no unit.
    if (TLUnit* unit = findPtr(self))
        unit->CreateRack = rack;
}

std::int32_t TLUnitScriptClass::getRackAirplane(const LuaObject& self)
{
    return readUnit(self, -1, [](const TLUnit& unit) { return unit.getRackAirplane(); });
}

void TLUnitScriptClass::setPlaneReloadCounter(const LuaObject& self, std::int32_t counter)
{
    if (TLUnit* unit = findPtr(self))
        unit->ReloadCounter = counter;
}

std::int32_t TLUnitScriptClass::getPlaneReloadCounter(const LuaObject& self)
{
    return readUnit(self, 0, [](const TLUnit& unit) { return unit.ReloadCounter; });
}

void TLUnitScriptClass::setFlyingHeight(const LuaObject& self, float lower, float upper)
{
    TLAirUnit* plane = asPlane(findPtr(self));
    // Both heights are tested together, so one bad value refuses the pair and the plane never gets
    // half of a new range.
    if (plane != nullptr && acceptFinite("set_flying_height", {lower, upper}))
        plane->setFlyingHeight(lower, upper);
}

void TLUnitScriptClass::setThrowBombHeight(const LuaObject& self, float height)
{
    // Goes through TLUnit and not asPlane, so unlike setFlyingHeight it is not limited to
    // aircraft.
    setFinite(self, "set_throw_bomb_height", height, &TLUnit::setThrowBombHeight);
}

void TLUnitScriptClass::setThrowBombRadius(const LuaObject& self, float radius)
{
    setFinite(self, "set_throw_bomb_radius", radius, &TLUnit::setThrowBombRadius);
}

void TLUnitScriptClass::sendToLanding(const LuaObject& self, const std::string& airstrip)
{
    TLAirUnit* plane = asPlane(findPtr(self));
    if (plane == nullptr)
        return;
    // The reference stays in a local so that the strip is held for the whole of the call below,
    // which takes a bare pointer. Without a manager that pointer is null, and the plane is given
    // the landing order all the same.
    const TLUnitRef strip = theTLUnitManager != nullptr ? theTLUnitManager->getUnit(airstrip, false) : TLUnitRef();
    plane->sendToLanding(strip.get(), true, false);
}

bool TLUnitScriptClass::isInAir(const LuaObject& self)
{
    const TLAirUnit* plane = asPlane(findPtr(self));
    // LandingStatus 3 is the one state that counts as not flying. Anything that is no aircraft
    // answers false too, so false alone does not prove a landed plane.
    return plane != nullptr && plane->LandingStatus != 3;
}

void TLUnitScriptClass::setTorpedoAttackEnabled(const LuaObject& self, bool enabled)
{
    if (TLUnit* unit = findPtr(self))
        unit->TorpedoAttackEnabled = enabled;
}

bool TLUnitScriptClass::isTorpedoAttackEnabled(const LuaObject& self)
{
    return readUnit(self, false, [](const TLUnit& unit) { return unit.TorpedoAttackEnabled; });
}

void TLUnitScriptClass::setRocketsReloadTime(const LuaObject& self, float steps)
{
    TLUnit* unit = findPtr(self);
    if (unit == nullptr || !acceptFinite("set_rockets_reload_time", {steps}))
        return;
    // The counters are whole steps: a time past their range has no whole part.
    constexpr float LIMIT = static_cast<float>(std::numeric_limits<std::int32_t>::max() / 2);
    // Half the largest 32-bit value, 1073741823, rounds to 1073741824 as a float, and that value
    // itself is already refused. The absolute value keeps large negative times out as well.
    if (std::fabs(steps) >= LIMIT)
    {
        TLRepeatedLog::error("TLUnitScriptClass::set_rockets_reload_time", unit->getName(),
                             "a reload time past the counters' range leaves the guns as they are");
        return;
    }
    unit->setRocketsReloadTime(steps);
}

void TLUnitScriptClass::setSubmarineDepth(const LuaObject& self, std::int32_t mode)
{
    TLUnit* unit = findPtr(self);
    // The ship flag is tested before the cast, and both must hold. The mode is handed on as given,
    // and to any TLShip: this method does not ask whether it is a submarine.
    auto* ship = unit != nullptr && unit->isShip() ? dynamic_cast<TLShip*>(unit) : nullptr;
    if (ship != nullptr)
        ship->setSubmarineDepth(mode);
}
