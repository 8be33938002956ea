/*
 * Sends the scout aircraft of a formation or base out on a widening ring and brings them home. On
 * a sending minute the idle scouts are flagged and gathered, and the slowest speed and shortest
 * reach among them set the pace and turning point for all. Each later step moves the ring, burns
 * fuel and has the scouts search points spread evenly around it. At the turning point the speed
 * changes sign, so the same addition shrinks the ring to 0. Enemies met are remembered by id until
 * the next sending, so each is reported at most once.
 */
#include "SLScoutManager.h"

#include "Log.h"
#include "SLBase.h"
#include "SLEnemyFinder.h"
#include "SLFormation.h"
#include "SLFormationManager.h"
#include "SLHelpers.h"
#include "SLMessageManager.h"
#include "SLRandom.h"
#include "SLStrategMap.h"
#include "SLUnit.h"
#include "SLUnitManager.h"
#include "SLZone.h"
#include "SLZoneManager.h"
#include "TextConvert.h"

#include <OgreMath.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
const char* const UPDATE_SCOUTS = "SLScoutManager::updateScouts";
// Before the scouts are chosen; each chosen aircraft can only lower them.
const float UNBOUNDED_SCOUT_SPEED = 10000.0f;
const float UNBOUNDED_SCOUT_RANGE = 100000.0f;
// Speeds are per hour, the ring moves per minute.
const float PER_MINUTE = 0.016666668f;
// A scout has to come back: it flies out a quarter of its reach.
const float SAFE_REACH_SHARE = 0.25f;
// A scout on a base has to keep enough fuel to be worth sending.
const float LEAST_FUEL_SHARE_ON_BASE = 0.1f;
const float SCOUT_SEARCH_RADIUS = 20.0f;
// The points lie this much inside the ring once it is wide enough.
const float SEARCH_INSET = 20.0f;

// The inverse of initialSpeedFactor, under the same test for a usable map, so scale times factor
// stays 60. Without a map the factor 325.5088 gives a scale of about 0.184.
float currentMapScale(float speedFactor)
{
    if (theSLStrategMap != nullptr && theSLStrategMap->getScale() > 0.0f)
        return theSLStrategMap->getScale();
    return 60.0f / speedFactor;
}

SLUnitManager::UnitRef findUnit(std::int32_t unitId)
{
    return theSLUnitManager != nullptr ? theSLUnitManager->getUnit(unitId) : SLUnitManager::UnitRef();
}
}

// Without a formation manager nothing is destroyed, but the reason is still logged.
void destroyFormationWithLog(std::int32_t formationId, const std::string& reason)
{
    if (theSLFormationManager != nullptr)
        theSLFormationManager->destroyFormation(formationId, false);
    logInfo("SLDestroyFormation", reason);
}

void SLScoutManager::update(std::uint32_t minute)
{
    if (!mIsEnable)
        return;
    const std::int32_t period = std::max(mPeriod, 1);
    // One hundredth of the period, cut to a whole number: 720 gives 7, so the jitter stays below
    // 7. A period of 50 gives 0, and then no random number is drawn, which also avoids a remainder
    // by zero.
    const auto spread = static_cast<std::int32_t>(static_cast<float>(period) * 0.01f);
    const std::int32_t jitter = spread >= 1 ? slRandom() % spread : 0;
    // Minute 0 divides evenly by any period, so an enabled manager sends on it.
    if (minute % static_cast<std::uint32_t>(period + jitter) != 0)
        return;
    // An owner made before the map got the factor without a scale; a loaded
    // one gets the map's.  Taking it anew at each sending keeps the scouts'
    // fuel the same in a game that was saved and loaded.
    mSpeedFactor = initialSpeedFactor();
    mScoutSpeed = UNBOUNDED_SCOUT_SPEED;
    mMaxScoutRange = UNBOUNDED_SCOUT_RANGE;
    if (mOwnerBase != nullptr)
        chooseBaseScouts();
    else if (mOwnerFormation != nullptr)
        chooseFormationScouts();
    // The hourly speed becomes map units per minute: at scale 0.2, a speed of 300 gives 0.2 * 300
    // / 60 = 1. Fuel for 2 hours at that speed is a reach of 600, which becomes 0.2 * 600 * 0.25 =
    // 30 map units.
    const float scale = currentMapScale(mSpeedFactor);
    mScoutSpeed = scale * mScoutSpeed * PER_MINUTE;
    mMaxScoutRange = scale * mMaxScoutRange * SAFE_REACH_SHARE;
    // Forgetting the enemies of the last ring lets the new one report them again.
    mScoutedEnemies.clear();
}

// A base in battle sends nobody. Otherwise only its formations with the role "Scout" are searched
// for aircraft, while a formation owner searches its own tree whatever its role.
void SLScoutManager::chooseBaseScouts()
{
    if (mOwnerBase->getBattleId() != -1)
        return;
    for (SLFormation* formation : mOwnerBase->getFormations().getTargetsAs<SLFormation>())
        if (getStringAttribute(formation->getTypeNode(), "Role", "") == "Scout")
            chooseScoutsIn(*formation);
}

