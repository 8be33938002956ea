// Scripts' orders to a unit: where to move, which route to follow, what to
// attack and protect and whether it may fire.  None of them sends a command:
// every machine runs the same mission script in the same step.

#include "TLUnitScriptClass.h"

#include "LuaTableReaders.h"
#include "OgreExt/EngineUtil.h"
#include "TLRepeatedLog.h"
#include "TLUnitHost.h"

#include <algorithm>
#include <cmath>

// The move is ordered only if both the offset and the point it leads to are accepted. A unit at
// (100, 0, 50) given (0, 0, 20) has (100, 0, 70) tested as its destination, but the unit itself
// receives the bare offset.
void TLUnitScriptClass::moveRelative(const LuaObject& self, const LuaObject& offset, bool userOrder)
{
    TLUnit* unit = findPtr(self);
    if (unit == nullptr)
        return;
    const Ogre::Vector3 shift = readVector3FromTable(offset, Ogre::Vector3::ZERO);
    // The offset is tested first and && stops at a refusal, so the sum with the position is only
    // formed from an accepted offset.
    if (acceptFinite("move_relative", {shift.x, shift.y, shift.z}) &&
        acceptPoint("move_relative", unit->getPosition() + shift))
        unit->moveRelative(shift, userOrder ? 1 : 0);
}

// The limit is on the absolute distance, so a negative one is held to the same bound and a
// distance of exactly MAX_WORLD_COORDINATE still passes. The finite test has to come first: a NaN
// compares false with everything and would slip through the limit.
void TLUnitScriptClass::moveByDirection(const LuaObject& self, float distance, bool userOrder)
{
    TLUnit* unit = findPtr(self);
    if (unit == nullptr || unit->getSceneNode() == nullptr || !acceptFinite("move_by_direction", {distance}))
        return;
    // The heading is a unit vector: a distance within the battle's size
    // keeps the destination within reach of it.
    if (std::abs(distance) > OgreExt::MAX_WORLD_COORDINATE)
    {
        TLRepeatedLog::error("TLUnitScriptClass::move_by_direction", std::string(),
                             "a distance beyond the battle's limits leaves the unit as it is");
        return;
    }
    unit->moveByDirection(distance, userOrder ? 1 : 0);
}

void TLUnitScriptClass::pathPointClear(const LuaObject& self)
{
    if (TLUnit* unit = findPtr(self))
        unit->pathPointClear();
}

// Each call appends one point, so a script builds a route by calling this repeatedly, with
// pathPointClear to start over. Only aircraft and ships get past the first test; for other units
// the call ends without reading the point.
void TLUnitScriptClass::pathPointAdd(const LuaObject& self, const LuaObject& point, bool cyclic)
{
    TLUnit* unit = findPtr(self);
    // Guns and rounds carry no route, whatever their class would take.
    if (unit == nullptr || ((unit->Flags & TLUnit::UF_IS_PLANE) == 0 && !unit->isShip()))
        return;
    const Ogre::Vector3 place = readVector3FromTable(point, Ogre::Vector3::ZERO);
    if (acceptPoint("path_point_add", place))
        unit->pathPointAdd(place, cyclic);
}

void TLUnitScriptClass::pathPointClearWhenAttack(const LuaObject& self, bool clear)
{
    if (TLUnit* unit = findPtr(self))
        unit->setClearPathPointsWhenAttack(clear);
}

// The request is a table with a field "pos" and, if wanted, a field "radius". A missing "pos"
// quietly answers false, while one that is present but no table is also logged as a script
// mistake. With radius = 50 the unit is asked about 50; without the field it is asked about -1.
bool TLUnitScriptClass::isReachPoint(const LuaObject& self, const LuaObject& request)
{
    const LuaObject position = request.getField("pos");
    if (position.isNil())
        return false;
    if (!position.isTable())
    {
        TLRepeatedLog::error("TLUnitScriptClass::is_reach_point", std::string(),
                             "the field \"pos\" is no table of x, y and z: nothing is reached");
        return false;
    }
    const TLUnit* unit = findPtr(self);
    if (unit == nullptr)
        return false;
    // Without a radius of its own the unit's size decides (a negative one).
    const LuaObject radius = request.getField("radius");
    return unit->isReachPoint(readVector3FromTable(position, Ogre::Vector3::ZERO),
                              radius.isNil() ? -1.0f : static_cast<float>(radius.getNumber()));
}

// Script, point and radius reach the unit in one call or not at all: if the point or the radius is
// refused, whatever the unit held before is left alone.
void TLUnitScriptClass::setScriptOnReachPoint(const LuaObject& self, const std::string& script,
                                              const LuaObject& point, float radius)
{
    TLUnit* unit = findPtr(self);
    const Ogre::Vector3 place = readVector3FromTable(point, Ogre::Vector3::ZERO);
    if (unit != nullptr && acceptPoint("set_script_on_reach_point", place) &&
        acceptFinite("set_script_on_reach_point", {radius}))
        unit->setScriptOnReachPoint(script, place, radius);
}

bool TLUnitScriptClass::isStay(const LuaObject& self)
{
    // The second argument of readUnit is the answer for an object that leads to no unit, so a
    // query needs no null test of its own.
    return readUnit(self, false, [](const TLUnit& unit) { return unit.isStay(); });
}

bool TLUnitScriptClass::isHaveUserTarget(const LuaObject& self)
{
    return readUnit(self, false, [](const TLUnit& unit) { return unit.IsUserTarget; });
}

// Only the flag is dropped, so isHaveUserTarget answers false from here on; this call gives the
// unit no order to stop or to change its target.
void TLUnitScriptClass::clearUserTarget(const LuaObject& self)
{
    if (TLUnit* unit = findPtr(self))
        unit->IsUserTarget = false;
}

