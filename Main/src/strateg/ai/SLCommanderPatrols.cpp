/*
 * Sends idle formations of the base out on patrols and hunts. Both begin with a minute test whose
 * period has a newly drawn part and a cap on how many may be out. A patrol is aimed at a
 * threatened zone and its legs are shortened until canReach accepts them; a hunter goes to where
 * the nearest suitable enemy stands and hunts from there. The side of a patrol's second leg
 * alternates through mPatrolMode, which outlives the single patrol.
 */
#include "SLCommander.h"

#include "GoToBaseAction.h"
#include "GoToPointAction.h"
#include "HuntingAction.h"
#include "Log.h"
#include "SLBase.h"
#include "SLFormation.h"
#include "SLMainAI.h"
#include "SLPlayer.h"
#include "SLRandom.h"
#include "SLStrategMap.h"
#include "SLStrategist.h"
#include "SLZone.h"
#include "SLZoneDrawing.h"

#include "OgreExt/Math.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

namespace
{
const float THIRD = 1.0f / 3.0f;
const std::int32_t PATROL_STEPS = 10;
// In radians, about 115 degrees, so the second leg bends back past a right angle.
const float PATROL_TURN = 2.0f;
const float PATROL_JITTER = 0.1f;
const std::int32_t GOAL_TOLERANCE = 1;

const std::array<const char*, 4> PATROL_TYPES = {"Destroyer_Battalion_usa", "Destroyer_Battalion_japan",
                                                 "Submarine_Battalion_usa", "Submarine_Division_japan"};
// The hunters' slots, the first filled one sails.
const std::array<std::array<const char*, 2>, 4> HUNTER_SLOTS = {{
    {"Submarine_Battalion_usa", "Submarine_Division_japan"},
    {"HeavyCruiser_Battalion_usa", "HeavyCruiser_Battalion_japan"},
    {"LightCruiser_Battalion_usa", "LightCruiser_Battalion_japan"},
    {"Destroyer_Battalion_usa", "Destroyer_Battalion_japan"},
}};

// Turned about the vertical axis as the engine turns its scene: the map's
// y is the scene's z.
Ogre::Vector2 turned(const Ogre::Vector2& direction, float radians)
{
    // A quarter turn takes (1, 0) to (0, -1), the opposite sense to the usual formula with y
    // pointing up.
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    return Ogre::Vector2(direction.x * c + direction.y * s, -direction.x * s + direction.y * c);
}

Ogre::Vector2 zonePoint(const SLZone& zone)
{
    // Without a map, or a drawing for the zone, the point is the map's origin.
    if (theSLStrategMap != nullptr)
        if (const std::shared_ptr<SLZoneDrawing> drawing = theSLStrategMap->getZoneDrawing(zone.getId()))
            return Ogre::Vector2(drawing->getCentre().x, drawing->getCentre().z);
    return Ogre::Vector2::ZERO;
}

bool canReach(SLFormation& formation, const Ogre::Vector2& point)
{
    return formation.moveTo(point.x, point.y, true);
}

// -1 when the type fills no slot.
int hunterSlotOf(const std::string& typeName)
{
    for (std::size_t slot = 0; slot < HUNTER_SLOTS.size(); ++slot)
        if (std::find(HUNTER_SLOTS[slot].begin(), HUNTER_SLOTS[slot].end(), typeName) != HUNTER_SLOTS[slot].end())
            return int(slot);
    return -1;
}

bool fitToHunt(const SLFormation& formation)
{
    float fuel = 0.0f;
    float ammo = 0.0f;
    float health = 0.0f;
    formation.getFAH(&fuel, &ammo, &health);
    // Carrier groups may go with just over half their ammunition. The limits below are strict, so
    // a value exactly on one is unfit.
    const float ammoNeeded = formation.getKind() == FK_CARRIER_GROUP ? 0.5f : 0.8f;
    return health > 0.9f && fuel > 0.6f && ammo > ammoNeeded;
}
}

std::int32_t SLCommander::drawBelow(std::int32_t limit, const char* key)
{
    if (limit <= 0)
    {
        // Each key is warned of once per commander, since the draw is repeated at each minute test
        // and would otherwise fill the log.
        if (std::find(mWarnedKeys.begin(), mWarnedKeys.end(), key) == mWarnedKeys.end())
        {
            mWarnedKeys.push_back(key);
            logWarning("SLCommander", std::string("\"") + key + "\" of " + std::to_string(limit)
                                          + " is no period; taken as 1 at base " + mBase->getName());
        }
        limit = 1;
    }
    // A limit of 1 makes the draw 0, which leaves the fixed part of the period alone.
    return slRandom() % limit;
}

