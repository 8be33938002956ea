/*
 * Carries out what a player does with material things: formations on its bases, resources of its
 * zones and oil in its main base. The two helpers for a changed capital, loseHomeCountry and
 * moveEmptyFormations, run when the main zone is lost or moved, and the rest serves callers from
 * outside the class. Bases, zones and formations are looked up by id through global managers, and
 * a missing manager makes the lookup come out empty instead of failing.
 */
#include "SLPlayer.h"

#include "CargoHold.h"
#include "Log.h"
#include "SLBase.h"
#include "SLBaseManager.h"
#include "SLEconomist.h"
#include "SLFormation.h"
#include "SLFormationManager.h"
#include "SLLevelHost.h"
#include "SLMainAI.h"
#include "SLProduction.h"
#include "SLStrategist.h"
#include "SLZone.h"
#include "SLZoneManager.h"

#include <algorithm>
#include <cmath>

namespace
{
SLBase* playerBase(std::int32_t baseId)
{
    return theSLBaseManager != nullptr ? theSLBaseManager->getBase(baseId) : nullptr;
}
}

// The home country is gone: nothing can be built any more, and what lay on
// the lost base would otherwise fall to the enemy with it.
void SLPlayer::loseHomeCountry(std::int32_t lostBaseId)
{
    // The orders are cleared before the base is looked up, so production stops even when the lost
    // zone had no base.
    mEconomist->getProduction().clearOrders();
    SLBase* base = playerBase(lostBaseId);
    if (base == nullptr || theSLFormationManager == nullptr)
        return;
    for (SLFormation* formation : base->getFormations().getTargetsAs<SLFormation>())
    {
        // Inside a minute the manager's step guard puts this off to the end
        // of the player's step by itself.
        theSLFormationManager->destroyFormation(formation->getId(), false);
        logInfo("SLDestroyFormation", "SLPlayer::mainZoneMigration");
    }
}

// Empty formations are only names on a list: they follow the main base, where
// new units are delivered.  A formation with units is a force lying where it
// is needed and stays.
void SLPlayer::moveEmptyFormations(std::int32_t fromBaseId, std::int32_t toBaseId)
{
    SLBase* from = playerBase(fromBaseId);
    // Both ends are checked before the walk, so no formation is taken off its old base without a
    // new one to enter.
    if (from == nullptr || playerBase(toBaseId) == nullptr)
        return;
    for (SLFormation* formation : from->getFormations().getTargetsAs<SLFormation>())
    {
        if (!formation->getUnitsId().empty() || !formation->getAllUnits().empty())
            continue;
        from->removeFormation(formation->getId());
        formation->enterBase(toBaseId, false);
    }
}

void SLPlayer::changeZonesResource(const std::string& resource, float percent)
{
    // A NaN would pass through std::max unchanged and turn the amount of each zone it reached into
    // NaN, so it is refused before the walk.
    if (!std::isfinite(percent))
    {
        logError("SLPlayer::changeZonesResource", "the change of '" + resource + "' is no number");
        return;
    }
    // A change of 25 gives the factor 1.25, so 80 becomes 100. A change of -150 is raised to -100,
    // which gives the factor 0 and empties the zone.
    const float factor = 1.0f + std::max(percent, -100.0f) / 100.0f;
    for (std::int32_t zoneId : mZones)
    {
        const std::shared_ptr<SLZone> zone =
            theSLZoneManager != nullptr ? theSLZoneManager->getZone(zoneId) : std::shared_ptr<SLZone>();
        if (!zone)
            continue;
        if (!zone->getResources().hasResource(resource))
        {
            logError("SLPlayer::changeZonesResource", "zone " + std::to_string(zoneId) + " yields no resource '"
                                                          + resource + "'");
            return;
        }
        float& amount = zone->getResources().getResource(resource);
        amount = std::max(amount * factor, 0.0f);
    }
}

void SLPlayer::addOilToMainBase(float amount)
{
    if (mMainZoneId == -1)
        return;
    SLZoneBases* bases = SLZoneBases::get();
    const std::int32_t baseId = getMainBaseId();
    CargoHold* tank = bases != nullptr && baseId != -1 ? bases->getCargoStore(baseId, SLZoneBases::LIQUID_STORE)
                                                       : nullptr;
    if (tank == nullptr)
        return;
    // The statistics take what add reports, not what was asked for: with 500 offered and room for
    // 200, the day's income grows by 200.
    const double added = tank->add("Resources", "Oil", amount);
    mEconomist->addStatistics("Oil", static_cast<float>(added));
}

std::int32_t SLPlayer::createFormationOnBase(const std::string& prototype, SLBase* base)
{
    if (base == nullptr)
        return -1;
    SLFormation* formation =
        mArmedForces->createFormation(prototype, base->getPosition().x, base->getPosition().y);
    if (formation == nullptr)
        return -1;
    formation->enterBase(base->getId(), false);
    formation->changeAirplaneAmmo(0);
    formation->updateRootParams();
    formation->assignCrews();
    formation->refillUnits();
    // The level host is told last, when the formation already lies on the base with its crews and
    // supplies, so it doesn't see a half-made one.
    SLLevelHost::get()->baseFormationsChanged(base->getId());
    return formation->getId();
}

void SLPlayer::collectForeignFormations(const Ogre::Vector2& point, bool offBaseOnly, bool notInBattleOnly,
                                        std::multimap<float, SLFormation*>& out) const
{
    if (theSLMainAI == nullptr)
        return;
    for (const auto& [id, player] : theSLMainAI->getPlayers())
    {
        if (id == mId)
            continue;
        for (SLFormation* formation : player->getArmedForces().getFormations().getTargetsAs<SLFormation>())
        {
            // Children are left out because their root stands for them; -1 means no parent, no
            // base or no battle. With offBaseOnly set, a root formation lying on base 7 is
            // skipped.
            if (formation->getParentFormation() != -1 || (offBaseOnly && formation->getBaseId() != -1)
                || (notInBattleOnly && formation->getBattleId() != -1))
                continue;
            // The map isn't cleared first, so results join whatever the caller already has in it.
            // The pointers are plain ones and hold good only while their formations exist.
            out.emplace(point.distance(Ogre::Vector2(formation->getPosX(), formation->getPosY())), formation);
        }
    }
}
