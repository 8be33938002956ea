/*
 * Sends the base's air formations against enemy formations and bases. The answer to scouted
 * enemies and the periodic strike both use launchAirGroups, which picks squadrons by role and
 * range, has them choose racks and replaces their orders; strikes on bases have their own loop
 * with a wider range for some bombers. The mass-destruction strike arms one squadron from the
 * base's stores and only then looks for a target. Racks are chosen before readiness is asked,
 * because a squadron is judged with them.
 */
#include "SLCommander.h"

#include "AttackBaseAction.h"
#include "AttackFormationAction.h"
#include "Log.h"
#include "SLBase.h"
#include "SLBaseBuilder.h"
#include "SLFormation.h"
#include "SLHelpers.h"
#include "SLMainAI.h"
#include "SLPlayer.h"
#include "SLRandom.h"
#include "SLStrategist.h"
#include "SLUnit.h"
#include "SLUnitManager.h"
#include "CargoHold.h"
#include "ValueText.h"

#include "OgreExt/Math.h"

#include <OgreString.h>
#include <OgreStringVector.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{
// A small computer bomber force sometimes risks a base up to this share.
const float LONG_STRIKE_SHARE = 0.7692308f;
const float LONG_STRIKE_CHANCE = 0.1f;
const std::int32_t LONG_STRIKE_MAX_AIRCRAFT = 16;
// In minutes. The draw stays below this, so the default period of 1440 becomes at most 1499.
const std::int32_t AIR_STRIKE_JITTER = 60;
const char* const WMD_CARGO_KIND = "Ammos";

bool isAirFormationWithRole(const SLFormation& formation, const char* role)
{
    return formation.getKind() == FK_AIR && formation.getProblems() == 0
           && getStringAttribute(formation.getTypeNode(), "Role", "") == role;
}

Ogre::Vector2 standingPoint(const SLFormation& formation)
{
    Ogre::Vector2 at;
    formation.getPosition(at.x, at.y);
    return at;
}

std::uint8_t userPlayerId()
{
    return theSLMainAI != nullptr ? theSLMainAI->getMyPlayerId() : SLBase::NO_PLAYER;
}
}

std::uint32_t SLCommander::periodOf(std::int32_t base, std::int32_t drawn)
{
    // Summed in 64 bits because two large 32-bit values could overflow. A sum of 0 or less becomes
    // 1, with which every minute passes the test.
    const std::int64_t sum = std::int64_t(base) + drawn;
    return sum > 0 ? static_cast<std::uint32_t>(sum) : 1u;
}

bool SLCommander::launchAirGroups(SLFormation& enemy, const char* role, const std::string& racks)
{
    const float distance = mBase->getPosition().distance(standingPoint(enemy));
    bool launched = false;
    for (SLFormation* formation : mBase->getFormations().getTargetsAs<SLFormation>())
    {
        // A fuel range of 900 reaches an enemy at 290 but not one at 310. Written as a negated
        // comparison, the test also turns away a range that is not a number.
        if (!isAirFormationWithRole(*formation, role) || !(formation->getFuelRange() * STRIKE_SHARE >= distance))
            continue;
        formation->chooseRackVariants(racks);
        if (!formation->isReadyForStrike())
            continue;
        formation->clearActions();
        formation->addAction(std::make_unique<AttackFormationAction>(formation, &enemy), false);
        launched = true;
    }
    return launched;
}

bool SLCommander::launchFighters(SLFormation& enemy)
{
    return launchAirGroups(enemy, "Fighter", "RacksVsAirplane");
}

bool SLCommander::launchBombers(SLFormation& enemy)
{
    // An enemy whose type gives no "FishType" is met with the racks against ships.
    const bool submarine = getStringAttribute(enemy.getTypeNode(), "FishType", "") == "Submarine";
    return launchAirGroups(enemy, "Bomber", submarine ? "RacksVsSubmarine" : "RacksVsShip");
}

void SLCommander::respondToScouted(const std::multimap<float, SLFormation*>& scouted)
{
    // The list is renewed even while the switch is off, and an empty report empties it.
    mScouted.clear();
    for (const auto& entry : scouted)
        mScouted.push_back(entry.second->getId());
    if (!mIsAirAttackEnable)
        return;
    // Both begin as true so that a kind not yet tried cannot end the loop. Each holds its kind's
    // latest result: an aircraft no fighter is sent at, followed by a ship no bomber is sent at,
    // makes both false and stops the walk.
    bool fightersOk = true;
    bool bombersOk = true;
    for (const auto& entry : scouted)
    {
        if (entry.second->getKind() == FK_AIR)
            fightersOk = launchFighters(*entry.second);
        else
            bombersOk = launchBombers(*entry.second);
        if (!fightersOk && !bombersOk)
            return;
    }
}

void SLCommander::baseAirStrike(std::uint32_t minute)
{
    SLPlayer* owner = getOwner();
    if (!mIsBaseAirAttackEnable || owner == nullptr || !owner->isWar())
        return;
    // The jitter is redrawn at each call: a draw of 25 gives 1465, which lets minutes 1465 and
    // 2930 through.
    if (minute % periodOf(mBaseAirAttackPeriod, slRandom() % AIR_STRIKE_JITTER) != 0)
        return;
    if (mBase->getFormations().empty())
        return;
    std::multimap<float, SLFormation*> enemies;
    owner->getArmedForces().collectVisibleEnemyFormations(mBase->getPosition(), enemies);
    SLFormation* nearestShip = nullptr;
    SLFormation* nearestAir = nullptr;
    for (const auto& entry : enemies)
    {
        // This refers to one of the two pointers above. The map runs from the smallest key up, so
        // the first entry of each kind is its nearest.
        SLFormation*& nearest = entry.second->getKind() == FK_AIR ? nearestAir : nearestShip;
        if (nearest == nullptr)
            nearest = entry.second;
    }
    if (nearestShip != nullptr)
        launchBombers(*nearestShip);
    if (nearestAir != nullptr)
        launchFighters(*nearestAir);
    strikeNearestBase();
}