void SLScoutManager::chooseFormationScouts()
{
    if (mOwnerFormation->getBattleId() == SLFormation::invalid_battle_id)
        chooseScoutsIn(*mOwnerFormation);
}

void SLScoutManager::chooseScoutsIn(SLFormation& formation)
{
    const SLFormation* root = SLFormation::find(formation.getRootFormationId());
    // The root decides, so a subgroup counts as on a base whenever the formation it belongs to is.
    const bool onBase = root != nullptr && root->getBaseId() != -1;
    // The walk changes no unit list, but a copy keeps it safe from one that would.
    const std::vector<std::int32_t> ids = formation.getAllUnits();
    for (std::int32_t id : ids)
    {
        const SLUnitManager::UnitRef unit = findUnit(id);
        // A unit already flagged is out, so it is neither added again nor counted in the new speed
        // and reach.
        if (!unit || (unit->getProblems() & SCOUTING_PROBLEM) != 0 || unit->getTypeClass() != "Scout")
            continue;
        const SLFormation* own = SLFormation::find(unit->getFormationId());
        if (own != nullptr && own->isRemoteChild())
            continue;
        if (onBase)
        {
            // Scouts on a base fly with the fuel they have: 30 of 400 is 0.075 and stays home, 40
            // of 400 may go. Testing the maximum first avoids a division by zero. Away from a base
            // the tank is simply filled.
            if (unit->getMaxFuel() <= 0.0f || unit->getFuel() / unit->getMaxFuel() < LEAST_FUEL_SHARE_ON_BASE)
                continue;
        }
        else
            unit->setFuel(unit->getMaxFuel());
        unit->setProblem(SCOUTING_PROBLEM, true);
        unit->setStatus("IDS_Scouting");
        mScouts.insert(id);
        mScoutSpeed = std::min(mScoutSpeed, unit->getSpeed());
        // Fuel over consumption is the flying time, and times speed the reach. A unit without
        // consumption sets no limit.
        if (unit->getFuelConsumption() > 0.0f)
            mMaxScoutRange = std::min(mMaxScoutRange, unit->getFuel() / unit->getFuelConsumption() * unit->getSpeed());
    }
    formation.updateProblems(0);
}

bool SLScoutManager::ownerPosition(Ogre::Vector2& position, std::uint8_t& playerId) const
{
    if (mOwnerBase != nullptr)
    {
        position = mOwnerBase->getPosition();
        playerId = mOwnerBase->getPlayerId();
        return true;
    }
    if (mOwnerFormation == nullptr)
        return false;
    position = Ogre::Vector2(mOwnerFormation->getPosX(), mOwnerFormation->getPosY());
    playerId = mOwnerFormation->getPlayerId();
    return true;
}

// One step of the ring for all scouts. Leaving early on an empty set also keeps the angle step
// from dividing by zero.
void SLScoutManager::updateScouts(float minutes)
{
    Ogre::Vector2 centre;
    std::uint8_t playerId = 0;
    if (mScouts.empty() || !ownerPosition(centre, playerId))
        return;
    mScoutRange += minutes * mScoutSpeed;
    if (mScoutRange >= mMaxScoutRange)
        mScoutSpeed = -mScoutSpeed;
    mNewDetection = false;
    std::set<std::int32_t> returned;
    // Taken from the count before the walk, so losing a scout does not shift the others in this
    // step: four scouts search at 0, 90, 180 and 270 degrees. The next step spreads those left
    // anew.
    const float step = Ogre::Math::TWO_PI / static_cast<float>(mScouts.size());
    float angle = 0.0f;
    // Scouts leave the set during the walk.
    const std::vector<std::int32_t> ids(mScouts.begin(), mScouts.end());
    for (std::int32_t id : ids)
    {
        const float scoutAngle = angle;
        angle += step;
        if (!searchWith(id, scoutAngle, centre, playerId, minutes, returned))
            return;
    }
    // Waits until the walk is over, because it destroys groups whose other scouts may still have
    // been due.
    if (mScoutRange <= 0.0f && mOwnerFormation != nullptr)
        takeBackReturnedGroups(returned);
}

