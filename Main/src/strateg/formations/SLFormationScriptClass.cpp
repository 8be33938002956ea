/*
 * Binds the names scripts call to the methods of a formation and implements those that mostly hand
 * one request on to the formation, its route or its fish. A call arrives with the script object,
 * getFormation turns that into the formation or throws, and the method then acts on the reference.
 * Two methods use findPtr instead and cope with null themselves. The constructor publishes the
 * instance through the global pointer and the destructor withdraws it. The static helpers
 * collectUnits and equipUnits work on a formation directly and serve the methods that go through
 * its units.
 */
#include "SLFormationScriptClass.h"

#include "GoToPointAction.h"
#include "SLFishManager.h"
#include "SLFormationManager.h"
#include "SLUnit.h"
#include "SLUnitManager.h"
#include "ScriptError.h"

// Points to the instance constructed last, and is null before the first one and after that one is
// destroyed.
SLFormationScriptClass* theSLFormationScriptClass = nullptr;

SLFormationScriptClass::SLFormationScriptClass(const ScriptContextRef& context) : ScriptClass<SLFormation>(context)
{
    theSLFormationScriptClass = this;
    // The strings are the names scripts use, so changing one breaks the scripts that call it,
    // while the C++ method behind it can be renamed freely.
    registerMethod("get_position", &SLFormationScriptClass::getPositionImpl);
    registerMethod("get_id", &SLFormationScriptClass::getIdImpl);
    registerMethod("get_player_id", &SLFormationScriptClass::getPlayerIdImpl);
    registerMethod("send_to", &SLFormationScriptClass::sendToImpl);
    registerMethod("add_way_point", &SLFormationScriptClass::addWayPointImpl);
    registerMethod("add_formation", &SLFormationScriptClass::addFormationImpl);
    registerMethod("destroy_fish", &SLFormationScriptClass::destroyFishImpl);
    registerMethod("go_to_battle", &SLFormationScriptClass::goToBattleImpl);
    registerMethod("go_to_base", &SLFormationScriptClass::goToBaseImpl);
    registerMethod("go_to_base_and_report", &SLFormationScriptClass::goToBaseAndReportImpl);
    registerMethod("go_join_base", &SLFormationScriptClass::goJoinBaseImpl);
    registerMethod("leave_base", &SLFormationScriptClass::leaveBaseImpl);
    registerMethod("found_base", &SLFormationScriptClass::foundBaseImpl);
    registerMethod("on_base", &SLFormationScriptClass::onBaseImpl);
    registerMethod("separate_formation", &SLFormationScriptClass::separateFormationImpl);
    registerMethod("training", &SLFormationScriptClass::trainingImpl);
    registerMethod("rest", &SLFormationScriptClass::restImpl);
    registerMethod("join_to_formation", &SLFormationScriptClass::joinToFormationImpl);
    registerMethod("attack_formation", &SLFormationScriptClass::attackFormationImpl);
    registerMethod("attack_base", &SLFormationScriptClass::attackBaseImpl);
    registerMethod("escort", &SLFormationScriptClass::escortImpl);
    registerMethod("patrol", &SLFormationScriptClass::patrolImpl);
    registerMethod("make_reconnaissance", &SLFormationScriptClass::makeReconnaissanceImpl);
    registerMethod("cancel_actions", &SLFormationScriptClass::cancelActionsImpl);
    registerMethod("equip_supply_units", &SLFormationScriptClass::equipSupplyUnitsImpl);
    registerMethod("equip_units", &SLFormationScriptClass::equipUnitsImpl);
    registerMethod("stop", &SLFormationScriptClass::stopImpl);
    registerMethod("set_func_on_action", &SLFormationScriptClass::setFuncOnActionImpl);
    registerMethod("set_visible", &SLFormationScriptClass::setVisibleImpl);
    registerMethod("set_mood", &SLFormationScriptClass::setMoodImpl);
    registerMethod("get_mood", &SLFormationScriptClass::getMoodImpl);
    registerMethod("get_commander_id", &SLFormationScriptClass::getCommanderIdImpl);
    registerMethod("set_commander", &SLFormationScriptClass::setCommanderImpl);
    registerMethod("set_racks", &SLFormationScriptClass::setRacksImpl);
    registerMethod("set_special_ammo_percent", &SLFormationScriptClass::setSpecialAmmoPercentImpl);
    registerMethod("set_ammo_percent", &SLFormationScriptClass::setAmmoPercentImpl);
}

SLFormationScriptClass::~SLFormationScriptClass()
{
    // A newer instance may have taken the pointer over; destroying the older one must then leave
    // it in place.
    if (theSLFormationScriptClass == this)
        theSLFormationScriptClass = nullptr;
}

// Throws instead of returning when there is no formation, so callers use the reference without a
// check. Call it before changing anything, so that a bad object ends the call with nothing half
// done.
SLFormation& SLFormationScriptClass::getFormation(const LuaObject& scriptObject)
{
    SLFormation* formation = getPtr(scriptObject);
    if (formation == nullptr)
        throw ScriptError("a formation method needs its formation object (call it with ':')");
    return *formation;
}