// Only the nearest base with buildings is worth a strike; the computer's
// small bomber forces now and then dare one a little beyond a third.
void SLCommander::strikeNearestBase()
{
    // The caller has already found the owner non-null, and the next use relies on that.
    SLPlayer* owner = getOwner();
    std::multimap<float, SLBase*> bases;
    owner->getArmedForces().collectForeignBases(mBase->getPosition(), bases);
    for (const auto& [squared, target] : bases)
    {
        if (target->getBuilder().getAllBuildingCount() < 1)
            continue;
        // The keys are squared distances, so the root is needed before comparing with fuel ranges.
        const float distance = std::sqrt(squared);
        for (SLFormation* bomber : mBase->getFormations().getTargetsAs<SLFormation>())
        {
            if (!isAirFormationWithRole(*bomber, "Bomber"))
                continue;
            const float range = bomber->getFuelRange();
            bool dares = false;
            if (bomber->getPlayerId() != userPlayerId())
                dares = OgreExt::Math::UnitRandom() <= LONG_STRIKE_CHANCE
                        && bomber->getAirplaneCount() <= LONG_STRIKE_MAX_AIRCRAFT;
            // With a range of 1300, a base at 400 is near enough for any bomber, one at 900 only
            // for a bomber that dares, and one at 1100 for none, as the wider share ends at about
            // 1000.
            if ((!dares && !(range * STRIKE_SHARE >= distance)) || !(range * LONG_STRIKE_SHARE >= distance))
                continue;
            bomber->chooseRackVariants("RacksVsBuilding");
            if (!bomber->isReadyForStrike())
                continue;
            bomber->clearActions();
            bomber->addAction(std::make_unique<AttackBaseAction>(bomber, target->getId()), false);
        }
        return;
    }
}

namespace
{
bool carriesTheWeapon(const SLUnit& unit, const std::vector<std::string>& carriers)
{
    return std::find(carriers.begin(), carriers.end(), unit.getModelName()) != carriers.end();
}

// The air formation with the most units among those holding a carrier type;
// of equal counts the first.
SLFormation* largestCarrierSquadron(SLBase& base, const std::vector<std::string>& carriers)
{
    SLFormation* largest = nullptr;
    for (SLFormation* formation : base.getFormations().getTargetsAs<SLFormation>())
    {
        // A formation no larger than the best so far is dropped before its units are looked up.
        // Sizes 6, 9 and 9, each with a carrier, give the first 9.
        if (formation->getKind() != FK_AIR
            || (largest != nullptr && formation->getUnitsCount() <= largest->getUnitsCount()))
            continue;
        for (std::int32_t id : formation->getAllUnits())
        {
            const SharedRef<SLUnit> unit = theSLUnitManager != nullptr ? theSLUnitManager->getUnit(id) : SharedRef<SLUnit>();
            if (unit && carriesTheWeapon(*unit, carriers))
            {
                largest = formation;
                break;
            }
        }
    }
    return largest;
}
}

void SLCommander::massDestructionStrike()
{
    SLPlayer* owner = getOwner();
    if (owner == nullptr || mBase->getPlayerId() == userPlayerId() || mBase->getCargoStore(CargoHold::DRY) == nullptr)
        return;
    SLStrategist& strategist = owner->getArmedForces();
    SLStrategist::WeaponsPlan plan;
    if (!strategist.readWeaponsPlan(plan, true) || mBase->getStoredCount(WMD_CARGO_KIND, plan.ammo) == 0)
        return;
    const std::vector<std::string> carriers = Ogre::StringUtil::split(plan.carriers, ";");
    SLFormation* squadron = largestCarrierSquadron(*mBase, carriers);
    if (squadron == nullptr)
        return;
    for (std::int32_t id : squadron->getAllUnits())
    {
        // Asked again for each unit because supplying the one before may have used up the stock.
        if (mBase->getStoredCount(WMD_CARGO_KIND, plan.ammo) == 0)
            break;
        // The manager exists here: without it largestCarrierSquadron returns null and this loop is
        // not reached.
        const SharedRef<SLUnit> unit = theSLUnitManager->getUnit(id);
        if (!unit || !carriesTheWeapon(*unit, carriers))
            continue;
        const std::vector<std::string> racks =
            Ogre::StringUtil::split(getStringAttribute(unit->getTypeNode(), "WMDRacks", ""), ";");
        std::int32_t variant = 0;
        // Only the first entry counts: "3;5" gives 3. The bounds keep the cast to eight bits exact
        // and leave out 255.
        if (racks.empty() || !parseIntExact(racks.front(), variant) || variant < 0 || variant > 254)
            continue;
        unit->setRackVariant(std::uint8_t(variant), false);
        mBase->supplyUnit(*unit);
    }
    mBase->fitReservationsToStores();
    // The target is sought only after the arming, so when there is none the squadron gets no new
    // orders but keeps its racks.
    SLBase* target = strategist.findWMDTarget(*mBase);
    if (target == nullptr)
        return;
    squadron->supplyFromBase();
    if (!squadron->isReadyForStrike())
        return;
    squadron->clearActions();
    squadron->addAction(std::make_unique<AttackBaseAction>(squadron, target->getId()), false);
}
