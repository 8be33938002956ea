/*
 * Runs the player's plan for mass-destruction weapons, which is read from the configuration each
 * time. With no stock at the main base updateWMD orders production; with stock it picks a random
 * foreign base and ships everything to the own base nearest to it. findWMDTarget answers the
 * opposite question, which target a given base can reach. Both use the same plan, population limit
 * and range.
 */
#include "SLStrategist.h"

#include "CargoHold.h"
#include "CargoManager.h"
#include "CargoOrder.h"
#include "ConfigValues.h"
#include "Log.h"
#include "SLBase.h"
#include "SLBaseManager.h"
#include "SLEconomist.h"
#include "SLHelpers.h"
#include "SLLevelHost.h"
#include "SLPlayer.h"
#include "SLProduction.h"
#include "SLRandom.h"
#include "SLStrategMap.h"
#include "SLZone.h"
#include "SLZoneManager.h"
#include "TreeValues.h"

#include <vector>

namespace
{
const char* const AMMO_KIND = "Ammos";

// A zone exactly at the limit counts as populous; a base whose zone cannot be found does not.
bool zoneIsPopulous(const SLBase& base, std::int32_t population)
{
    const std::shared_ptr<SLZone> zone = theSLZoneManager != nullptr ? theSLZoneManager->getZone(base.getZoneId())
                                                                     : nullptr;
    return zone && zone->getPopulation() >= population;
}

// Squared so that it can be compared with squaredDistance without a root. A distance of 100 at a
// map scale of 0.5 gives 50, so 2500 is returned; without a map the scale is 1.
float squaredRange(const SLStrategist::WeaponsPlan& plan)
{
    const float range = float(plan.maxDistToTarget) * (theSLStrategMap != nullptr ? theSLStrategMap->getScale() : 1.0f);
    return range * range;
}

// Foreign bases in populous zones, in id order.
std::vector<SLBase*> weaponTargets(std::uint8_t player, const SLStrategist::WeaponsPlan& plan)
{
    std::vector<SLBase*> targets;
    if (theSLBaseManager == nullptr)
        return targets;
    for (const auto& [id, base] : theSLBaseManager->getBases())
        if (base->getPlayerId() != player && zoneIsPopulous(*base, plan.zonePopulation))
            targets.push_back(base.get());
    return targets;
}

// The nearest of `bases` (the first of equals) in range of `point`; null
// when none is.
template <typename Bases>
SLBase* nearestInRange(const Bases& bases, const Ogre::Vector2& point, float squaredRange)
{
    SLBase* nearest = nullptr;
    float nearestSquared = 0.0f;
    for (SLBase* base : bases)
    {
        const float squared = point.squaredDistance(base->getPosition());
        // The range includes its edge. The null test is needed because nearestSquared starts at 0,
        // and the strict comparison keeps the first of equals.
        if (squared <= squaredRange && (nearest == nullptr || squared < nearestSquared))
        {
            nearest = base;
            nearestSquared = squared;
        }
    }
    return nearest;
}
}

bool SLStrategist::readWeaponsPlan(WeaponsPlan& plan, bool forStrike) const
{
    // For the player "usa" and the value "Ammo" the full key is
    // "StrategLevel.Strategist.usaWMD.Ammo".
    const std::string prefix = "StrategLevel.Strategist." + mPlayer.getName() + "WMD.";
    SLLevelHost* host = SLLevelHost::get();
    const AttributeRef ammo = host->getConfigValue(prefix + "Ammo");
    const AttributeRef count = host->getConfigValue(prefix + "ProdCount");
    const AttributeRef population = host->getConfigValue(prefix + "ZonePopulation");
    const AttributeRef distance = host->getConfigValue(prefix + "MaxDistToTarget");
    const AttributeRef carriers = host->getConfigValue(prefix + "Carriers");
    // The carriers are demanded only for a strike, so production and shipping can go on under a
    // plan that names none.
    if (!ammo || !count || !population || !distance || (forStrike && !carriers))
    {
        // The plan is read again on later calls, so the flag keeps a missing one from filling the
        // log: one warning per strategist.
        if (!mWeaponsPlanWarned)
            logWarning("SLStrategist::readWeaponsPlan",
                       "the weapons plan \"" + prefix + "\" is missing or incomplete; " + mPlayer.getName()
                           + " plans no mass-destruction weapon");
        mWeaponsPlanWarned = true;
        return false;
    }
    plan.ammo = getStringValue(ammo, "");
    plan.prodCount = getIntValue(count, 0);
    plan.zonePopulation = getIntValue(population, 0);
    plan.maxDistToTarget = getIntValue(distance, 0);
    plan.carriers = getStringValue(carriers, "");
    return true;
}

