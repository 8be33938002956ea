/*
 * Works out what a ship's anti-aircraft fire does to one aircraft in one phase of its attack. The
 * engagement is described first, then the aircraft's load and type set the distance and the firing
 * times, and these decide which weapons can take part. Light guns, heavy guns and the missile
 * launcher fire in turn, each adding to the shared damage, hits and armourHits without touching
 * the aircraft. Only settle at the end turns these tallies into lost health or an outright kill.
 * The steps rely on members set by the earlier ones, so their order has to stay.
 */
#include "SLShipAirCombat.h"

#include "CargoHold.h"
#include "CombatRules.h"
#include "Log.h"
#include "OgreExt/Math.h"
#include "SLAmmoLoadout.h"
#include "SLBattle.h"
#include "SLHelpers.h"
#include "SLMainAI.h"
#include "SLPlayer.h"
#include "SLUnit.h"
#include "SLUnitManager.h"
#include "TreeValues.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace
{
const char* const SHIP_AIR_LOG = "SLShipAirCombat::combat";
const char* const SAM_LAUNCHER = "PU_Rheintochter_Rifle";
// The aircraft's "MaxSpeed" enters the profile through the knots factor.
constexpr float SHIP_AIR_SPEED_FACTOR = 0.5144445f;
// Metres per second in one kilometre per hour.
constexpr float SHIP_AIR_KMH_TO_MS = 0.2777778f;
constexpr double SHIP_AIR_PI = 3.141592653589793;
// Fire control of a ship without a director.
constexpr float PLAIN_ACCURACY = 0.04f;
// For both plain values a larger number means worse aim: accuracy scales the miss across the line
// of fire, rangeAccuracy the error of time-fused bursts in range.
constexpr float PLAIN_RANGE_ACCURACY = 200.0f;
// What a proximity fuse adds to the target's area.
constexpr float BURST_AREA = 707.0f;
// A direct missile hit weighs as much as ten shell hits when settle checks for fire and vital
// systems.
constexpr std::int32_t MISSILE_HITS = 10;

float shipAirNumber(const ObjectAttributeRef& node, const char* key)
{
    return static_cast<float>(ammoNumberValue(node, key));
}

// The silent counterpart of requiredEntry: a missing child is a normal answer here, as when the
// kinds of ammunition are tried one after another.
ObjectAttributeRef shipAirChild(const ObjectAttributeRef& parent, const std::string& name)
{
    return parent && !name.empty() ? getChildObject(parent, name, false) : ObjectAttributeRef();
}

std::string unitTypeName(const SLUnit& unit)
{
    return theSLUnitManager ? theSLUnitManager->getTypeName(unit.getUnitTypeNumber()) : std::string();
}

// Two separators in a row give an empty part, a trailing separator gives none, and an empty text
// gives an empty list.
std::vector<std::string> splitOn(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::stringstream stream(text);
    std::string part;
    while (std::getline(stream, part, separator))
        parts.push_back(part);
    return parts;
}

bool isOneOf(const std::string& name, const char* first, const char* second)
{
    return name == first || name == second;
}

// A crew at its minimum cannot man the guns; a type without spare crew on
// record is ready while it has its minimum.
float crewReadiness(const SLUnit& unit)
{
    // With a crew size of 100, a minimum of 40 and 70 aboard, the readiness is 30 / 60 = 0.5.
    // Below the minimum it turns negative, which firingGuns brings back to zero.
    const std::int32_t spare = unit.getCrewSize() - unit.getMinCrew();
    if (spare > 0)
        return float(unit.getCrew() - unit.getMinCrew()) / float(spare);
    return unit.getCrew() >= unit.getMinCrew() ? 1.0f : 0.0f;
}
}

// The text alternates names and counts between dots, so "PU_Rheintochter_Rifle.2" gives 2. A name
// without a count after it is ignored, a later pair for the launcher replaces an earlier one, and
// a count that is negative or not a number becomes 0.
std::int32_t SLShipAirCombat::launcherCount(const std::string& superRifles)
{
    const std::vector<std::string> parts = splitOn(superRifles, '.');
    std::int32_t count = 0;
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2)
        if (parts[i] == SAM_LAUNCHER)
            count = std::max(0, std::atoi(parts[i + 1].c_str()));
    return count;
}

