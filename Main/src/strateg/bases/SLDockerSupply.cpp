/*
 * Turns a request to supply a unit into work, in one of two ways. Ships get loading jobs in the
 * dock queue, sized by the room left in the hold after the jobs already queued; depending on the
 * kind of supply these carry their own ammunition, ammunition for the formation tree, or oil.
 * Aircraft skip the queue and exchange their rack with the dry store at once. Weights of
 * ammunition come from the game parameters through a cache that lives for one ship request.
 */
#include "SLDocker.h"

#include "Log.h"
#include "SLBase.h"
#include "SLDockerHelpers.h"
#include "SLFormation.h"
#include "SLLevelHost.h"
#include "TreeValues.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
const char* const BULK_AMMO = "Ammo";
const char* const AMMOS = "Ammos";
const float SUPPLY_PASS = 10.0f;
// A rest of room this small counts as none, which keeps rounding remainders from being handed out
// as tiny bulk shares.
const float NO_ROOM = 0.0001f;
// Slightly below 1, so that a full rack whose fraction suffers from rounding is not exchanged
// again.
const float FULLY_ARMED = 0.999f;
const std::int32_t AMMO_CHANGE_MINUTES = 20;

std::int32_t wholePart(float value)
{
    // Cuts towards zero: 2.9 gives 2 and -0.5 gives 0. The value has to fit an int32, since the
    // conversion is undefined beyond that range.
    return static_cast<std::int32_t>(value);
}
}

float SLDocker::getItemWeight(WeightCache& cache, const std::string& name, const ObjectAttributeRef& ammosNode)
{
    const auto cached = cache.find(name);
    if (cached != cache.end())
        return cached->second;
    const ObjectAttributeRef ammo = ammosNode ? getChildObject(ammosNode, name, false) : ObjectAttributeRef();
    float weight = ammo ? readChildValue<FloatAttribute>(ammo, "Weight", -1.0f, false, "SLDocker::getItemWeight")
                        : -1.0f;
    // Written as a negated comparison so that NaN is refused too; infinity needs the second test.
    if (!(weight > 0.0f) || !std::isfinite(weight))
    {
        logWarning("SLDocker::getItemWeight", "the game parameters give no weight of ammunition '" + name
                                                  + "'; it is not supplied");
        weight = -1.0f;
    }
    // A refused weight is cached as -1 as well, so the warning appears once for each cache and not
    // at each lookup. Callers must test for a positive weight before dividing by it.
    cache[name] = weight;
    return weight;
}

bool SLDocker::supplyUnit(SLUnit* unit, std::int32_t kind, bool refreshWindow)
{
    if (unit == nullptr)
        return false;
    return unit->isAirplane() ? supplyAircraft(*unit, kind, refreshWindow) : supplyShip(*unit, kind);
}

bool SLDocker::supplyShip(SLUnit& ship, std::int32_t kind)
{
    CargoHold* hold = ship.getCargoHold();
    // The range test relies on the supply kinds being numbered without a break from own ammunition
    // to oil.
    if (hold == nullptr || kind < SUPPLY_OWN_AMMO || kind > SUPPLY_OIL)
        return false;
    if ((kind == SUPPLY_FORMATION_AMMO && !ship.isTransport()) || (kind == SUPPLY_OIL && !ship.isTanker()))
        return false;
    // A negative free weight marks a hold without limit. It is replaced by the largest float so
    // that the subtraction and the `min` calls below work the same for both sorts of hold.
    const bool unlimited = hold->getCapacity() < 0.0;
    const float free = unlimited ? std::numeric_limits<float>::max() : static_cast<float>(hold->getCapacity());
    float room = free - getQueuedAmount(ship.getId(), DockOrder::INTO_UNIT, std::string());
    WeightCache cache;
    if (kind == SUPPLY_OWN_AMMO)
        supplyOwnAmmo(ship, room, cache);
    else if (kind == SUPPLY_FORMATION_AMMO)
        // Passes of ten would never share out a hold without limit.
        supplyFormationAmmo(ship, unlimited ? 0.0f : room, cache);
    else
        addSupplyOrder(ship, CargoRecord::makeBulk("Resources", CargoOrder::OIL, room));
    return true;
}

