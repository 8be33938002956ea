/*
 * Finds formations of other players near one owner, remembers them, and keeps their detection
 * counts in step. An update walks the zones around a position, puts new candidates through chance
 * and jammer draws, and records those in range. Recording raises the candidate's count unless it
 * is in a battle, in which case its id goes into a second set; dropping a formation consults that
 * set, so a count is lowered by this finder just when it raised it. The found set and the unraised
 * ids must therefore change together, also across save and load. The draws come from a shared
 * random sequence, so their number and order are part of the behaviour.
 */
#include "SLEnemyFinder.h"

#include "ConfigValues.h"
#include "Log.h"
#include "SLFormation.h"
#include "SLIdLists.h"
#include "SLLevelHost.h"
#include "SLMainAI.h"
#include "SLMessageManager.h"
#include "SLStrategMap.h"
#include "SLZone.h"
#include "SLZoneManager.h"
#include "TreeValues.h"

#include <OgreExt/Math.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

// A null owner formation means a base is looking, and the chance draws treat that case
// differently.
SLEnemyFinder::SLEnemyFinder(SLFormation* ownerFormation, SLBase* ownerBase)
    : mOwnerFormation(ownerFormation), mOwnerBase(ownerBase)
{
}

void SLEnemyFinder::setDistance(float visual, float radar)
{
    mVisualDistance = visual;
    mRadarDistance = radar;
    // The larger distance is kept squared so that range tests need no square root: visual 30 and
    // radar 50 give 2500.
    const float radius = std::max(visual, radar);
    mSearchRadiusSquared = radius * radius;
}

void SLEnemyFinder::forgetAll()
{
    // While the campaign goes, formations die in any order; the counts of
    // those still there no longer matter.
    if (SLLevelHost::get()->isGameDestroyed())
        return;
    // The set empties too: a later forgetDistant must not lower the same
    // counts a second time.
    for (SLFormation* formation : mFound.getTargetsAs<SLFormation>())
        forget(*formation);
    // Ids of formations that left the found set by themselves, without passing through forget, may
    // still be here; this drops them.
    mUnraised.clear();
}

void SLEnemyFinder::forget(SLFormation& formation)
{
    // Erasing answers the question and tidies up at once: zero erased means the id was not listed
    // as unraised, so this finder raised the count and has to take it back.
    if (mUnraised.erase(formation.getId()) == 0)
        formation.changeDetection(false, false);
    mFound.unlink(&formation);
}

namespace
{
// The order of the fields matters, because finderChances fills them by position.
struct FinderChances
{
    float submarineForShip = 0.01f;
    float submarineForAirplane = 0.01f;
    float airplaneForSubmarine = 0.01f;
};

float readFinderChance(const std::string& key)
{
    const SLLevelHost* host = SLLevelHost::get();
    return float(getFloatValue(host->getConfigValue("StrategLevel.Strategist." + key), 0.01));
}

const FinderChances& finderChances()
{
    // Read on the first call and kept for the rest of the run, so a later change in the
    // configuration has no effect.
    static const FinderChances chances{readFinderChance("SubmarineDetectionProbForShip"),
                                       readFinderChance("SubmarineDetectionProbForAirplane"),
                                       readFinderChance("AirplaneDetectionProbForSubmarine")};
    return chances;
}

// An empty formation hides like a submarine.
bool finderSeesSubmarine(const SLFormation& formation)
{
    // All units must be submarines: two of three do not count, while zero of zero does.
    return formation.getSubmarineCount() == formation.getUnitsCount();
}

float squaredDistanceTo(const SLFormation& formation, const Ogre::Vector2& position)
{
    return Ogre::Vector2(formation.getPosX(), formation.getPosY()).squaredDistance(position);
}
}

float SLEnemyFinder::getSubmarineChanceForShip()
{
    return finderChances().submarineForShip;
}

float SLEnemyFinder::getSubmarineChanceForAirplane()
{
    return finderChances().submarineForAirplane;
}

float SLEnemyFinder::getAirplaneChanceForSubmarine()
{
    return finderChances().airplaneForSubmarine;
}

void SLEnemyFinder::forgetDistant(const Ogre::Vector2& position)
{
    // The full search radius applies here, without a jammer draw. A formation found within a
    // shortened radius is thus kept until it leaves the full one.
    for (SLFormation* formation : mFound.getTargetsAs<SLFormation>())
    {
        if (formation->isDestroyed())
            continue;
        const bool root = formation->getParentFormation() == -1;
        // A child formation is dropped at any distance, and a root exactly on the radius is
        // dropped too, matching the strict comparison in update.
        if (root && squaredDistanceTo(*formation, position) < mSearchRadiusSquared)
            continue;
        forget(*formation);
    }
}