int SLShipAirCombat::combat(const SharedRef<SLUnit>& ship, const SharedRef<SLUnit>& aircraft, int mode)
{
    // Leaves before the log block is opened, so there is nothing to close on this path.
    if (ship->isUnderWater())
        return NO_COMBAT;
    describeEngagement(*ship, *aircraft);
    setAttackProfile(mode);
    logEngagement();
    // The three phases overlap by distance and all of them run. Their return values are not used,
    // because the outcome rests on the tallies alone.
    smallAndMedGunShooting();
    bigGunShooting();
    samShooting();
    // settle doesn't clear damage and aaDamage, which is why the totals can still be logged after
    // it.
    const int result = settle();
    logValue(logDepth + 1, "TotalDamage", damage);
    logValue(logDepth + 1, "TotalAADamage", aaDamage);
    logValue(logDepth + 1, "Result", combatResultName(result));
    // The empty name closes the block that logCombatants opened at this depth.
    battle.writeXmlObject(logDepth, "");
    return result;
}

void SLShipAirCombat::describeEngagement(SLUnit& ship, SLUnit& aircraft)
{
    // Must come first, since it zeroes targetArmour, which is read from the aircraft's
    // modification further down.
    resetDamage();
    attacker = &ship;
    target = &aircraft;
    attackerExperience = crewExperience(ship);
    targetExperience = crewExperience(aircraft);
    const ObjectAttributeRef& type = aircraft.getTypeNode();
    targetSpeed = getFloatAttribute(type, "MaxSpeed", 0.0f) * SHIP_AIR_SPEED_FACTOR;
    // A ship whose type has no anti-aircraft strength gets 0, which avoids a division by zero and
    // leaves its guns unready.
    const float vitality =
        ship.getMaxAAVitality() > 0.0f ? ship.getAAVitality() / ship.getMaxAAVitality() : 0.0f;
    // The weakest of three limits counts. Vitality 0.8 with experience 3 against 2 gives 0.8 × 1.5
    // × 0.5 = 0.6, which holds unless the crew's readiness is lower. crewExperience is at least 1,
    // so the division is defined.
    aaReadiness = std::min({vitality * attackerExperience / targetExperience * 0.5f, crewReadiness(ship), 1.0f});
    targetEpr = getFloatAttribute(type, "EPR", 7.0f);
    targetArmour = getFloatAttribute(aircraft.getModification(), "Armour", 0.0f);
    targetTypeName = unitTypeName(aircraft);
    setFireControl(ship);
    setExplosiveFactor(ship.getPlayerId());
}

void SLShipAirCombat::setFireControl(const SLUnit& ship)
{
    // The plain values go in first, so a ship without a director, or with one that has no entry in
    // the tables, still has aim to shoot with and keeps nothing from the previous ship.
    accuracy = PLAIN_ACCURACY;
    rangeAccuracy = PLAIN_RANGE_ACCURACY;
    const std::string name = getStringAttribute(ship.getModification(), "AAGunControl", "");
    if (name.empty())
        return;
    const ObjectAttributeRef director = requiredEntry(aimSystemsParams, "AimSystems", name, SHIP_AIR_LOG);
    if (!director)
        return;
    // Scaled by a thousandth: a BearingAccuracy of 5 becomes 0.005, a miss of up to 5 at distance
    // 1000, where the plain value allows 40.
    accuracy = getFloatAttribute(director, "BearingAccuracy", 0.0f) * 0.001f;
    rangeAccuracy = getFloatAttribute(director, "RangeAccuracy", 0.0f);
}

void SLShipAirCombat::setProfile(float distance, float tracking, float barrage)
{
    attackDistance = distance;
    trackingTime = tracking;
    barrageTime = barrage;
}

