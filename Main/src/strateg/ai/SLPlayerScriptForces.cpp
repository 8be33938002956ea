/*
 * Lets scripts command a player's forces, hand over its home zones and feed or read its economy.
 * Each method first resolves the player object, then turns names into persons, bases or zones
 * through the global managers, and passes the work to the player, its strategist, its economist or
 * the formation manager. Names that find nothing mostly give false or an empty object. Numbers
 * that aren't finite and unknown resources raise a script error instead, which stops them before
 * they reach the economy.
 */
#include "SLPlayerScriptClass.h"

#include "Log.h"
#include "SLBase.h"
#include "SLBaseManager.h"
#include "SLEconomicResources.h"
#include "SLEconomist.h"
#include "SLFormation.h"
#include "SLFormationManager.h"
#include "SLMainAI.h"
#include "SLPersonManager.h"
#include "SLStrategist.h"
#include "SLZone.h"
#include "SLZoneManager.h"
#include "ScriptError.h"

#include <cmath>
#include <memory>
#include <set>
#include <vector>

// The player's methods that command its forces and read its economy; the
// first argument is always the player's script object.

bool SLPlayerScriptClass::appointGeneralCommanderImpl(LuaObject self, std::string person)
{
    SLPlayer& player = scriptPlayerOf(self);
    SLPerson* found = theSLPersonManager != nullptr ? theSLPersonManager->getPerson(person) : nullptr;
    // A name that finds nobody leaves the present commander in office. Passing the null on would
    // empty the post instead.
    if (found == nullptr)
        return false;
    player.appointGeneralCommander(found);
    return true;
}

std::int32_t SLPlayerScriptClass::getMetropolyZonesCountImpl(LuaObject self)
{
    // The economist's home zones are kept up to date by SLPlayer::addZone and removeZone, so this
    // counts the home-country zones held now, not those the player began with.
    return static_cast<std::int32_t>(scriptPlayerOf(self).getEconomist().getHomeZones().size());
}

std::int32_t SLPlayerScriptClass::getFormationsCountImpl(LuaObject self)
{
    return static_cast<std::int32_t>(scriptPlayerOf(self).getArmedForces().getFormations().size());
}

// Destroying a parent takes its children along: each id is looked up again
// before it is destroyed, and one gone from the register is passed over.
void SLPlayerScriptClass::destroyAllFormationsImpl(LuaObject self)
{
    SLStrategist& forces = scriptPlayerOf(self).getArmedForces();
    if (theSLFormationManager == nullptr)
        return;
    // Ids are collected instead of pointers, since a child's pointer would dangle once its parent
    // is gone. If 4 is the parent of 5 and is destroyed at once, the later lookup of 5 finds
    // nothing and the walk goes on.
    std::vector<std::int32_t> ids;
    for (const SLFormation* formation : forces.getFormations().getTargetsAs<SLFormation>())
        ids.push_back(formation->getId());
    for (std::int32_t id : ids)
    {
        SLFormation* formation = SLFormation::find(id);
        if (formation == nullptr || !forces.getFormations().contains(formation))
            continue;
        theSLFormationManager->destroyFormation(id, false);
        logInfo("SLDestroyFormation", "SLPlayerScriptClass::test_destroyAllFormationsImpl");
    }
}

// The zones change hands one by one, each told to every player, so the
// owner's own list shrinks during the walk: the walk is over a copy.
void SLPlayerScriptClass::setPlayerForMetropolyZonesImpl(LuaObject self, std::string playerName)
{
    SLPlayer& player = scriptPlayerOf(self);
    const std::uint8_t newOwner = theSLMainAI != nullptr ? theSLMainAI->getPlayerId(playerName) : SLMainAI::NO_PLAYER;
    const std::set<std::int32_t> owned = player.getZones();
    // Unlike the owned zones this is a live reference. That is enough, because a zone's own id is
    // tested before the zone is handed over, and losing one zone doesn't take the others out of
    // the set.
    const std::set<std::int32_t>& home = player.getEconomist().getHomeZones();
    for (std::int32_t zoneId : owned)
    {
        const std::shared_ptr<SLZone> zone = theSLZoneManager != nullptr ? theSLZoneManager->getZone(zoneId) : nullptr;
        // Handing over the main zone makes the player move its capital to the lowest home zone
        // left, which may be next in this walk. With home zones 3, 5 and 8 and the capital in 3,
        // the capital goes to 5, then to 8, and the last handover ends the home country.
        if (zone && home.count(zoneId) != 0)
            zone->setPlayer(newOwner);
    }
}

