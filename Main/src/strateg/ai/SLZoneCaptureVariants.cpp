/*
 * Settles target and formation in the constructors: a zone is picked by distance or by how lightly
 * it is defended, then a formation is picked to send there. When either step finds nothing, the
 * zone ends as -1. Candidates go into a multimap sorted by a score, and a random index picks among
 * its first entries. The weak-zone task derives from the random-zone one, so a random choice has
 * already run before its own begins. The draws come from a stream that must stay alike on all
 * peers, so their number and order matter as much as their results.
 */
#include "SLZoneCaptureTask.h"

#include "ConfigValues.h"
#include "Log.h"
#include "SLBase.h"
#include "SLBaseManager.h"
#include "SLFormation.h"
#include "SLLevelHost.h"
#include "SLPlayer.h"
#include "SLStrategist.h"
#include "SLUnit.h"
#include "SLUnitManager.h"
#include "SLZone.h"
#include "SLZoneManager.h"
#include "TreeValues.h"

#include "OgreExt/Math.h"

#include <iterator>
#include <map>
#include <memory>

// The capture tasks that choose their own zone: a random enemy zone near
// the player's, or a weakly defended one.

namespace
{
constexpr std::uint8_t VARIANT_NO_OWNER = 255;

// The n-th of a multimap, in key order.
template <class Key, class Value>
Value nthCandidate(const std::multimap<Key, Value>& candidates, std::size_t n)
{
    // n must be below the size, as stepping past the end is undefined. Equal keys keep the order
    // in which they were added.
    return std::next(candidates.begin(), std::ptrdiff_t(n))->second;
}

// A uniform index below `count` (at least 1), truncated from the table's
// draw as every peer truncates it.
std::size_t drawCandidateIndex(std::size_t count)
{
    // For a count of 5 the draw runs from 0 to 4.99 and truncates to 0 through 4. The clamp below
    // covers counts so large that float rounding swallows the 0.01.
    const auto index = std::size_t(OgreExt::Math::RangeRandom(0.0f, float(count) - 0.01f));
    return index < count ? index : count - 1;
}

// A zone nobody owns is no enemy's, so the tasks here do not pick it as a target.
bool isVariantEnemyZone(const SLZone& zone, std::uint8_t playerId)
{
    return zone.getPlayerId() != playerId && zone.getPlayerId() != VARIANT_NO_OWNER;
}

void fuelUpDoer(const SLFormation& formation)
{
    if (theSLUnitManager == nullptr)
        return;
    for (std::int32_t id : formation.getAllUnits())
        if (const SharedRef<SLUnit> unit = theSLUnitManager->getUnit(id))
            unit->setFuel(unit->getMaxFuel());
}
}

SLZoneCaptureTask_ForRandomZone::SLZoneCaptureTask_ForRandomZone() = default;

SLZoneCaptureTask_ForRandomZone::SLZoneCaptureTask_ForRandomZone(SLPlayer* player, std::int32_t zoneId,
                                                                 const std::string& kind, SLFormation* formation)
    : SLZoneCaptureTask(player)
{
    (void)zoneId;
    // Both are dereferenced further down, and at this point no draw has been made.
    if (player == nullptr || theSLZoneManager == nullptr)
        return;
    chooseRandomZone();
    if (getZoneId() == -1)
        return;
    // Caps on the size of the formation to send. About three times in ten the draw below lifts
    // them so far that large fleets qualify too.
    std::int32_t maxShips = 16;
    std::int32_t maxAircraft = 230;
    if (OgreExt::Math::UnitRandom() < 0.3f)
    {
        maxShips = 500;
        maxAircraft = 10000;
    }
    chooseDoer(formation, maxShips, maxAircraft, kind,
               "SLZoneCaptureTask_ForRandomZone::SLZoneCaptureTask_ForRandomZone");
}