void SLShipAirCombat::standOffProfile(const ObjectAttributeRef& weapon, int mode)
{
    // The attack run of a stand-off carrier keeps the times of its approach.
    if (mode == 2)
    {
        // Distance 0 keeps the heavy guns and the missiles out, as both need more than 500; only
        // the light guns can still fire.
        attackDistance = 0.0f;
        return;
    }
    const float range = shipAirNumber(weapon, "Range");
    const float speed = shipAirNumber(weapon, "MaxSpeed");
    const float tracking = speed > 0.0f ? std::trunc(range / speed) : 0.0f;
    // Places the carrier halfway along the stretch it flies while its weapon is under way. Range
    // 9000 and MaxSpeed 200 give a tracking time of 45; at a target speed of 100 the distance is
    // (18000 - 4500) / 2 = 6750. A weapon without a speed gives time 0 and the full range.
    setProfile((2.0f * range - targetSpeed * tracking) * 0.5f, tracking, 0.0f);
}

void SLShipAirCombat::setAttackProfile(int mode)
{
    // Only mode 1 is the approach; any other value is treated as the attack itself.
    const bool approach = mode == 1;
    const SLAmmoLoadout* loadout = target ? target->getLoadout() : nullptr;
    if (loadout && armedProfile(loadout->getLoadedAmounts(), mode))
        return;
    // The profile of an aircraft with no load, or with one that armedProfile has no rule for. At
    // 500 and 100 only the light guns reach it, because the heavy guns and missiles start beyond
    // 500.
    approach ? setProfile(500.0f, 6.0f, 0.0f) : setProfile(100.0f, 0.0f, 4.0f);
}

bool SLShipAirCombat::armedProfile(const std::map<std::string, float>& stock, int mode)
{
    const bool approach = mode == 1;
    std::string code;
    const ObjectAttributeRef weapon = findClassedAmmo(stock, ammosParams, code);
    // A classed weapon makes the aircraft a stand-off carrier, except one of class "SA", which
    // counts as such only under the two Ohka names. Any other "SA" weapon marks a torpedo carrier
    // below.
    if (weapon && (code != "SA" || isOneOf(weapon->getName(), "Ohka_11", "Ohka_22")))
    {
        standOffProfile(weapon, mode);
        return true;
    }
    std::string torpedoCode;
    const bool torpedoCarrier =
        (weapon && code == "SA") || isOneOf(targetTypeName, "TorpedoBomber", "TorpedoBomber_Carrier");
    const bool bombs = countBombs(stock, ammosParams) != 0;
    // The torpedo run is tried before the bombs. Level bombers stay at 6000 in both modes, beyond
    // the light guns' limit of 5500, while dive bombers come from 5000 down to 500. A load that
    // matches no case returns false, and setAttackProfile falls back on its plain profile.
    if (torpedoCarrier && findTorpedoAmmo(stock, ammosParams, torpedoCode))
        approach ? setProfile(1000.0f, 8.0f, 0.0f) : setProfile(150.0f, 0.0f, 8.0f);
    else if (bombs && isOneOf(targetTypeName, "MediumBomber", "HeavyBomber"))
        setProfile(6000.0f, 30.0f, 30.0f);
    else if (bombs && isOneOf(targetTypeName, "DiveBomber", "DiveBomber_Carrier"))
        approach ? setProfile(5000.0f, 30.0f, 30.0f) : setProfile(500.0f, 0.0f, 5.0f);
    else
        return false;
    return true;
}

void SLShipAirCombat::logEngagement() const
{
    const int level = logDepth + 1;
    logCombatants("SLShipAirCombat::combat()");
    logValue(level, "TargArmour", targetArmour);
    logValue(level, "Distance", attackDistance);
    logValue(level, "SoprDlit", trackingTime);
    logValue(level, "ZagrDlit", barrageTime);
    logValue(level, "Accuracy", accuracy);
    logValue(level, "RangeAccuracy", rangeAccuracy);
    logValue(level, "PrZen", aaReadiness);
    // A constant, because combat has already turned away a submerged ship.
    logValue(level, "UnderWater", false);
}

