/*
 * Carries out script calls that put units, starting formations and men into a base, take men and
 * formations out of it, or hand it to the AI. Each call resolves the base from the script object
 * and then works through the base's owner, the unit and formation managers or the base's men pool.
 * A modification that cannot be used or a men level out of range is logged and changes nothing.
 * Starting forces are read from the game parameters and built one formation at a time, each
 * entering the base before it is armed and crewed.
 */
#include "SLBaseScriptClass.h"

#include "AttributePath.h"
#include "Log.h"
#include "SLCommander.h"
#include "SLDateTime.h"
#include "SLEconomist.h"
#include "SLFormation.h"
#include "SLFormationManager.h"
#include "SLFormationScriptClass.h"
#include "SLHelpers.h"
#include "SLLevelHost.h"
#include "SLMainAI.h"
#include "SLMen.h"
#include "SLPlayer.h"
#include "SLScoutManager.h"
#include "SLStrategist.h"
#include "SLUnit.h"
#include "SLUnitManager.h"
#include "ValueText.h"

namespace
{
// Null when there is no main AI, so callers test the result before use.
SLPlayer* baseOwnerPlayer(const SLBase& base)
{
    return theSLMainAI != nullptr ? theSLMainAI->getPlayer(base.getPlayerId()) : nullptr;
}

// The search runs in the economist of the base's owner, so a modification can be found for one
// base and missing for another. Without an owner the result is empty.
ObjectAttributeRef findOwnerModification(const SLBase& base, const std::string& modification)
{
    const SLPlayer* owner = baseOwnerPlayer(base);
    if (owner == nullptr)
        return ObjectAttributeRef();
    return getAttributeByPath<ObjectAttribute>(owner->getEconomist().getModifications(), AttributePath(modification),
                                               false);
}

// Levels come from scripts as 1 to 5; the men pool counts from 0.
bool readScriptMenLevel(const char* function, std::int32_t level, int& index)
{
    // With five levels, 5 becomes index 4, while 0 and 6 are refused and leave the index
    // untouched.
    if (level < 1 || level > SLMen::LEVELS)
    {
        logWarning(function, "level " + formatInt(level) + " is not 1 to " + formatInt(SLMen::LEVELS) + "; ignored");
        return false;
    }
    index = level - 1;
    return true;
}

ObjectAttributeRef findStartingForces(const SLBase& base)
{
    const SLPlayer* owner = baseOwnerPlayer(base);
    if (owner == nullptr || !base.getConfigNode())
        return ObjectAttributeRef();
    // Owner and game type are both part of the key, so a base can start with different forces for
    // each pair. Below that entry, the base is found by the name of its config node.
    const std::string name = "BaseStartingForces_" + owner->getName() + "_" + SLLevelHost::get()->getGameType();
    const ObjectAttributeRef player = getChildObject(SLLevelHost::get()->getGameParams(), name, false);
    return player ? getChildObject(player, base.getConfigNode()->getName(), false) : ObjectAttributeRef();
}
}

void SLBaseScriptClass::addUnitsImpl(LuaObject self, std::string modification, std::int32_t count)
{
    SLBase& base = getBase(self);
    const std::vector<std::string> parts = splitList(modification, '.');
    // The unit type is the first two parts, so "A.B.C" makes a unit of type "A.B" with the whole
    // path as its modification.
    if (parts.size() < 2)
    {
        logWarning("add_units", "modification '" + modification + "' names no unit type; no units added");
        return;
    }
    const ObjectAttributeRef node = findOwnerModification(base, modification);
    // A count of zero or less passes without a warning, because the loop below then makes nothing.
    if (!node && count > 0)
    {
        logWarning("add_units",
                   "modification '" + modification + "' is not available to the base's owner; no units added");
        return;
    }
    const std::string type = parts[0] + "." + parts[1];
    for (std::int32_t made = 0; made < count && theSLUnitManager != nullptr; ++made)
    {
        const std::int32_t id = theSLUnitManager->createUnit(type, node, -1);
        // One failure ends the whole request. Units from earlier passes stay with the base, and
        // the warning tells how many there are.
        if (id == -1)
        {
            logWarning("add_units", "no unit of '" + modification + "' could be made; " + formatInt(made) + " of "
                                        + formatInt(count) + " added");
            return;
        }
        const SharedRef<SLUnit> unit = theSLUnitManager->getUnit(id);
        unit->setPlayerId(base.getPlayerId());
        base.addUnformedUnit(id);
        unit->assignCrew(true, -1, -1.0f);
        if (SLLevelHost::get()->isMissionMode())
            unit->refill(false, false, false);
    }
}