// Order matters: fuel is spent before the battle test, so a scout in battle burns fuel too but
// neither searches nor comes home in this step. A scout coming home still makes a last search,
// around the owner itself.
bool SLScoutManager::searchWith(std::int32_t unitId, float angle, const Ogre::Vector2& centre, std::uint8_t playerId,
                                float minutes, std::set<std::int32_t>& returned)
{
    const SLUnitManager::UnitRef unit = findUnit(unitId);
    if (!unit)
    {
        mScouts.erase(unitId);
        if (!mScouts.empty())
            return true;
        mScoutRange = 0.0f;
        return false;
    }
    // The product undoes the scaling, so the scout pays for its hourly speed: factor 300 times 1
    // map unit per minute is 300. The absolute value is for the way home, when the speed is
    // negative.
    if (!unit->expendFuel(minutes, std::fabs(mSpeedFactor * mScoutSpeed)))
        removeScout(unitId);
    if (unit->getBattleId() != -1)
        return true;
    if (mScoutRange <= 0.0f)
    {
        removeScout(unitId);
        // Clamped to exactly 0, which still counts as home for the scouts after this one and for
        // the check after the walk.
        mScoutRange = 0.0f;
        returned.insert(unit->getFormationId());
    }
    // With the search radius of 20 the circle then just touches the ring: at range 50 the point
    // lies at 30 and the search reaches 50. At range 12 the point lies at 12.
    const float distance = mScoutRange >= SEARCH_INSET ? mScoutRange - SEARCH_INSET : mScoutRange;
    const Ogre::Vector2 point = centre + distance * Ogre::Vector2(std::cos(angle), std::sin(angle));
    SLFormation* found = SLEnemyFinder::findEnemyNear(playerId, point, SCOUT_SEARCH_RADIUS, true);
    // An enemy in battle is not remembered, so a later step may still report it.
    if (found == nullptr || found->getBattleId() != SLFormation::invalid_battle_id)
        return true;
    // Only the first scout to meet an enemy in a period reports it or risks itself.
    if (!mScoutedEnemies.insert(found->getId()).second || found->getVisibleForEnemy() != 0)
        return true;
    reportFind(*found);
    // About one find in three costs the scout its life.
    if (slRandom() % 3 == 0)
        loseScout(*unit);
    return true;
}

void SLScoutManager::reportFind(SLFormation& found)
{
    mNewDetection = true;
    const std::shared_ptr<SLZone> zone = found.getZoneId() != -1 && theSLZoneManager != nullptr
                                             ? theSLZoneManager->getZone(found.getZoneId())
                                             : std::shared_ptr<SLZone>();
    const StringW zoneText = zone ? zone->getName() : utf8ToUtf16("Unknow");
    if (theSLMessageManager != nullptr)
    {
        theSLMessageManager->setHandler(
            SLMessageHandler(SLMessageHandler::KIND_POINT, found.getPosX(), found.getPosY(), -1, -1));
        theSLMessageManager->postMessage("IDS_MSG_OnEnemyDetection", zoneText, StringW());
    }
    // Up and down again: the marker shows and fades from its last known place.
    found.changeDetection(true, false);
    found.changeDetection(false, false);
}

void SLScoutManager::loseScout(SLUnit& unit)
{
    // The ids are copied first, since the formation and the unit may be gone by the time the later
    // steps need them.
    const std::int32_t unitId = unit.getId();
    const std::int32_t formationId = unit.getFormationId();
    SLFormation* formation = SLFormation::find(formationId);
    const std::int32_t rootId = formation != nullptr ? formation->getRootFormationId() : -1;
    if (formation != nullptr)
    {
        formation->removeUnit(unitId, false);
        formation->updateParams();
        if (formation->getUnitsCount() == 0 && formation->getChildren().empty())
            destroyFormationWithLog(formationId, UPDATE_SCOUTS);
    }
    if (theSLUnitManager != nullptr)
        theSLUnitManager->destroyUnit(unitId, "SLScoutManager::updateScouts, sometimes scouts die, ");
    // A formation that is its own root has been updated above; only a separate root still needs
    // its figures brought up to date.
    if (rootId != formationId)
    {
        if (SLFormation* root = SLFormation::find(rootId))
            root->updateParams();
        else
            logWarning(UPDATE_SCOUTS, "_S(SLFormationManager).getFormation (rootFormId)==0");
    }
    mScouts.erase(unitId);
}

// Handles each group once, however many of its scouts came home. Groups without a parent, and
// those for which the parent has an empty carrier, stay as they are; the others are redistributed
// by the owner formation first and destroyed after.
void SLScoutManager::takeBackReturnedGroups(const std::set<std::int32_t>& returned)
{
    for (std::int32_t groupId : returned)
    {
        SLFormation* group = SLFormation::find(groupId);
        if (group == nullptr || group->getParentFormation() == -1)
            continue;
        const SLFormation* parent = SLFormation::find(group->getParentFormation());
        if (parent == nullptr || parent->existEmptyCarrier(*group))
            continue;
        mOwnerFormation->redistributeAirgroup(*group, nullptr);
        destroyFormationWithLog(groupId, " SLScoutManager::updateScouts in parentForm->existEmptyCarrier(scoutForm)");
    }
}

// Adds to what the map already holds. Ids whose formation is gone are passed over but stay in the
// set. The key is the squared distance: an enemy 3 by 4 map units away gets 25.
void SLScoutManager::sortScoutedByDistance(const Ogre::Vector2& position, ScoutedByDistance& out) const
{
    for (std::int32_t id : mScoutedEnemies)
        if (SLFormation* formation = SLFormation::find(id))
            out.emplace(Ogre::Vector2(formation->getPosX(), formation->getPosY()).squaredDistance(position),
                        formation);
}