int SLShipAirCombat::settle()
{
    const int level = logDepth + 1;
    const float protection = getFloatAttribute(target->getModification(), "FuelProtect", 0.0f);
    logValue(level, "FuelProtection", protection);
    logValue(level, "ArmourPiercingHits", armourHits);
    // The check takes the hits gathered by all weapons. Light guns add to armourHits but not to
    // hits, so the two numbers are not nested: armourHits can be the larger.
    if (fireOrVitalSystemsCheck(hits, armourHits, protection) == 1)
    {
        logValue(level, "CriticalHits", true);
        // Burning or out of control it falls: its crew's fate is not
        // counted here.
        target->takeDamage(target->getHealth(), 0.0f);
        return TARGET_DESTROYED;
    }
    // The ordinary outcome. No weapon here adds to aaDamage, so it is still the 0 that resetDamage
    // left.
    target->takeDamage(damage, aaDamage);
    return target->getHealth() <= 0.0f ? TARGET_DESTROYED : TARGET_NOT_DESTROYED;
}

std::int32_t SLShipAirCombat::firingGuns(std::int32_t count) const
{
    // The lower bound turns the negative readiness of an undermanned ship into no guns at all; the
    // upper one never fires more guns than the ship has of that kind.
    return std::max(0, std::min(std::int32_t(randomRound(aaReadiness)), count));
}

int SLShipAirCombat::smallAndMedGunShooting()
{
    if (attackDistance > 5500.0f)
        return NO_COMBAT;
    battle.writeXmlObject(logDepth + 1, "smallAndMedGunShooting()");
    logValue(logDepth + 2, "TargManoeuvre", targetManoeuvres);
    // The gun table is keyed by the unit's id. Below it each child is named after a gun type and
    // its value is the number of guns; a type missing from "Rifles" is reported and passed over.
    const ObjectAttributeRef guns = shipAirChild(unitsGuns, std::to_string(attacker->getId()));
    if (guns)
        for (auto it = guns->childrenBegin(); it != guns->childrenEnd(); ++it)
            if (const ObjectAttributeRef rifle = requiredEntry(riflesParams, "Rifles", it->first, SHIP_AIR_LOG))
                fireLightGun(it->first, rifle, getIntAttribute(guns, it->first, 0));
    battle.writeXmlObject(logDepth + 1, "");
    return TARGET_NOT_DESTROYED;
}

void SLShipAirCombat::fireLightGun(const std::string& gun, const ObjectAttributeRef& rifle, std::int32_t count)
{
    const std::int32_t firing = firingGuns(count);
    if (firing == 0)
        return;
    const float calibre = getFloatAttribute(rifle, "Caliber", 0.0f);
    // Two bands share this method: calibres from 7 to below 30 fire up to 3000, those from 35 to
    // below 75 up to the caller's limit of 5500. Anything between 30 and 35 falls in neither.
    const bool small = attackDistance <= 3000.0f && calibre >= 7.0f && calibre < 30.0f;
    if (!small && !(calibre >= 35.0f && calibre < 75.0f))
        return;
    const std::string base = getStringAttribute(rifle, "Ammo", "");
    ObjectAttributeRef ammo;
    // The suffixes stand in order of preference: the first one that exists is kept and the rest
    // are skipped.
    for (const char* suffix : {"_AP", "_HE", "_Fi", "_Com"})
        if (!ammo && !base.empty())
            ammo = shipAirChild(ammosParams, base + suffix);
    if (!ammo)
        return;
    float miss = OgreExt::Math::UnitRandom() * accuracy * attackDistance;
    // For small guns the gunner's experience counts: at 5 the miss is unchanged, at 1 it is five
    // times as large, at 10 it is halved.
    if (small)
        miss = miss / attackerExperience * 5.0f;
    const float dispersion = getFloatAttribute(rifle, "Dispersion", 10.0f) * 0.001f;
    const float chance = hitProbability(miss, dispersion * attackDistance / 3.0f, targetEpr);
    const float rate = getFloatAttribute(rifle, "ROF", 0.0f);
    // ROF is per minute and the times are in seconds. An ROF of 120 over a tracking time of 6
    // gives 12 rounds per gun.
    float perGun = rate * trackingTime / 60.0f;
    // Barrage fire runs at a third of the rate, hence 180 instead of 60: ROF 120 over 4 seconds
    // gives 2.67 rounds. It replaces aimed fire when there is no tracking time or the target
    // manoeuvres.
    if (barrageTime > 0.01f && (trackingTime <= 0.01f || targetManoeuvres))
        perGun = rate * barrageTime / 180.0f;
    // Adding 0.5 rounds to the nearest whole round before the hold's stock limits the number.
    const std::int32_t fired = roundsFor(rifle, std::int32_t(float(firing) * perGun + 0.5f));
    const std::int32_t hitCount = randomRound(float(fired) * chance);
    openVolley(gun, ammo, {firing, fired, miss, chance}, "Hits", hitCount);
    if (hitCount > 0)
    {
        const float speed = getFloatAttribute(rifle, "StartSpeed", 0.0f);
        scoreShells(hitCount, ammo, speed, false);
        scorePiercing(hitCount, ammo, speed);
    }
    // Runs whether or not anything hit: the rounds are spent either way, and the log block opened
    // above has to be closed.
    closeVolley(rifle, fired);
}