void SLZoneCaptureTask_ForRandomZone::chooseRandomZone()
{
    // Nine times in ten the search reaches 600. Otherwise a second draw sets the reach between 660
    // and 960.
    float range = 600.0f;
    if (OgreExt::Math::UnitRandom() < 0.1f)
        range = OgreExt::Math::RangeRandom(660.0f, 960.0f);
    std::multimap<float, std::int32_t> candidates;
    for (const std::shared_ptr<SLZone>& zone : theSLZoneManager->getZones())
    {
        // Filled in only when the player owns a zone, so a player without one gets no candidates
        // and the task stays without a target.
        float distance = 0.0f;
        if (zone && isVariantEnemyZone(*zone, getPlayer()->getId())
            && distanceToOwnZones(sitePosition(*zone), distance) && distance < range)
            candidates.emplace(distance, zone->getId());
    }
    if (candidates.empty())
        return;
    const std::size_t nearest = std::min(candidates.size(), CHOICES);
    // Half the time only among the five nearest.
    const std::size_t count = OgreExt::Math::UnitRandom() < 0.5f ? std::min<std::size_t>(nearest, 5) : nearest;
    setZone(nthCandidate(candidates, drawCandidateIndex(count)));
}

// Finds the shortest way from the point to a zone of the player's. The first own zone overwrites
// what the caller had put in distance; when there is none, the result is false and distance stays
// untouched.
bool SLZoneCaptureTask_ForRandomZone::distanceToOwnZones(const Ogre::Vector2& point, float& distance) const
{
    bool owns = false;
    for (const std::shared_ptr<SLZone>& zone : theSLZoneManager->getZones())
    {
        if (!zone || zone->getPlayerId() != getPlayer()->getId())
            continue;
        const float toZone = point.distance(sitePosition(*zone));
        distance = owns ? std::min(distance, toZone) : toZone;
        owns = true;
    }
    return owns;
}

void SLZoneCaptureTask_ForRandomZone::chooseDoer(SLFormation* given, std::int32_t maxShips,
                                                 std::int32_t maxAircraft, const std::string& kind,
                                                 const char* function)
{
    // A formation handed in is used without checking the size caps, and an error is logged. If the
    // search comes back empty the zone is reset to -1, so no target is left without a formation.
    SLFormation* doer = given;
    if (given != nullptr)
        logError(function, "doer != NULL");
    else
        doer = findDoerNear(maxShips, maxAircraft, kind);
    if (doer != nullptr)
        takeDoer(*doer);
    else
        setZone(-1);
}

SLFormation* SLZoneCaptureTask_ForRandomZone::findDoerNear(std::int32_t maxShips, std::int32_t maxAircraft,
                                                           const std::string& kind) const
{
    // The zone must be set before this search, because its site is what the distances are measured
    // from.
    const std::shared_ptr<SLZone> zone = getZone();
    const Ogre::Vector2 site = zone ? sitePosition(*zone) : Ogre::Vector2(AbstractFormation::NO_POSITION,
                                                                          AbstractFormation::NO_POSITION);
    if (kind == "capture")
    {
        // Drawn to keep every peer's stream alike; how far scouting errs is
        // not put to use yet.
        const float error = float(
            getFloatValue(SLLevelHost::get()->getConfigValue("StrategLevel.Misc.LandingOperation.ScoutingError"), 0.0));
        (void)OgreExt::Math::RangeRandom(1.0f - error, 1.0f + error);
    }
    std::multimap<float, SLFormation*> candidates;
    for (SLFormation* formation : getPlayer()->getArmedForces().getFormations().getTargetsAs<SLFormation>())
    {
        if (!isFreeSurfaceRoot(*formation) || formation->getAllUnits().empty()
            || formation->getShipCount() > maxShips || formation->getAirplaneCount() > maxAircraft)
            continue;
        const float distance = site.distance(Ogre::Vector2(formation->getPosX(), formation->getPosY()));
        // The key is the distance blurred by a factor of 0.4 to 2.5. At 100 it lies between 40 and
        // 250, so a formation at 200, whose key starts at 80, can still sort ahead. Each formation
        // that passes the filter costs one draw.
        candidates.emplace(OgreExt::Math::RangeRandom(0.4f * distance, 2.5f * distance), formation);
    }
    if (candidates.empty())
        return nullptr;
    SLFormation* doer = nthCandidate(candidates, drawCandidateIndex(std::min(candidates.size(), CHOICES)));
    // Although the method is const, it changes the formation it returns: soldiers come aboard, and
    // for a player who is not the local one the tanks are filled.
    doer->takeSoldiersFromBase(true);
    if (!isLocalPlayer())
        fuelUpDoer(*doer);
    return doer;
}

bool SLZoneCaptureTask_ForRandomZone::givesUpUnready(const SLZone& zone) const
{
    (void)zone;
    return true;
}