bool SLEnemyFinder::passesChanceDraws(const SLFormation& candidate) const
{
    if (finderSeesSubmarine(candidate))
    {
        // A base never notices a submarine formation, and no random number is used up in finding
        // that out.
        if (mOwnerFormation == nullptr)
            return false;
        // Any owner that is not an air formation, including a submarine one, uses the ship chance.
        const float chance = mOwnerFormation->getKind() == FK_AIR ? getSubmarineChanceForAirplane()
                                                                  : getSubmarineChanceForShip();
        // The draw is repeated at each update while the candidate remains unfound, so a chance of
        // 0.01 lets it through about once in a hundred looks.
        if (OgreExt::Math::UnitRandom() > chance)
            return false;
    }
    // The reverse case: a submarine owner has trouble noticing aircraft. This is a separate draw,
    // made after the one above has been passed.
    if (mOwnerFormation != nullptr && finderSeesSubmarine(*mOwnerFormation) && candidate.getKind() == FK_AIR)
        return OgreExt::Math::UnitRandom() <= getAirplaneChanceForSubmarine();
    return true;
}

float SLEnemyFinder::radiusAgainst(const SLFormation& candidate) const
{
    const std::int32_t jammers = candidate.getJammerCount();
    const std::int32_t units = candidate.getUnitsCount();
    if (jammers == 0 || units == 0)
        return mSearchRadiusSquared;
    // The share of jammers plus a fixed quarter is the chance of falling back to visual range: one
    // jammer among four units gives 0.5, three among four give 1.0. Without jammers no number is
    // drawn.
    if (OgreExt::Math::UnitRandom() < float(jammers) / float(units) + 0.25f)
        return mVisualDistance * mVisualDistance;
    return mSearchRadiusSquared;
}

namespace
{
// The zones a search around `zone` walks: its neighbours, then itself, each
// with the formations in it in the zone's own order.  None for zone -1.
std::vector<std::pair<std::int32_t, std::vector<SLFormation*>>> searchedZoneFormations(std::int32_t zone)
{
    std::vector<std::pair<std::int32_t, std::vector<SLFormation*>>> searched;
    const std::shared_ptr<SLZone> home =
        zone == -1 || theSLZoneManager == nullptr ? nullptr : theSLZoneManager->getZone(zone);
    if (!home)
        return searched;
    // A copy, so adding the zone itself leaves its neighbour list unchanged. The zone goes last,
    // which makes neighbours the first to be searched.
    std::vector<std::int32_t> ids = home->getNeighbours();
    ids.push_back(zone);
    for (std::int32_t zoneId : ids)
        if (const std::shared_ptr<SLZone> searchedZone = theSLZoneManager->getZone(zoneId))
            searched.emplace_back(zoneId, searchedZone->getFormations().getTargetsAs<SLFormation>());
    return searched;
}
}

void SLEnemyFinder::update(std::int32_t zone, const Ogre::Vector2& position)
{
    for (const auto& [zoneId, candidates] : searchedZoneFormations(zone))
        for (SLFormation* candidate : candidates)
        {
            // These tests stand before the draws, so formations on a base, of the same player or
            // already found use up no random numbers. Moving them would shift the results of later
            // draws.
            if (candidate->getBaseId() != -1 || candidate->getPlayerId() == mPlayerId || mFound.contains(candidate))
                continue;
            if (!passesChanceDraws(*candidate))
                continue;
            // Drawn once and passed on, so that the range test and the alarm in markFound work
            // with the same radius. The draw happens even for a candidate that turns out to be too
            // far away.
            const float radiusSquared = radiusAgainst(*candidate);
            if (squaredDistanceTo(*candidate, position) < radiusSquared)
                markFound(*candidate, radiusSquared, zoneId);
        }
}

SLFormation* SLEnemyFinder::findEnemyNear(std::uint8_t playerId, const Ogre::Vector2& position, float radius,
                                          bool submarineCheck)
{
    if (theSLStrategMap == nullptr)
        return nullptr;
    const std::int32_t zone = theSLStrategMap->getZoneIdAt(Ogre::Vector3(position.x, 0.0f, position.y));
    for (const auto& searched : searchedZoneFormations(zone))
        for (SLFormation* candidate : searched.second)
        {
            // The draw precedes the base, player and distance tests, so a submarine formation uses
            // up a number even if those would reject it. Jammers play no part in this search.
            if (submarineCheck && finderSeesSubmarine(*candidate)
                && OgreExt::Math::UnitRandom() > getSubmarineChanceForAirplane())
                continue;
            if (candidate->getBaseId() == -1 && candidate->getPlayerId() != playerId
                && squaredDistanceTo(*candidate, position) < radius * radius)
                return candidate;
        }
    return nullptr;
}