std::int32_t SLShipAirCombat::roundsFor(const ObjectAttributeRef& rifle, std::int32_t wanted) const
{
    const CargoHold* hold = attacker->getCargoHold();
    // The weight of a round is scaled exactly as in closeVolley, so what is allowed here is what
    // gets deducted there. A ship without a hold fires nothing.
    return hold ? ammoLimitedShots(*hold, wanted, getFloatAttribute(rifle, "AmmoWeight", 0.0f) * 0.001f) : 0;
}

void SLShipAirCombat::openVolley(const std::string& gun, const ObjectAttributeRef& ammo, const Volley& volley,
                                 const char* hitsKey, std::int32_t hitCount) const
{
    const int level = logDepth + 3;
    // Opens the gun's own block; scoring writes one level deeper until closeVolley ends it.
    battle.writeXmlObject(logDepth + 2, gun);
    logValue(level, "GunCount", volley.guns);
    logValue(level, "AmmoName", ammo->getName());
    logValue(level, "AmmoCount", volley.fired);
    logValue(level, "Mat", volley.miss);
    logValue(level, "HitProb", volley.chance);
    logValue(level, hitsKey, hitCount);
}

void SLShipAirCombat::closeVolley(const ObjectAttributeRef& rifle, std::int32_t fired)
{
    // Deducted after each gun type, so the next type's roundsFor sees the reduced stock and the
    // guns share one supply.
    if (CargoHold* hold = attacker->getCargoHold())
        hold->take("Ammos", "Ammo", double(float(fired) * getFloatAttribute(rifle, "AmmoWeight", 0.0f) * 0.001f));
    battle.writeXmlObject(logDepth + 2, "");
}

void SLShipAirCombat::scoreShells(std::int32_t hitCount, const ObjectAttributeRef& ammo, float speed,
                                  bool countHits)
{
    const int level = logDepth + 3;
    const float dealt =
        armouredCombatDamage(targetArmour, hitCount, shipAirNumber(ammo, "WeightExplosive") * 1000.0f,
                             shipAirNumber(ammo, "Weight") * 1000.0f, std::int32_t(speed));
    damage += dealt;
    if (countHits)
    {
        // Only heavy guns ask for this count, which feeds the fire check in settle.
        hits += hitCount;
        logValue(level, "DirectDamage", dealt);
    }
    else
        logValue(level, "Damage", dealt);
}

void SLShipAirCombat::scorePiercing(std::int32_t hitCount, const ObjectAttributeRef& ammo, float speed)
{
    const float piercing = ammoArmourPenetration(speed, ammo);
    // The penetration has to exceed twice the armour: against armour 10 a shell needs more than
    // 20, while an unarmoured aircraft is pierced by anything above 0.
    if (piercing > 2.0f * targetArmour)
        armourHits += hitCount;
    logValue(logDepth + 3, "MaxArmourPiercing", piercing);
}

bool SLShipAirCombat::proximityFuses() const
{
    const std::uint8_t side = attacker->getPlayerId();
    // Both conditions are needed: the technology alone doesn't help a player of another name.
    if (!theSLMainAI || theSLMainAI->getPlayerName(side) != "usa")
        return false;
    const SLPlayer* player = theSLMainAI->getPlayer(side);
    return player && player->hasTechnology("RadioProxi");
}