bool SLPlayerScriptClass::addToProductionImpl(LuaObject self, std::string modification, std::int32_t quantity,
                                              double progress)
{
    SLPlayer& player = scriptPlayerOf(self);
    // Lua arithmetic can yield infinity or NaN, from 1/0 or 0/0 for instance, and either would
    // otherwise be passed on to the production as progress.
    if (!std::isfinite(progress))
        throw ScriptError("add_to_production: the progress is no finite number");
    return player.getEconomist().addToProduction(modification, quantity, static_cast<float>(progress));
}

LuaObject SLPlayerScriptClass::createFormationOnBaseImpl(LuaObject self, std::string prototype, std::string baseName)
{
    SLPlayer& player = scriptPlayerOf(self);
    SLBase* base = theSLBaseManager != nullptr ? theSLBaseManager->getBaseByName(baseName) : nullptr;
    // The formation manager is checked before anything is created, because it supplies the script
    // object. Without this a formation could be made that the script has no handle for.
    if (base == nullptr || theSLFormationManager == nullptr)
        return LuaObject();
    const std::int32_t id = player.createFormationOnBase(prototype, base);
    return id == -1 ? LuaObject() : theSLFormationManager->getScriptFormation(id);
}

// The caller's own capital, not the first flagged base of any side: with
// two players the first may be the enemy's.
bool SLPlayerScriptClass::createFormationOnMainBaseImpl(LuaObject self, std::string prototype)
{
    SLPlayer& player = scriptPlayerOf(self);
    // The base comes from the player's main zone, so moving the capital also moves the place where
    // these formations appear.
    SLBase* base = theSLBaseManager != nullptr ? theSLBaseManager->getBase(player.getMainBaseId()) : nullptr;
    return base != nullptr && player.createFormationOnBase(prototype, base) != -1;
}

void SLPlayerScriptClass::destroyFormationImpl(LuaObject self, std::int32_t formationId)
{
    scriptPlayerOf(self);
    if (theSLFormationManager == nullptr)
        return;
    theSLFormationManager->destroyFormation(formationId, false);
    logInfo("SLDestroyFormation", "SLPlayerScriptClass::destroyFormationImpl");
}

void SLPlayerScriptClass::attackZoneImpl(LuaObject self, std::string zoneName)
{
    SLPlayer& player = scriptPlayerOf(self);
    // The script names the zone, while the strategist works with ids. Nothing is returned, so the
    // script can't learn from this call whether an attack came of it.
    const std::int32_t zoneId = theSLZoneManager != nullptr ? theSLZoneManager->getZoneIdByName(zoneName) : -1;
    player.getArmedForces().captureZone(zoneId, "attack", nullptr);
}

void SLPlayerScriptClass::addOilOnMainBaseImpl(LuaObject self, double amount)
{
    SLPlayer& player = scriptPlayerOf(self);
    // A NaN let through would end up both in the base's tank and in the day's oil statistics.
    if (!std::isfinite(amount))
        throw ScriptError("add_oil_on_main_base: the amount is no finite number");
    player.addOilToMainBase(static_cast<float>(amount));
}

double SLPlayerScriptClass::getResourcesImpl(LuaObject self, std::string resource)
{
    const SLEconomicResources& resources = scriptPlayerOf(self).getEconomist().getResources();
    // An unknown name is an error and not 0, so a misspelt resource can't pass for an empty one.
    // The amounts are those of the economy as a whole; changeZonesResource works on the separate
    // amounts of the zones.
    if (!resources.hasResource(resource))
        throw ScriptError("get_resources: '" + resource + "' is no economic resource");
    return resources.getResource(resource);
}