// Looks the ids up one by one and keeps the formation's order, which matters to callers that take
// the first fitting unit. Without a unit manager the list is empty and the callers' loops do
// nothing.
std::vector<SharedRef<SLUnit>> SLFormationScriptClass::collectUnits(const SLFormation& formation)
{
    std::vector<SharedRef<SLUnit>> units;
    if (theSLUnitManager == nullptr)
        return units;
    for (std::int32_t id : formation.getAllUnits())
        if (SharedRef<SLUnit> unit = theSLUnitManager->getUnit(id))
            units.push_back(unit);
    return units;
}

// Takes the formation itself rather than a script object, so C++ code can use it too;
// equipUnitsImpl is the way in for scripts.
void SLFormationScriptClass::equipUnits(const SLFormation& formation)
{
    for (const SharedRef<SLUnit>& unit : collectUnits(formation))
        unit->refill(false, false, false);
}

LuaObject SLFormationScriptClass::getPositionImpl(LuaObject self)
{
    const SLFormation& formation = getFormation(self);
    // The table is made anew for each call and holds plain numbers, so a script that changes x or
    // y does not move the formation, and a kept table does not follow it.
    const LuaObject table = getContext()->newTable();
    table.setNumber("x", formation.getPosX());
    table.setNumber("y", formation.getPosY());
    return table;
}

std::int32_t SLFormationScriptClass::getIdImpl(LuaObject self)
{
    return getFormation(self).getId();
}

std::int32_t SLFormationScriptClass::getPlayerIdImpl(LuaObject self)
{
    // Uses findPtr because getFormation would throw here, and scripts may ask for the owner of a
    // formation that no longer exists.
    const SLFormation* formation = findPtr(self);
    return formation != nullptr ? formation->getPlayerId() : 255;
}

void SLFormationScriptClass::sendToImpl(LuaObject self, float x, float y)
{
    SLFormation& formation = getFormation(self);
    const Ogre::Vector2 point(x, y);
    // Beyond the fuel range the move takes the formation to a base to refuel
    // first; only a queued move remembers the point and sails on from there.
    if (formation.needsFuelStopFor(point))
        formation.addAction(std::make_unique<GoToPointAction>(&formation, point, 1), true);
    else
        formation.moveTo(x, y, false);
}

void SLFormationScriptClass::addWayPointImpl(LuaObject self, float x, float y)
{
    SLRoute& route = getFormation(self).getRoute();
    // Only a route that already has two points is extended; with none or one the call changes
    // nothing and reports nothing to the script.
    if (route.getPointCount() >= 2)
        route.addPoint(Ogre::Vector2(x, y));
}

void SLFormationScriptClass::addFormationImpl(LuaObject self, std::int32_t formationId)
{
    SLFormation& formation = getFormation(self);
    if (theSLFormationManager != nullptr)
        formation.attachChild(theSLFormationManager->getFormation(formationId));
}

void SLFormationScriptClass::destroyFishImpl(LuaObject self)
{
    SLFormation& formation = getFormation(self);
    // An id of -1 means there is no fish, so calling this twice is the same as calling it once.
    if (formation.getFishId() == -1)
        return;
    if (theSLFishManager != nullptr)
        theSLFishManager->removeFish(formation.getFishId());
    // Reset even when there is no fish manager, so that the formation does not keep the id of a
    // removed fish. It comes last because the removal above still needs the id.
    formation.setFishId(-1);
}

void SLFormationScriptClass::goJoinBaseImpl(LuaObject self, std::int32_t baseId)
{
    getFormation(self).enterBase(baseId, true);
}

void SLFormationScriptClass::leaveBaseImpl(LuaObject self)
{
    getFormation(self).leaveBase();
}

// Founding goes by the map's order, never by script: the call is accepted
// and changes nothing.
void SLFormationScriptClass::foundBaseImpl(LuaObject self)
{
    (void)self;
}

bool SLFormationScriptClass::onBaseImpl(LuaObject self)
{
    // The base id is -1 while the formation is on no base.
    return getFormation(self).getBaseId() != -1;
}

void SLFormationScriptClass::separateFormationImpl(LuaObject self)
{
    getFormation(self).leaveParent(true);
}

void SLFormationScriptClass::makeReconnaissanceImpl(LuaObject self)
{
    (void)self;
}

void SLFormationScriptClass::cancelActionsImpl(LuaObject self)
{
    getFormation(self).clearActions();
}

void SLFormationScriptClass::equipUnitsImpl(LuaObject self)
{
    equipUnits(getFormation(self));
}

void SLFormationScriptClass::stopImpl(LuaObject self)
{
    // Uses findPtr so that stopping a formation that is gone passes quietly instead of ending the
    // script with an error.
    if (SLFormation* formation = findPtr(self))
        formation->stop();
}

void SLFormationScriptClass::setFuncOnActionImpl(LuaObject self, std::string actionName, std::string code)
{
    // One piece of code is kept for each action name: a second call with the same name replaces
    // the first, and an empty string is stored like any other code.
    getFormation(self).getFuncOnAction()[actionName] = code;
}

void SLFormationScriptClass::setVisibleImpl(LuaObject self, bool visible)
{
    getFormation(self).changeDetection(visible, false);
}