int SLShipAirCombat::bigGunShooting()
{
    // The lower limit is exclusive and the upper inclusive. Between 500 and 5500 these guns fire
    // in addition to the light ones.
    if (attackDistance <= 500.0f || attackDistance > 12000.0f)
        return NO_COMBAT;
    battle.writeXmlObject(logDepth + 1, "bigGunShooting()");
    const bool proximity = proximityFuses();
    const ObjectAttributeRef guns = shipAirChild(unitsGuns, std::to_string(attacker->getId()));
    if (guns)
        for (auto it = guns->childrenBegin(); it != guns->childrenEnd(); ++it)
            if (const ObjectAttributeRef rifle = requiredEntry(riflesParams, "Rifles", it->first, SHIP_AIR_LOG))
                fireBigGun(it->first, rifle, getIntAttribute(guns, it->first, 0), proximity);
    battle.writeXmlObject(logDepth + 1, "");
    return TARGET_NOT_DESTROYED;
}

void SLShipAirCombat::fireBigGun(const std::string& gun, const ObjectAttributeRef& rifle, std::int32_t count,
                                 bool proximity)
{
    const std::int32_t firing = firingGuns(count);
    const float calibre = getFloatAttribute(rifle, "Caliber", 0.0f);
    const std::string base = getStringAttribute(rifle, "Ammo", "");
    // Both ends of the calibre band, 75 and 127, are included.
    if (firing == 0 || calibre < 75.0f || calibre > 127.0f || base.empty())
        return;
    ObjectAttributeRef ammo = proximity ? shipAirChild(ammosParams, base + "_VT") : ObjectAttributeRef();
    // Records whether the "_VT" shell was actually found, not whether the technology is known. If
    // it is missing the gun falls back on "_Fr", and the time-fuse law must then apply.
    const bool proximityShell = bool(ammo);
    if (!ammo)
        ammo = shipAirChild(ammosParams, base + "_Fr");
    if (!ammo)
        return;
    const float miss = OgreExt::Math::UnitRandom() * accuracy * attackDistance;
    const float spread = getFloatAttribute(rifle, "Dispersion", 10.0f) * 0.001f * attackDistance / 3.0f;
    const float chance = hitProbability(miss, spread, targetEpr);
    const float rate = getFloatAttribute(rifle, "ROF", 0.0f);
    // Only the tracking time counts here, with no barrage rate. One gun with ROF 15 over 30
    // seconds fires 7.5, rounded to 8.
    const std::int32_t fired = roundsFor(rifle, std::int32_t(float(firing) * trackingTime * rate / 60.0f + 0.5f));
    const std::int32_t hitCount = randomRound(float(fired) * chance);
    openVolley(gun, ammo, {firing, fired, miss, chance}, "DirectHits", hitCount);
    const float speed = getFloatAttribute(rifle, "StartSpeed", 0.0f);
    if (hitCount > 0)
        scoreShells(hitCount, ammo, speed, true);
    // Called without hits as well: it then adds nothing to armourHits but still logs the
    // penetration.
    scorePiercing(hitCount, ammo, speed);
    const float mass = shipAirNumber(ammo, "Weight") * 1000.0f;
    // A shell that struck directly doesn't burst beside the target too, so only the misses can
    // throw splinters.
    const std::int32_t missed = fired - hitCount;
    scoreSplinters(proximityShell ? proximitySplinters(miss, spread, mass, missed)
                                  : timeFusedSplinters(miss, spread, mass, missed));
    closeVolley(rifle, fired);
}

std::int32_t SLShipAirCombat::timeFusedSplinters(float miss, float spread, float mass, std::int32_t missed) const
{
    const double u = OgreExt::Math::UnitRandom();
    const double s = spread;
    // The bell curve of the miss against the spread: a miss of one spread leaves 0.61. A spread of
    // 0 yields 0 instead of a division by zero.
    const double offAim = s > 0.0 ? std::exp(-double(miss) * miss / (2.0 * s * s)) : 0.0;
    // The range error is redrawn for the volley. With rangeAccuracy 200 a draw of 0.1 gives an
    // error of 20 and a factor of 0.61, while larger draws soon bring it close to nothing.
    const double offRange = std::exp(-0.00125 * (u * rangeAccuracy) * (u * rangeAccuracy));
    const double reach = offAim * offRange * targetEpr;
    if (!(reach > 0.0))
        return 0;
    // A burst so close that the law's divisor falls to 1 or below gives
    // the most splinters the law allows, never a negative or endless count.
    const double divisor = std::max(10.0 * SHIP_AIR_PI * s / reach - 1.0, 1.0);
    // With a spread of 20 and a reach of 5 the divisor is 125.7 - 1 = 124.7, so 40 missed shells
    // of mass 10 give 10000 / 124.7, cut to 80 splinters.
    return std::int32_t(25.0 * mass * missed / divisor);
}