void SLCommander::sendPatrol(std::uint32_t minute)
{
    // The random part is drawn anew at each call: 800 plus a draw of 300 makes 1100, which lets
    // minutes 1100 and 2200 through. Minute 0 passes with any period.
    if (minute % periodOf(mPatrolPeriod, drawBelow(mPatrolPeriodRand, "PatrolDTimeRand")) != 0
        || std::int32_t(mPatrols.size()) >= mMaxPatrols)
        return;
    SLFormation* patrol = nullptr;
    for (SLFormation* formation : mBase->getFormations().getTargetsAs<SLFormation>())
        if (formation->isIdle()
            && std::find(PATROL_TYPES.begin(), PATROL_TYPES.end(), formation->getFormationTypeName())
                   != PATROL_TYPES.end())
        {
            patrol = formation;
            break;
        }
    SLPlayer* owner = getOwner();
    if (patrol == nullptr || owner == nullptr)
        return;
    const std::shared_ptr<SLZone> zone = owner->getArmedForces().findThreatenedZone(mBase->getPosition());
    if (!zone)
        return;
    const Ogre::Vector2 direction = turned((zonePoint(*zone) - mBase->getPosition()).normalisedCopy(),
                                           OgreExt::Math::RangeRandom(-PATROL_JITTER, PATROL_JITTER));
    // A fuel range of 900 allows 300, unless the configured maximum is lower.
    tryPatrolLegs(*patrol, direction, std::min(mMaxPatrolRange, patrol->getFuelRange() * THIRD));
}

// The first leg goes as far as it can of ten tenths of the range; the second,
// a third as long, turns to alternate sides from one patrol to the next.
bool SLCommander::tryPatrolLegs(SLFormation& patrol, Ogre::Vector2 direction, float range)
{
    // The longest leg is tried first: a range of 300 tests 300, then 270, and so on down to 30.
    for (std::int32_t u = PATROL_STEPS; u >= 1; --u)
    {
        const Ogre::Vector2 first = mBase->getPosition() + direction * (float(u) * range * 0.1f);
        if (!canReach(patrol, first))
            continue;
        // Measured from the full range, not from the leg found: 300 gives 100 even when the first
        // leg was cut to 90.
        const float secondRange = range * THIRD;
        direction = turned(direction, mPatrolMode ? PATROL_TURN : -PATROL_TURN);
        // Flipped only once a first leg is found, so a failed attempt leaves the side for the next
        // patrol.
        mPatrolMode = !mPatrolMode;
        std::unique_ptr<GoToPointAction> secondLeg;
        for (std::int32_t n = PATROL_STEPS; n >= 1 && !secondLeg; --n)
        {
            const Ogre::Vector2 second = first + direction * (float(n) * secondRange * 0.1f);
            if (canReach(patrol, second))
                secondLeg = std::make_unique<GoToPointAction>(&patrol, second, GOAL_TOLERANCE);
        }
        patrol.addAction(std::make_unique<GoToPointAction>(&patrol, first, GOAL_TOLERANCE), false);
        patrol.addAction(std::move(secondLeg), false);
        patrol.addAction(std::make_unique<GoToBaseAction>(&patrol, mBase->getId()), false);
        // Linked last: sailing off the base unlinks what the base had linked.
        mPatrols.link(&patrol);
        return true;
    }
    return false;
}

SLFormation* SLCommander::chooseHunter()
{
    std::array<SLFormation*, HUNTER_SLOTS.size()> slots{};
    for (SLFormation* formation : mBase->getFormations().getTargetsAs<SLFormation>())
    {
        if (formation->getKind() == FK_AIR || !formation->isIdle())
            continue;
        const int slot = hunterSlotOf(formation->getFormationTypeName());
        // The first fit formation of a slot keeps it. The order of the slots is the order of
        // preference, so a fit submarine formation sails before a cruiser one, wherever they stand
        // in the base's list.
        if (slot >= 0 && slots[std::size_t(slot)] == nullptr && fitToHunt(*formation))
            slots[std::size_t(slot)] = formation;
    }
    for (SLFormation* hunter : slots)
        if (hunter != nullptr)
            return hunter;
    return nullptr;
}

void SLCommander::sendHunter(std::uint32_t minute)
{
    if (minute % periodOf(mHuntingPeriod, drawBelow(mHuntingPeriodRand, "HuntingDTimeRand")) != 0
        || std::int32_t(mHunters.size()) >= mMaxHunters)
        return;
    SLFormation* hunter = chooseHunter();
    SLPlayer* owner = getOwner();
    if (hunter == nullptr || owner == nullptr)
        return;
    mHunters.link(hunter);
    std::multimap<float, SLFormation*> targets;
    owner->collectForeignFormations(mBase->getPosition(), true, true, targets);
    const float reach = hunter->getFuelRange() * STRIKE_SHARE;
    for (const auto& [distance, target] : targets)
    {
        // The map runs from the smallest key up, so the first target that passes is the nearest
        // suitable one. A combat advantage of exactly 0 is still accepted.
        const Ogre::Vector2 at(target->getPosX(), target->getPosY());
        if (target->getKind() == FK_AIR || mBase->getPosition().distance(at) > reach
            || hunter->getCombatAdvantage(*target) < 0.0f)
            continue;
        hunter->clearActions();
        hunter->addAction(std::make_unique<GoToPointAction>(hunter, at, GOAL_TOLERANCE), false);
        hunter->addAction(std::make_unique<HuntingAction>(hunter), false);
        return;
    }
}