void SLBaseScriptClass::createForcesImpl(LuaObject self)
{
    SLBase& base = getBase(self);
    const ObjectAttributeRef forces = findStartingForces(base);
    if (!forces)
        return;
    for (auto it = forces->childrenBegin(); it != forces->childrenEnd(); ++it)
    {
        // The child's key is the prototype's name. A missing Count reads as 0, which makes no
        // formation.
        const ObjectAttributeRef prototype = getChildObject(forces, it->first, false);
        if (prototype)
            createForcesOfPrototype(base, it->first, getIntAttribute(prototype, "Count", 0));
    }
}

// Each pass uses up one of the count, whether or not a formation comes of it, so failed attempts
// are not repeated.
void SLBaseScriptClass::createForcesOfPrototype(SLBase& base, const std::string& prototype, std::int32_t count)
{
    SLPlayer* owner = baseOwnerPlayer(base);
    for (std::int32_t made = 0; made < count && owner != nullptr && theSLFormationManager != nullptr; ++made)
    {
        SLFormation* formation =
            owner->getArmedForces().createFormation(prototype, base.getPosition().x, base.getPosition().y);
        if (formation == nullptr)
            continue;
        // Tested before enterBase, so a formation without units is destroyed without having
        // entered the base.
        if (formation->getAllUnits().empty())
        {
            // Usually every model of the formation is newer than the
            // campaign's date; the forces must not vanish without a word.
            logWarning("create_forces", "no unit of the formation '" + prototype + "' is available in "
                                            + formatInt(theSLDateTime != nullptr ? theSLDateTime->getYear() : 0)
                                            + "; the formation is not made");
            theSLFormationManager->destroyFormation(formation->getId(), false);
            logInfo("SLDestroyFormation", "SLBaseScriptClass::createForcesImpl()");
            continue;
        }
        formation->enterBase(base.getId(), true);
        formation->changeAirplaneAmmo(0);
        SLFormationScriptClass::equipUnits(*formation);
        formation->assignCrews();
        formation->updateRootParams();
    }
}

void SLBaseScriptClass::addMenImpl(LuaObject self, std::string kind, std::int32_t level, std::int32_t count)
{
    SLBase& base = getBase(self);
    int index = 0;
    if (!readScriptMenLevel("add_men", level, index))
        return;
    const std::int32_t room = base.getFreePeopleCapacity();
    SLMen& men = base.getMen();
    // A count of 500 with room for 120 adds 120, and the rest are dropped without a warning. The
    // newcomers are given the pool's present mood.
    men.addMen(SLMen::getKindIndex(kind), index, count < room ? count : room, men.getMood());
}

std::int32_t SLBaseScriptClass::removeMenImpl(LuaObject self, std::string kind, std::int32_t level,
                                              std::int32_t count)
{
    SLBase& base = getBase(self);
    int index = 0;
    // A refused level returns 0, which a script cannot tell from a call that removed nobody.
    if (!readScriptMenLevel("remove_men", level, index))
        return 0;
    return base.getMen().removeMen(SLMen::getKindIndex(kind), index, count, true);
}

void SLBaseScriptClass::destroyAllFormationsImpl(LuaObject self)
{
    SLBase& base = getBase(self);
    if (theSLFormationManager == nullptr)
        return;
    // The list is taken first: each destruction takes its formation off it.
    for (const SLFormation* formation : base.getFormations().getTargetsAs<SLFormation>())
    {
        theSLFormationManager->destroyFormation(formation->getId(), false);
        logInfo("SLDestroyFormation", "SLBaseScriptClass::destroyAllFormationsImpl()");
    }
}

void SLBaseScriptClass::fullAIControlImpl(LuaObject self, bool on)
{
    SLBase& base = getBase(self);
    base.setOption(AI_CONTROL_OPTIONS, on);
    SLCommander& commander = base.getCommander();
    commander.setAirAttackEnable(on);
    commander.setBaseAirAttackEnable(on);
    base.getScoutManager().setEnable(on);
    // The periods are set only when control is switched on. Switching it off leaves them as they
    // were.
    if (!on)
        return;
    commander.setBaseAirAttackPeriod(AI_BASE_AIR_ATTACK_PERIOD);
    base.getScoutManager().setPeriod(AI_SCOUT_PERIOD);
}