std::int32_t SLShipAirCombat::proximitySplinters(float miss, float spread, float mass, std::int32_t missed) const
{
    // The fuse works by enlarging the target: the same miss and spread are tested against the
    // added burst area, and the result is the share of missed shells that burst close enough.
    const float chance = hitProbability(miss, spread, targetEpr + BURST_AREA);
    const std::int32_t bursts = randomRound(chance * float(missed));
    // The splinters spread evenly over a sphere, and the target catches the part that falls on its
    // area; the division by the squared radius follows for each burst.
    const double perBurst = double(mass) * targetEpr * 200.0 / (4.0 * SHIP_AIR_PI);
    double splinters = 0.0;
    for (std::int32_t i = 0; i < bursts; ++i)
    {
        const double u = OgreExt::Math::UnitRandom();
        // The burst radius lies between 3 and 18, and squaring the draw favours the near end. Mass
        // 10 and an EPR of 7 give 123 splinters at 3 but only 3 at 18.
        const double r = 15.0 * u * u + 3.0;
        // Cut to a whole number after each burst, so fractions of a splinter never add up to
        // another one.
        splinters = std::trunc(splinters + perBurst / (r * r));
    }
    return std::int32_t(splinters);
}

void SLShipAirCombat::scoreSplinters(std::int32_t splinters)
{
    if (splinters == 0)
        return;
    // Splinters carry no explosive: each counts as a fragment of mass 0.01 at speed 835.
    const float dealt = armouredCombatDamage(targetArmour, splinters, 0.0f, 0.01f, 835);
    damage += dealt;
    hits += splinters;
    // Splinters count as piercing only against an aircraft with practically no armour. On any
    // other they still add to hits and damage.
    if (targetArmour < 0.01f)
        armourHits += splinters;
    logValue(logDepth + 3, "SplintersCount", splinters);
    logValue(logDepth + 3, "SplintersDamage", dealt);
}

std::string SLShipAirCombat::chooseMissile(const ObjectAttributeRef& launcher) const
{
    const CargoHold* hold = attacker->getCargoHold();
    if (!hold)
        return std::string();
    // The launcher's list is an order of preference: the first missile with at least one in the
    // hold is taken.
    for (const std::string& name : splitOn(getStringAttribute(launcher, "Ammo", ""), ';'))
        if (!name.empty() && hold->getCount("Ammos", name) >= 1)
            return name;
    return std::string();
}

int SLShipAirCombat::samShooting()
{
    if (attackDistance <= 500.0f)
        return NO_COMBAT;
    const std::int32_t launchers = launcherCount(getStringAttribute(attacker->getModification(), "SuperRifles", ""));
    if (launchers == 0)
        return NO_COMBAT;
    const ObjectAttributeRef launcher = requiredEntry(riflesParams, "Rifles", SAM_LAUNCHER, SHIP_AIR_LOG);
    // At most one missile flies per engagement, however many launchers the ship has, and none when
    // the readiness rounds to zero.
    if (!launcher || std::min(std::int32_t(randomRound(aaReadiness)), std::min(launchers, 1)) <= 0)
        return NO_COMBAT;
    const std::string name = chooseMissile(launcher);
    const ObjectAttributeRef missile = shipAirChild(ammosParams, name);
    // The range is tested for the preferred missile only. If that one falls short, the launcher
    // stays silent even if a later one in its list would reach.
    if (!missile || shipAirNumber(missile, "Range") * 1000.0f < attackDistance)
        return NO_COMBAT;
    // Spent before the strike is worked out, so a dud or a jammed missile is lost as well. The
    // hold exists at this point, because chooseMissile gives a name only when there is one.
    attacker->getCargoHold()->takeCount("Ammos", name, 1);
    battle.writeXmlObject(logDepth + 1, "samShooting()");
    logValue(logDepth + 2, "Gun", std::string(SAM_LAUNCHER));
    logValue(logDepth + 2, "Missile", name);
    missileStrike(name, missile);
    battle.writeXmlObject(logDepth + 1, "");
    return TARGET_NOT_DESTROYED;
}

