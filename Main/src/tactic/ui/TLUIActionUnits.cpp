/*
 * Boils a set of units down to the facts that decide which action buttons appear and which are
 * lit. The constructor drops null and foreign units and passes the rest to look, which narrows the
 * facts one unit at a time. Static helpers find the set a player's commands act on, test ownership
 * and collect airstrips. Ownership comes in two forms: isOwned asks about the local side,
 * isOwnedBy about the player who gave a command.
 */
#include "TLUIActionUnits.h"

#include "TLAirUnit.h"
#include "TLShip.h"
#include "TLUnit.h"
#include "TLUnitAmmo.h"
#include "TLUnitHost.h"
#include "TLUnitInterfaceView.h"
#include "TLUnitManager.h"
#include "TLUnitSelection.h"
#include "TLUnitTemplateInfo.h"

#include <string>

namespace
{
// Selections hold every player's units; this asks for all of them.
const std::int32_t ANY_OWNER = 100;
// Only this country's pilots ram, and only for the first two players.
const std::int32_t KAMIKAZE_COUNTRY = 2;

bool isAirstrip(const TLUnit& unit) { return (unit.Flags & TLUnit::UF_AIRSTRIP) != 0; }

bool isOwnedSubmarine(const TLUnit& unit)
{
    const auto* ship = dynamic_cast<const TLShip*>(&unit);
    return ship != nullptr && ship->IsSubmarine;
}
}

TLUIActionUnits::TLUIActionUnits(const std::vector<TLUnit*>& set)
{
    // One list serves the whole set and is not cleared between units, so airstrips found on the
    // first owned unit also keep the carrier fact true for later ones.
    std::vector<TLUnit*> airstrips;
    for (TLUnit* unit : set)
        if (unit != nullptr && isOwned(*unit))
            look(*unit, airstrips);
}

void TLUIActionUnits::look(TLUnit& unit, std::vector<TLUnit*>& airstrips)
{
    mOwned.push_back(&unit);
    const bool ship = unit.isShip();
    const bool aircraft = (unit.Flags & TLUnit::UF_IS_PLANE) != 0;
    shipsOnly = shipsOnly && ship;
    anyShip = anyShip || ship;
    aircraftOnly = aircraftOnly && aircraft;
    // The conversion to a string makes this compare the text; two bare character pointers would
    // compare addresses.
    submarinesOnly = submarinesOnly && std::string(className(unit)) == "Submarine";
    unit.getAllSubUnits(airstrips, isAirstrip);
    carrier = carrier && !airstrips.empty();
    // An aircraft that never had ammunition has no rounds either; asking
    // must not make it an ammunition object.
    const TLUnitAmmo* ammo = unit.findAmmo();
    if (aircraft && (ammo == nullptr || ammo->getAmmoCount(std::string()) <= 0))
        attackPointPossible = false;
    if (ship && isOwnedSubmarine(unit))
        attackPointPossible = false;
    noneMayFire = noneMayFire && !unit.canFire();
    allMayFire = allMayFire && unit.canFire();
    const auto* plane = dynamic_cast<const TLAirUnit*>(&unit);
    // A unit that is not a TLAirUnit turns both facts off for the whole set.
    allAutolanding = allAutolanding && plane != nullptr && plane->IsAutolandingEnabled;
    allKamikaze = allKamikaze && plane != nullptr && plane->IsKamikadzeEnabled;
    kamikazeCountry = kamikazeCountry && (unit.getPlayerId() == 0 || unit.getPlayerId() == 1)
                      && unit.Country == KAMIKAZE_COUNTRY;
}

// Every unit of the battle counts, not only the set's.
bool TLUIActionUnits::localSideOwnsAirstrip()
{
    if (theTLUnitManager == nullptr)
        return false;
    const TLUnitHost* host = TLUnitHost::get();
    const std::int32_t side = host != nullptr ? host->getMySidePlayerNum() : 0;
    for (const auto& entry : theTLUnitManager->getUnits())
        if (entry.second && isAirstrip(*entry.second) && entry.second->getPlayerId() == side)
            return true;
    return false;
}

std::vector<TLUnit*> TLUIActionUnits::localUnitSet()
{
    const TLUnitHost* host = TLUnitHost::get();
    return unitSet(host != nullptr ? host->getMyPlayerNum() : 0);
}

std::vector<TLUnit*> TLUIActionUnits::unitSet(std::int32_t player)
{
    const TLUnitInterfaceView* view = TLUnitInterfaceView::get();
    // A focused unit replaces the selection entirely instead of being added to it.
    if (TLUnit* focused = view != nullptr ? view->getUnitBarUnit(player) : nullptr)
        return {focused};
    std::vector<TLUnit*> set;
    if (theTLUnitManager == nullptr)
        return set;
    std::vector<SharedRef<TLUnit>> selected;
    theTLUnitManager->getSelection(player).getUnits(selected, ANY_OWNER);
    // The set holds plain pointers that keep no unit alive, so use it at once and do not store it.
    for (const SharedRef<TLUnit>& unit : selected)
        set.push_back(unit.get());
    return set;
}

bool TLUIActionUnits::isOwnedBy(const TLUnit& unit, std::int32_t player)
{
    const TLUnitHost* host = TLUnitHost::get();
    if (host != nullptr && host->getDebugControlUnits())
        return true;
    const bool cooperative = host != nullptr && host->isCooperativeGame();
    // In a cooperative game the command's player number is ignored: an order from player 3 acts on
    // player 0's units and not on units numbered 3.
    return unit.getPlayerId() == (cooperative ? 0 : player);
}

bool TLUIActionUnits::isOwned(const TLUnit& unit)
{
    const TLUnitHost* host = TLUnitHost::get();
    if (host == nullptr)
        return unit.getPlayerId() == 0;
    return host->getDebugControlUnits() || unit.getPlayerId() == host->getMySidePlayerNum();
}

std::vector<TLUnit*> TLUIActionUnits::airstripsOf(TLUnit& unit)
{
    // A strip answers for itself alone; airstrips below it are not searched.
    if (isAirstrip(unit))
        return {&unit};
    std::vector<TLUnit*> airstrips;
    unit.getAllSubUnits(airstrips, isAirstrip);
    return airstrips;
}

const char* TLUIActionUnits::className(const TLUnit& unit)
{
    const TLUnitTemplateInfo* info = unit.getTemplateInfo();
    // The pointer leads into the template info's own string, so it must not outlive that object.
    return info != nullptr ? info->Icon.c_str() : "";
}