void SLEnemyFinder::markFound(SLFormation& formation, float radiusSquared, std::int32_t zone)
{
    // Taken before the count is raised below; afterwards it could no longer tell whether somebody
    // had already seen the formation.
    const std::int32_t countBefore = formation.getVisibleForEnemy();
    if (formation.getBattleId() == SLFormation::invalid_battle_id)
    {
        formation.changeDetection(true, false);
        // An id may linger from an earlier find that ended without forget. Left in place, it would
        // keep forget from lowering the count just raised.
        mUnraised.erase(formation.getId());
    }
    else
        mUnraised.insert(formation.getId());
    mFound.link(&formation);
    // A finder that sees no farther than 10 is too short-sighted to alarm
    // anybody.
    const bool local = theSLMainAI != nullptr && mPlayerId == theSLMainAI->getMyPlayerId();
    // The limit is compared squared, hence 100 for a distance of 10. The radius is the one after
    // jamming, so a jammed find can stay silent where an unjammed one would be reported.
    if (!local || radiusSquared <= 100.0f || countBefore != 0)
        return;
    const Ogre::Vector2 where(formation.getPosX(), formation.getPosY());
    if (theSLStrategMap != nullptr)
        theSLStrategMap->centerCameraOnMapPoint(where);
    if (theSLMessageManager != nullptr)
    {
        theSLMessageManager->setHandler(SLMessageHandler(SLMessageHandler::KIND_POINT, where.x, where.y, -1, -1));
        // The manager needs no null test: a zone number reaches this point through
        // searchedZoneFormations, which yields nothing without a manager.
        const std::shared_ptr<SLZone> named = theSLZoneManager->getZone(zone);
        theSLMessageManager->postMessage("IDS_MSG_OnEnemyDetection", named ? named->getName() : StringW(), StringW());
    }
}

namespace
{
const char* const ENEMY_FINDER_LOAD = "SLEnemyFinder::load";
const char* const ENEMY_FINDER_SECTION = "EnemyFinder";
}

bool SLEnemyFinder::save(const ObjectAttributeRef& parent) const
{
    if (!parent)
        return false;
    // The lists below are written just when something is found, so an old section left in place
    // could keep enemies that no longer apply.
    parent->removeChild(ENEMY_FINDER_SECTION);
    const ObjectAttributeRef section = getChildObject(parent, ENEMY_FINDER_SECTION, true);
    writeChildValue<IntegerAttribute>(section, "PlayerId", mPlayerId);
    // Stored squared, and load takes it back without squaring it again.
    writeChildValue<FloatAttribute>(section, "Distance", mSearchRadiusSquared);
    if (mFound.size() != 0)
    {
        section->addChild(saveFormationIdList(mFound, "Enemies"));
        section->addChild(makeIdListAttribute("Raised", raisedStillFound(), "_"));
    }
    return true;
}

std::set<int> SLEnemyFinder::raisedStillFound() const
{
    std::set<int> raised;
    // Walking the found set rather than the unraised ids leaves out ids whose formation is gone.
    for (const SLFormation* formation : mFound.getTargetsAs<SLFormation>())
        if (mUnraised.count(formation->getId()) == 0)
            raised.insert(formation->getId());
    return raised;
}

bool SLEnemyFinder::load(const ObjectAttributeRef& parent)
{
    const ObjectAttributeRef section = !parent ? ObjectAttributeRef() : objectChild(parent, ENEMY_FINDER_SECTION, false, ENEMY_FINDER_LOAD);
    if (!section)
    {
        logWarning(ENEMY_FINDER_LOAD, "no readable 'EnemyFinder' section; the finder keeps what it had");
        return true;
    }
    const std::int32_t playerId = readChildValue<IntegerAttribute>(section, "PlayerId", 0, true, ENEMY_FINDER_LOAD);
    // The range is checked before narrowing to eight bits; otherwise 256 would silently become
    // player 0.
    if (playerId >= 0 && playerId <= 255)
        mPlayerId = static_cast<std::uint8_t>(playerId);
    else
        logWarning(ENEMY_FINDER_LOAD, "'PlayerId' " + std::to_string(playerId) + " names no player; it is skipped");
    const double distance = readChildValue<FloatAttribute>(section, "Distance", 0.0, true, ENEMY_FINDER_LOAD);
    // A NaN radius would make every range test fail, so such a value is refused and the old radius
    // stays.
    if (std::isfinite(distance) && distance >= 0.0)
        mSearchRadiusSquared = static_cast<float>(distance);
    else
        logWarning(ENEMY_FINDER_LOAD, "'Distance' is no squared distance; it is skipped");
    const AttributeRef enemies = section->getChild("Enemies");
    if (enemies && enemies->typeCode() != ATTR_STRING)
        logWarning(ENEMY_FINDER_LOAD, "'Enemies' is " + enemies->typeName() + ", not string; it is skipped");
    else
        loadFormationIdList(enemies, mFound);
    // Must follow the loading of the enemies, because the unraised ids are worked out from the
    // found set.
    loadRaised(section->getChild("Raised"));
    return true;
}

void SLEnemyFinder::loadRaised(const AttributeRef& list)
{
    mUnraised.clear();
    if (!list)
        return;
    if (list->typeCode() != ATTR_STRING)
    {
        logWarning(ENEMY_FINDER_LOAD, "'Raised' is " + list->typeName()
                                          + ", not string; every found formation counts as raised");
        return;
    }
    std::set<int> raised;
    readIdListAttribute(list, raised, "_");
    // The save names the raised ones while the finder keeps the opposite. With 4, 7 and 9 found
    // and 4 and 9 raised, 7 becomes unraised.
    for (const SLFormation* formation : mFound.getTargetsAs<SLFormation>())
        if (raised.count(formation->getId()) == 0)
            mUnraised.insert(formation->getId());
}