SLZoneCaptureTask_ForWeakZone::SLZoneCaptureTask_ForWeakZone() = default;

SLZoneCaptureTask_ForWeakZone::SLZoneCaptureTask_ForWeakZone(SLPlayer* player, std::int32_t zoneId,
                                                             const std::string& kind, SLFormation* formation)
    : SLZoneCaptureTask_ForRandomZone(player, zoneId, kind, formation)
{
    // Remembered before the reset, since the base constructor may already have taken a formation
    // for its random zone.
    SLFormation* randomDoer = getDoer();
    setZone(-1);
    // Cleared so that the comparison at the end shows whether the same formation was taken again,
    // as happens when the caller handed one in and a weak zone was found.
    setDoer(nullptr);
    std::int32_t maxShips = 10;
    std::int32_t maxAircraft = 200;
    if (player != nullptr && theSLZoneManager != nullptr && chooseWeakZone(maxShips, maxAircraft))
        chooseDoer(formation, maxShips, maxAircraft, kind,
                   "SLZoneCaptureTask_ForWeakZone::SLZoneCaptureTask_ForWeakZone");
    // The random part's formation is not wanted when the weak part chose
    // another or none.
    if (randomDoer != getDoer())
        releaseFormation(randomDoer);
}

// Returns false, with no zone set and the caps unchanged, when there is no candidate or the chosen
// base is defended too strongly.
bool SLZoneCaptureTask_ForWeakZone::chooseWeakZone(std::int32_t& maxShips, std::int32_t& maxAircraft)
{
    float range = 500.0f;
    if (OgreExt::Math::UnitRandom() < 0.1f)
        range = OgreExt::Math::RangeRandom(550.0f, 800.0f);
    std::multimap<std::int32_t, std::int32_t> candidates;
    for (const std::shared_ptr<SLZone>& zone : theSLZoneManager->getZones())
    {
        const SLBase* base = zone && theSLBaseManager != nullptr ? theSLBaseManager->getBase(zone->getBaseId())
                                                                 : nullptr;
        if (base == nullptr || !isVariantEnemyZone(*zone, getPlayer()->getId()))
            continue;
        const std::int32_t ships = base->getShipCount();
        float distance = -1.0f;
        // The -1 marks a player without zones, and the check on distance below drops it together
        // with a distance of 0.
        if (!distanceToOwnZones(sitePosition(*zone), distance))
            distance = -1.0f;
        // An undefended base is worth a longer voyage.
        const float reach = ships == 0 ? 4.0f * range : range;
        if (distance <= 0.0f || distance >= reach)
            continue;
        // One ship weighs as much as 20 aircraft, so 2 ships and 10 aircraft score 50. The random
        // 0 to 5 added to the key lets bases of nearly equal strength change places.
        const std::int32_t score = base->getAirplaneCount() + 20 * ships;
        candidates.emplace(std::int32_t(float(score) + OgreExt::Math::RangeRandom(0.0f, 5.0f)), zone->getId());
    }
    if (candidates.empty())
        return false;
    const std::size_t count = std::min(candidates.size(), CHOICES);
    std::size_t chosen = 0;
    // Four times in ten the weakest base is taken. Otherwise, with two or more candidates, three
    // in ten go to the second, and the rest are drawn evenly. With a single candidate the && skips
    // the middle draw, but the index draw still takes place.
    if (OgreExt::Math::UnitRandom() >= 0.4f)
        chosen = count >= 2 && OgreExt::Math::UnitRandom() < 0.3f ? 1 : drawCandidateIndex(count);
    const std::int32_t zoneId = nthCandidate(candidates, chosen);
    // The loop above has already seen this zone together with its base, so neither lookup is
    // tested for null.
    const SLZone& zone = *theSLZoneManager->getZone(zoneId);
    const SLBase* base = theSLBaseManager->getBase(zone.getBaseId());
    // Only the chosen base is held against these limits, and there is no second try with the next
    // candidate.
    if (base->getShipCount() > MAX_DEFENDING_SHIPS || base->getAirplaneCount() > MAX_DEFENDING_AIRCRAFT)
        return false;
    setZone(zoneId);
    // The caps grow with the defence: 3 ships and 40 aircraft allow a formation of up to 23 ships
    // and 140 aircraft.
    maxShips = base->getShipCount() + 20;
    maxAircraft = base->getAirplaneCount() + 100;
    return true;
}