void SLShipAirCombat::missileStrike(const std::string& name, const ObjectAttributeRef& missile)
{
    const int level = logDepth + 2;
    // Unreliability is in thousandths: 50 fails one time in twenty. A failure ends the strike
    // without even a near burst.
    if (OgreExt::Math::UnitRandom() < shipAirNumber(missile, "Unreliability") * 0.001f)
        return logValue(level, "ReliabilityTest", false);
    // Jamming belongs to the aircraft's side, hence the target's player.
    if (OgreExt::Math::UnitRandom() < battle.getJammingChance(target->getPlayerId()))
        return logValue(level, "JammerTest", false);
    const float mass = shipAirNumber(missile, "Weight") * 1000.0f;
    const float explosive = shipAirNumber(missile, "WeightExplosive") * 1000.0f;
    const auto closing = std::int32_t(shipAirNumber(missile, "MaxSpeed") - SHIP_AIR_KMH_TO_MS * targetSpeed);
    const std::string code = ammoNameLastPart(name);
    // Fighters dodge far better: experience 3 gives 0.7, while another type needs experience 5 for
    // 0.4. At experience 1 the chances are 0.1 and 0.
    const float evasion =
        targetTypeName == "Fighter" ? 1.0f - 0.9f / targetExperience : 0.5f - 0.5f / targetExperience;
    const bool evading = OgreExt::Math::UnitRandom() < evasion;
    const float chance =
        missileHitProbability(code, targetEpr, attackDistance, attackerExperience, evading, missileMiss, missileSpread);
    const bool hit = OgreExt::Math::UnitRandom() < chance;
    logValue(level, "TargManoeuvre", targetManoeuvres);
    logValue(level, "Mat", missileMiss);
    logValue(level, "Sig", missileSpread);
    logValue(level, "HitProb", chance);
    logValue(level, "Hit", hit);
    // A miss can still do harm by bursting nearby. evading is passed on so that the target's
    // manoeuvre is drawn once and holds for both tests.
    if (!hit)
        return missileBurst(code, mass, evading);
    // The missile adds to what the guns of this engagement already did.
    const float dealt = missileDamage(1, explosive, mass, closing);
    damage += dealt;
    // Both tallies rise by the same weight whatever the target's armour, unlike those of shells,
    // which have to pass scorePiercing.
    hits += MISSILE_HITS;
    armourHits += MISSILE_HITS;
    logValue(level, "DirectDamage", dealt);
}

void SLShipAirCombat::missileBurst(const std::string& code, float mass, bool evading)
{
    const int level = logDepth + 2;
    const float chance = missileHitProbability(code, targetEpr + BURST_AREA, attackDistance, attackerExperience,
                                               evading, missileMiss, missileSpread);
    logValue(level, "DistBlowingUpHitProb", chance);
    if (!(OgreExt::Math::UnitRandom() < chance))
        return;
    const float u = OgreExt::Math::UnitRandom();
    // The burst lies between missileMiss and missileMiss plus three spreads, with near values more
    // likely because the draw is squared.
    const double distance = 3.0 * missileSpread * u * u + missileMiss;
    const double share = double(mass) * targetEpr * 100.0 / (4.0 * SHIP_AIR_PI * distance * distance);
    // The cap keeps the conversion within 32 bits when the distance is tiny. Mass 25, an EPR of 7
    // and distance 10 give 13.9, cut to 13 splinters.
    const auto splinters = std::int32_t(std::min(share, 1.0e9));
    const float dealt = missileDamage(splinters, 0.0f, 0.01f, 835);
    damage += dealt;
    // Only hits rises here: these splinters feed the fire check but never count as piercing.
    hits += splinters;
    logValue(level, "DistPodr", float(distance));
    logValue(level, "SplintersHits", splinters);
    logValue(level, "SplintersDamage", dealt);
}