void SLDocker::supplyOwnAmmo(SLUnit& ship, float& room, WeightCache& cache)
{
    const CargoHold& hold = *ship.getCargoHold();
    const ObjectAttributeRef ammos = getChildObject(SLLevelHost::get()->getGameParams(), AMMOS, false);
    for (const auto& [name, amount] : ship.getAmmoTemplate())
    {
        if (name == BULK_AMMO)
        {
            // Transports and tankers are held to their own ammunition weight where the template
            // asks for more, so that 50 in the template and 20 for the ship give 20.
            const float wanted = ship.isTransport() || ship.isTanker() ? std::min(ship.getAmmoWeight(), amount) : amount;
            const float need = wanted - hold.getAmount(AMMOS, BULK_AMMO);
            const float weight = std::min(need, room);
            if (weight > 0.0f && addSupplyOrder(ship, CargoRecord::makeBulk(AMMOS, BULK_AMMO, weight)))
                room -= need;
            continue;
        }
        const float oneWeight = getItemWeight(cache, name, ammos);
        if (oneWeight <= 0.0f)
            continue;
        const std::int32_t need = wholePart(amount) - hold.getCount(AMMOS, name);
        // Whole pieces that fit: 4 needed at 1.5 weigh 6, so a room of 5 gives 5 / 1.5 = 3.33 and
        // thus 3. Taking the minimum before the division also keeps the number small when the room
        // is the largest float.
        std::int32_t pieces = wholePart(std::min(room, static_cast<float>(need) * oneWeight) / oneWeight);
        const std::int32_t queued = wholePart(getQueuedAmount(ship.getId(), DockOrder::INTO_UNIT, name) / oneWeight);
        if (queued > 0)
            pieces -= queued;
        if (pieces > 0 && addSupplyOrder(ship, CargoRecord::makePieces(AMMOS, name, pieces, oneWeight)))
            room -= static_cast<float>(pieces) * oneWeight;
    }
}

// The room is shared out in passes of ten among the goods the tree wants.
void SLDocker::supplyFormationAmmo(SLUnit& ship, float room, WeightCache& cache)
{
    const SLFormation* root = ship.getRootFormation();
    if (root == nullptr)
        return;
    // The amounts collected here just decide whether a good takes part; a good with a positive
    // amount can be handed more than that.
    std::map<std::string, float> wanted;
    root->collectAmmoTemplates(wanted, 1.0f);
    const ObjectAttributeRef ammos = getChildObject(SLLevelHost::get()->getGameParams(), AMMOS, false);
    std::map<std::string, float> handed;
    // With room 25, bulk ammunition and a piece weighing 1.5, the first pass hands out 10 of bulk
    // and then 10 pieces for the remaining 15. Each share is positive and shrinks the room, and a
    // pass that hands out nothing ends the loop.
    for (bool handing = true; handing;)
    {
        handing = false;
        for (const auto& [name, amount] : wanted)
        {
            if (room <= NO_ROOM)
                break;
            if (amount <= 0.0f)
                continue;
            const float oneWeight = name == BULK_AMMO ? 1.0f : getItemWeight(cache, name, ammos);
            const float share = name == BULK_AMMO ? std::min(SUPPLY_PASS, room)
                                                  : (oneWeight > 0.0f ? static_cast<float>(wholePart(
                                                         std::min(room, SUPPLY_PASS * oneWeight) / oneWeight))
                                                                      : 0.0f);
            // Reached when no whole piece fits any more or the weight is unknown; lighter goods
            // may still use up the rest.
            if (share <= 0.0f)
                continue;
            handed[name] += share;
            room -= name == BULK_AMMO ? share : share * oneWeight;
            handing = true;
        }
    }
    // Shares are gathered over the passes so that each good ends up in one job instead of one job
    // for each ten. The cache holds the weight of each piece good found here, because a share
    // needed it.
    for (const auto& [name, share] : handed)
        addSupplyOrder(ship, name == BULK_AMMO
                                 ? CargoRecord::makeBulk(AMMOS, BULK_AMMO, share)
                                 : CargoRecord::makePieces(AMMOS, name, wholePart(share), cache[name]));
}

bool SLDocker::addSupplyOrder(SLUnit& ship, const CargoRecord& cargo)
{
    // The status changes just when the job was accepted, and callers reduce the remaining room on
    // the same result.
    if (!addDockOrder(DockOrder{DockOrder::INTO_UNIT, ship.getId(), cargo}, FRONT))
        return false;
    ship.setStatus(STATUS_LOADING);
    return true;
}

// Aircraft never wait for the docks: the rack is exchanged with the store
// while the ammunition change runs.
bool SLDocker::supplyAircraft(SLUnit& aircraft, std::int32_t kind, bool /*refreshWindow*/)
{
    if (kind != SUPPLY_OWN_AMMO)
        return false;
    SLFormation* formation = aircraft.getFormation();
    // An aircraft without formation or with a full rack needs nothing done, and this counts as
    // success.
    if (formation == nullptr || aircraft.getAmmoFraction() >= FULLY_ARMED)
        return true;
    aircraft.setAmmoChangeTime(AMMO_CHANGE_MINUTES);
    formation->updateProblems(1);
    CargoHold* hold = aircraft.getCargoHold();
    CargoHold* store = mBase.getCargoStore(CargoHold::DRY);
    SLAmmoLoadout* rack = aircraft.getLoadout();
    if (rack != nullptr && hold != nullptr && store != nullptr)
    {
        // Unloading has to come first: the loading then draws on a store that already has the old
        // rack's content back.
        rack->unloadToStore(*hold, *store);
        rack->loadFromStore(*store, *hold);
    }
    return true;
}