// Does one thing per call, either ordering production or shipping. Any condition that fails ends
// the call, and the next one starts over from the stock.
void SLStrategist::updateWMD()
{
    SLBase* main = theSLBaseManager != nullptr ? theSLBaseManager->getBase(mPlayer.getMainBaseId()) : nullptr;
    WeaponsPlan plan;
    if (main == nullptr || !readWeaponsPlan(plan, false))
        return;
    // The name of the ammunition appears twice in the product path: for "X" it is "Ammos.X.X".
    const std::string product = std::string(AMMO_KIND) + "." + plan.ammo + "." + plan.ammo;
    SLEconomist& economist = mPlayer.getEconomist();
    if (!economist.isModificationAvailable(product) || main->getCargoStore(CargoHold::DRY) == nullptr)
        return;
    const std::int32_t stock = main->getStoredCount(AMMO_KIND, plan.ammo);
    if (stock == 0)
    {
        // An order still in production leaves the stock at 0, so without this test further calls
        // would pile up more orders.
        if (economist.getProduction().countOrders(product) == 0)
            economist.addToProduction(product, plan.prodCount, 0.0f);
        return;
    }
    const std::vector<SLBase*> targets = weaponTargets(mPlayer.getId(), plan);
    if (targets.empty())
        return;
    // The remainder keeps the index within the list: with 3 targets a draw of 7 picks index 1. No
    // number is drawn when there are no targets, and the pick depends on the order of the list.
    const SLBase* target = targets[std::size_t(slRandom()) % targets.size()];
    std::vector<SLBase*> own;
    // The base manager needs no test here, since `main` came from it.
    for (const auto& [id, base] : theSLBaseManager->getBases())
        if (base->getPlayerId() == mPlayer.getId())
            own.push_back(base.get());
    // The range is measured from the target, so the shipment goes to a base from which the target
    // is within reach, or nowhere.
    SLBase* destination = nearestInRange(own, target->getPosition(), squaredRange(plan));
    if (destination == nullptr)
        return;
    const ObjectAttributeRef ammoNode =
        getChildObject(getChildObject(SLLevelHost::get()->getGameParams(), AMMO_KIND, false), plan.ammo, false);
    if (!ammoNode)
    {
        logError("SLStrategist::updateWMD", "SLStrategist::updateWMD(): invalid wmdName " + plan.ammo);
        return;
    }
    const float weight = getFloatAttribute(ammoNode, "Weight", 0.0f);
    // Written as a negation so that a weight that is not a number is refused along with zero and
    // negative ones.
    if (!(weight > 0.0f))
    {
        logError("SLStrategist::updateWMD",
                 "SLStrategist::updateWMD(): no weight for wmdName " + plan.ammo + "; nothing is shipped");
        return;
    }
    // The whole stock goes into a single order.
    main->getCargoManager().addOrder(
        CargoOrder(destination->getId(), main->getId(), AMMO_KIND, plan.ammo, weight, stock), true, -1.0f);
}

// Picks the nearest target rather than a random one, so the answer stays the same while bases and
// plan do. Null means there is no plan or nothing in range.
SLBase* SLStrategist::findWMDTarget(const SLBase& base) const
{
    WeaponsPlan plan;
    if (!readWeaponsPlan(plan, false))
        return nullptr;
    return nearestInRange(weaponTargets(mPlayer.getId(), plan), base.getPosition(), squaredRange(plan));
}