float TLUnitScriptClass::getMyMinSpeed(const LuaObject& self)
{
    // With no unit the answer is -1, which a script can tell from a real minimum of 0.
    return readUnit(self, -1.0f, [](const TLUnit& unit) { return unit.getMinSpeed(); });
}

float TLUnitScriptClass::getMyMaxSpeed(const LuaObject& self)
{
    return readUnit(self, -1.0f, [](const TLUnit& unit) { return unit.getMaxSpeed(); });
}

// Replaces whatever the unit is doing with an attack on a point of the surface. Only x and z of
// the script's point count.
void TLUnitScriptClass::attackPos(const LuaObject& self, const LuaObject& point)
{
    TLUnit* unit = findPtr(self);
    if (unit == nullptr)
        return;
    Ogre::Vector3 place = readVector3FromTable(point, Ogre::Vector3::ZERO);
    // The height is the ground's whatever the script gave, and the sea's
    // surface over water.
    place.y = 0.0f;
    // Tested before the route is cleared and the unit stopped, so a refused point leaves its
    // present orders whole. The script's own height is already gone by now and cannot cause a
    // refusal.
    if (!acceptPoint("attack_pos", place))
        return;
    const TLUnitHost* host = TLUnitHost::get();
    // Ground 45 high gives a target at 45, a sea bed at -30 gives 0. Without a host the height
    // stays at the 0 set above.
    if (host != nullptr)
        place.y = std::max(0.0f, host->getTerrainHeight(place.x, place.z));
    // The old route and movement are ended before the attack is ordered; stopping afterwards would
    // fall on the new order instead of the old one.
    unit->pathPointClear();
    unit->stop(0, 0);
    unit->attackPosition(place, true);
}

void TLUnitScriptClass::attackTargets(const LuaObject& self, const std::string& names)
{
    // The names come as one text parted by bars: "Alpha|Bravo" becomes the two names Alpha and
    // Bravo.
    if (TLUnit* unit = findPtr(self))
        unit->attackTargets(OgreExt::split(names, "|"));
}

void TLUnitScriptClass::setPriorityTarget(const LuaObject& self, std::int32_t unitClass, std::int32_t priority)
{
    // A class outside the table is moved to the nearest entry, not ignored: -5 changes the
    // priority of entry 0.
    const std::int32_t index = std::clamp(unitClass, 0, AIUnit::PRIORITY_COUNT - 1);
    // Clamped to 1..9 while still 32 bits wide, and only then narrowed. Cast first, 300 would wrap
    // to 44; this way it becomes 9, and 0 becomes 1.
    const auto value = static_cast<std::uint8_t>(std::clamp(priority, 1, 9));
    if (TLUnit* unit = findPtr(self))
        unit->setPriorityTarget(index, value);
}

void TLUnitScriptClass::setProtectedUnit(const LuaObject& self, const std::string& name)
{
    // The unit is given a name only; whether a unit of that name exists is not looked up here.
    if (TLUnit* unit = findPtr(self))
        unit->setProtectedUnitName(name);
}

LuaObject TLUnitScriptClass::getProtectedUnit(const LuaObject& self)
{
    const TLUnit* unit = findPtr(self);
    return unit != nullptr ? getContext()->makeString(unit->getProtectedUnitName()) : LuaObject();
}

bool TLUnitScriptClass::isProtectionCommand(const LuaObject& self)
{
    return readUnit(self, false, [](const TLUnit& unit) { return unit.hasProtectedUnit(); });
}

void TLUnitScriptClass::setDistanceType(const LuaObject& self, std::int32_t type)
{
    TLUnit* unit = findPtr(self);
    if (unit == nullptr)
        return;
    // The script's near, middle and far (0, 1, anything else) are the AI's
    // 3, 2 and 1.
    unit->DistanceType = type == 0 ? 3 : type == 1 ? 2 : 1;
}

float TLUnitScriptClass::getDistanceToFirstEnemy(const LuaObject& self)
{
    return readUnit(self, 0.0f, [](const TLUnit& unit) { return unit.DistanceToFirstEnemy; });
}

bool TLUnitScriptClass::canFire(const LuaObject& self)
{
    return readUnit(self, false, [](const TLUnit& unit) { return unit.canFire(); });
}

void TLUnitScriptClass::setCanFire(const LuaObject& self, bool can)
{
    TLUnit* unit = findPtr(self);
    if (unit == nullptr)
        return;
    if (can)
        unit->enableFire();
    else
        unit->disableFire();
}

void TLUnitScriptClass::setIsTarget(const LuaObject& self, bool target)
{
    if (TLUnit* unit = findPtr(self))
        unit->setIsTarget(target);
}

float TLUnitScriptClass::getFoolKoef(const LuaObject& self)
{
    return readUnit(self, 1.0f, [](const TLUnit& unit) { return unit.FoolKoef; });
}

bool TLUnitScriptClass::getFoolCannotMove(const LuaObject& self)
{
    return readUnit(self, false, [](const TLUnit& unit) { return unit.FoolCannotMove; });
}

void TLUnitScriptClass::setFoolKoef(const LuaObject& self, float koef)
{
    // The setter goes along as a member pointer, so the shared helper can test the value and find
    // the unit before calling it.
    setFinite(self, "setFoolKoef", koef, &TLUnit::setFoolKoef);
}

void TLUnitScriptClass::setFoolCannotMove(const LuaObject& self, bool cannotMove)
{
    if (TLUnit* unit = findPtr(self))
        unit->FoolCannotMove = cannotMove;
}
