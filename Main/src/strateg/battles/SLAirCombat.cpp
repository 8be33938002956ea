/*
 * Resolves one engagement between two aircraft. combat() first records both sides in the object's
 * members, then tries a guided missile, and goes on to rockets or guns only when no missile could
 * be launched. The weapon phases gather damage, hits and armourHits in shared members, and the
 * target loses health only afterwards, in destroyTarget() or damageOrFriendlyFire(). The random
 * draws follow the order of the code, so moving, adding or dropping one shifts the outcome of
 * those after it.
 */
#include "SLAirCombat.h"

#include "CargoHold.h"
#include "CombatRules.h"
#include "Log.h"
#include "OgreExt/Math.h"
#include "SLBattle.h"
#include "SLHelpers.h"
#include "SLMainAI.h"
#include "SLPlayer.h"
#include "SLUnit.h"
#include "SLUnitManager.h"
#include "TreeValues.h"

#include <algorithm>
#include <cmath>

namespace
{
const char* const AIR_COMBAT_LOG = "SLAirCombat::combat";
// One km/h in m/s, 1 / 3.6.
constexpr float AIR_KMH_TO_MS = 0.2777778f;
constexpr float AIR_BEAM_SPREAD = 0.00066666672f;
// One rocket's share of the salvo of twelve that the table's R4M columns stand for.
constexpr float AIR_TWELFTH = 0.083333336f;
constexpr float AIR_SPLINTER_DAMAGE = 0.003486125f;
constexpr double AIR_TWO_PI = 6.283185307179586;
// Whole splinters of a burst right on the target: more than any warhead has.
constexpr double AIR_MOST_SPLINTERS = 1.0e9;
// Shots of one gun in one pass at a target that barely moves.
constexpr float AIR_MOST_SHOTS = 1.0e6f;

struct RocketRow
{
    float r4mDirect;
    float r4mSplinters;
    float wgrDirect;
    float wgrSplinters;
};

// Hits a salvo of twelve "R4M_AA" or two "WGr21_AA" scores by crew level.
constexpr RocketRow AIR_ROCKET_TABLE[] = {{0.5f, 6.86f, 0.08f, 22.87f},
                                          {1.6f, 54.61f, 0.27f, 182.04f},
                                          {1.99f, 51.88f, 0.33f, 172.95f},
                                          {2.15f, 43.71f, 0.36f, 145.71f},
                                          {2.22f, 51.18f, 0.37f, 170.58f}};

bool isAirMissileCode(const std::string& code)
{
    return code == "R" || code == "P" || code == "SAR";
}

float airNumber(const ObjectAttributeRef& node, const char* key)
{
    return static_cast<float>(ammoNumberValue(node, key));
}

// Gives an empty reference for a missing parent or an empty name, so callers need to test only the
// result.
ObjectAttributeRef airChild(const ObjectAttributeRef& parent, const std::string& name)
{
    return parent && !name.empty() ? getChildObject(parent, name, false) : ObjectAttributeRef();
}

std::string airTypeName(const SLUnit& unit)
{
    return theSLUnitManager ? theSLUnitManager->getTypeName(unit.getUnitTypeNumber()) : std::string();
}
}

std::int32_t gunRoundsAvailable(const SLUnit& unit, std::int32_t wanted, float weight)
{
    const CargoHold* hold = unit.getCargoHold();
    if (!hold || !(weight > 0.0f) || wanted <= 0)
        return 0;
    // The scarcer of the two stocks decides. With 30 kg in the hold, 40 kg for the guns, 0.5 kg a
    // shot and 100 shots wanted, the smaller of 30 and 50 kg gives 60 shots. Capping the weight
    // before the division also keeps the cast within the wanted count.
    const float stock = std::min(hold->getAmount("Ammos", "Ammo"), unit.getAirGunsAmmo());
    return static_cast<std::int32_t>(std::max(0.0f, std::min(stock, float(wanted) * weight)) / weight);
}

bool SLAirCombat::isFighter(const SLUnit& unit)
{
    return airTypeName(unit) == "Fighter";
}

int SLAirCombat::combat(const SharedRef<SLUnit>& aggressor, const SharedRef<SLUnit>& victim)
{
    attacker = aggressor.get();
    target = victim.get();
    if (!isFighter(*aggressor) && !isFighter(*victim))
        return NO_COMBAT;
    describeEngagement(aggressor, victim);
    logEngagement();
    // A launched missile ends the weapon phases whether it hits or not. Its TARGET_DESTROYED has
    // not touched the target's health yet, so destroyTarget() does that here; rocketsAndGuns()
    // settles the health itself and must not be followed by a second application.
    int result = aamShooting();
    if (result == TARGET_DESTROYED)
        result = destroyTarget();
    else if (result == TARGET_NOT_DESTROYED)
        result = damageOrFriendlyFire();
    else
        result = rocketsAndGuns();
    // This is what the weapons gathered. A target lost to fire, a vital hit or its own side has
    // lost more health than this figure shows.
    logValue(logDepth + 1, "TotalDamage", damage);
    logValue(logDepth + 1, "Result", combatResultName(result));
    battle.writeXmlObject(logDepth, "");
    return result;
}

void SLAirCombat::describeEngagement(const SharedRef<SLUnit>& aggressor, const SharedRef<SLUnit>& victim)
{
    resetDamage();
    battle.getUnitProfile(aggressor);
    const SLUnitProfile& profile = battle.getUnitProfile(victim);
    attackerExperience = crewExperience(*aggressor);
    targetExperience = crewExperience(*victim);
    targetArmour = getFloatAttribute(victim->getModification(), "Armour", 0.0f);
    targetSpeed = profile.maxSpeed;
    targetEpr = profile.epr;
    targetEprRoot = std::sqrt(targetEpr);
    attackerTypeName = airTypeName(*aggressor);
    targetTypeName = airTypeName(*victim);
    setExplosiveFactor(aggressor->getPlayerId());
    // Crew experience divides here, so it must not be 0. A fighter evades with a chance of 0.1 at
    // level 1 and 0.82 at level 5, other aircraft with 0 and 0.4.
    const float evasion =
        targetTypeName == "Fighter" ? 1.0f - 0.9f / targetExperience : 0.5f - 0.5f / targetExperience;
    // Drawn once, so the missile law and each gun work with the same answer throughout the
    // engagement.
    targetManoeuvres = OgreExt::Math::UnitRandom() < evasion;
}

void SLAirCombat::logEngagement() const
{
    const int level = logDepth + 1;
    logCombatants("SLAirCombat::combat()");
    logValue(level, "TargEpr", targetEpr);
    logValue(level, "TargManoeuvre", targetManoeuvres);
}

int SLAirCombat::rocketsAndGuns()
{
    const int level = logDepth + 1;
    if (!attackSucceeds())
    {
        logValue(level, "OutputAttackSuccess", false);
        return TARGET_NOT_DESTROYED;
    }
    // The order of the operands matters: the guns fire only when the rocket phase had nothing to
    // fire, and a salvo therefore replaces them.
    if (ugrShooting() == NO_COMBAT && gunShooting() == NO_COMBAT)
        return NO_COMBAT;
    const float protection = getFloatAttribute(target->getModification(), "FuelProtect", 0.0f);
    // Ten hits are the most that count. Without protection they give 0.25; four hits against
    // protection 2 give 0.25 * 4 / (1.2 * 10), about 0.083.
    const float fire = 0.25f * float(std::min(hits, 10)) / ((1.0f + 0.1f * protection) * 10.0f);
    logValue(level, "ArmourHits", armourHits);
    logValue(level, "FuelProtection", protection);
    logValue(level, "FireProbability", fire);
    if (OgreExt::Math::UnitRandom() < fire)
    {
        logValue(level, "Fire_Destruction", true);
        return destroyTarget();
    }
    // One percent for each hit that beat the armour, up to ten percent. This draw is made only
    // when the target did not burn.
    if (OgreExt::Math::UnitRandom() < 0.01f * float(std::min(armourHits, 10)))
    {
        logValue(level, "GVS_Destruction", true);
        return destroyTarget();
    }
    return damageOrFriendlyFire();
}

// Takes exactly the health that is left and leaves the gathered damage alone.
int SLAirCombat::destroyTarget()
{
    target->takeDamage(target->getHealth(), 0.0f);
    return TARGET_DESTROYED;
}

// Applies the gathered damage first, because friendly fire is drawn only for a target that
// survived it.
int SLAirCombat::damageOrFriendlyFire()
{
    target->takeDamage(damage, 0.0f);
    if (target->getHealth() <= 0.0f)
        return TARGET_DESTROYED;
    if (!friendlyFireStrikes())
        return TARGET_NOT_DESTROYED;
    battle.addFriendlyFireVictims(target->getPlayerId(), 1);
    logValue(logDepth + 1, "FrendlyFire", true);
    target->takeDamage(target->getHealth() + 1.0f, 0.0f);
    return TARGET_DESTROYED;
}

bool SLAirCombat::friendlyFireStrikes() const
{
    // Only a crowded sky confuses the gunners, and only without a way to
    // tell friend from foe.
    const std::uint8_t side = target->getPlayerId();
    // It takes at least five aircraft on the target's own side.
    if (battle.getPlayerAirplanesCount(side) <= 4)
        return false;
    // A side without a player object counts as not having the technology.
    const SLPlayer* player = theSLMainAI ? theSLMainAI->getPlayer(side) : nullptr;
    if (player && player->hasTechnology("FrendFoe"))
        return false;
    // Better crews are mistaken less often: 0.02 at level 1, 0.005 at level 4 and 0 at level 5.
    return OgreExt::Math::UnitRandom() < (5.0f - targetExperience) * 0.005f;
}

bool SLAirCombat::attackSucceeds()
{
    if (attackerTypeName != "Fighter" || targetTypeName != "Fighter")
        return true;
    const float speed = getFloatAttribute(attacker->getTypeNode(), "MaxSpeed", 0.0f);
    // An even match succeeds three times in four, and the speed difference shifts that by its
    // share of the attacker's speed. An attacker at 600 against 540 gets 0.75 + 0.1 = 0.85; at 500
    // against 600 it gets 0.55. Once the target has no more than three quarters of the attacker's
    // speed, success is certain.
    float chance = 0.75f;
    if (speed > 0.0f)
        chance += (speed - targetSpeed) / speed;
    else
    {
        const ObjectAttributeRef& type = attacker->getTypeNode();
        const std::string name = type ? type->getName() : std::string("?");
        reportOnce(AIR_COMBAT_LOG, "MaxSpeed." + name, "Fighter type " + name + " has no MaxSpeed: it attacks at the base chance");
    }
    return OgreExt::Math::UnitRandom() < chance;
}

// Takes the first entry in the loadout's own order that holds at least one whole missile, has a
// guided missile's code as the last part of its name and is found in the ammunition table. An
// empty name means that there is none.
std::string SLAirCombat::chooseMissile()
{
    for (const auto& [name, amount] : attacker->getLoadout()->getLoadedAmounts())
        if (amount >= 1.0f && isAirMissileCode(ammoNameLastPart(name)) && requiredEntry(ammosParams, "Ammos", name, AIR_COMBAT_LOG))
            return name;
    return std::string();
}

int SLAirCombat::aamShooting()
{
    SLAmmoLoadout* loadout = attacker->getLoadout();
    const std::string name = loadout ? chooseMissile() : std::string();
    if (name.empty())
        return NO_COMBAT;
    battle.writeXmlObject(logDepth + 1, "aamShooting()");
    logValue(logDepth + 2, "Missile", name);
    // The missile is used up before its tests, so a dud or a jammed one costs as much as a hit.
    // The name is a copy and stays valid when the loadout changes.
    loadout->spend(name, 1);
    if (CargoHold* hold = attacker->getCargoHold())
        hold->takeCount("Ammos", name, 1);
    const int result = missileStrike(name, airChild(ammosParams, name));
    logValue(logDepth + 2, "Damage", damage);
    battle.writeXmlObject(logDepth + 1, "");
    return result;
}

int SLAirCombat::missileStrike(const std::string& name, const ObjectAttributeRef& missile)
{
    const int level = logDepth + 2;
    // The value counts failures per thousand: 50 fails in five percent of the launches. Each test
    // that fails returns at once, and the draws of the later ones are then not made.
    if (OgreExt::Math::UnitRandom() < airNumber(missile, "Unreliability") * 0.001f)
    {
        logValue(level, "ReliabilityTest", false);
        return TARGET_NOT_DESTROYED;
    }
    if (OgreExt::Math::UnitRandom() < battle.getJammingChance(target->getPlayerId()))
    {
        logValue(level, "JammerTest", false);
        return TARGET_NOT_DESTROYED;
    }
    const std::string code = ammoNameLastPart(name);
    const float mass = airNumber(missile, "Weight") * 1000.0f;
    const float explosive = airNumber(missile, "WeightExplosive") * 1000.0f;
    // The missile's speed less the target's, as in a chase: 300 m/s after a target at 450 km/h,
    // which is 125 m/s, leaves about 175.
    const auto closing = std::int32_t(airNumber(missile, "MaxSpeed") - targetSpeed * AIR_KMH_TO_MS);
    // The law draws its own miss before the hit is drawn.
    const float chance = missileHitChance(code, targetEpr);
    if (!(OgreExt::Math::UnitRandom() < chance))
    {
        proximityBurst(code, mass);
        return TARGET_NOT_DESTROYED;
    }
    logValue(level, "DirectHit", true);
    // The second draw is made only when the first fails, so a direct hit wrecks the target with a
    // chance of 0.25 + 0.75 * 0.1 = 0.325. No damage is gathered in that case.
    if (OgreExt::Math::UnitRandom() < 0.25f || OgreExt::Math::UnitRandom() < 0.1f)
    {
        logValue(level, "GVS_Destruction", true);
        return TARGET_DESTROYED;
    }
    damage = missileDamage(1, explosive, mass, closing);
    return TARGET_NOT_DESTROYED;
}

// Gives a missile that missed a second chance to do harm by bursting nearby. It can gather
// splinter damage but never reports a kill itself.
void SLAirCombat::proximityBurst(const std::string& code, float mass)
{
    const int level = logDepth + 2;
    // The larger area shrinks only the evasion part of the miss: for a SAR missile and an EPR of
    // 20 it falls from 100 / 20 = 5 to 100 / 727, about 0.14. The call also replaces missileMiss
    // and missileSpread, and the burst distance below uses these new values.
    const float chance = missileHitChance(code, targetEpr + 707.0f);
    logValue(level, "BlowingUpProb", chance);
    if (!(OgreExt::Math::UnitRandom() < chance))
        return;
    const float u = OgreExt::Math::UnitRandom();
    // Squaring the draw crowds the bursts towards the near end. With a miss of 1, a spread of 2
    // and a draw of 0.5 the distance is 1 + 3 * 2 * 0.25 = 2.5.
    const float distance = missileMiss + 3.0f * missileSpread * u * u;
    // The warhead throws 100 splinters per unit of mass evenly over a sphere, and the target
    // catches the share its EPR covers. A mass of 100, an EPR of 20 and a distance of 10 give
    // 200000 / 1256.6, so 159 splinters.
    const double share = double(mass) * double(targetEpr) * 100.0 / (2.0 * AIR_TWO_PI * double(distance) * distance);
    // At distance 0 the share is infinite, and the cap must come before the cast because such a
    // value does not fit an integer.
    const auto splinters = std::int32_t(std::min(share, AIR_MOST_SPLINTERS));
    // Armour of 30 halves splinter damage, and 60 or more stops it.
    damage = std::max(0.0f, 1.0f - targetArmour / 60.0f) * AIR_SPLINTER_DAMAGE * float(splinters);
    logValue(level, "BlowingUp", true);
    logValue(level, "BlowingUpDist", distance);
    logValue(level, "Splinters", splinters);
}

float SLAirCombat::missileHitChance(const std::string& code, float area)
{
    const double u = OgreExt::Math::UnitRandom();
    double miss = 0.0;
    double spread = 2.0;
    // A SAR missile's miss does not depend on the attacker's crew; the other codes are steered by
    // it.
    if (code == "SAR")
        miss = 3.0 * u + (targetManoeuvres ? 100.0 / area : 0.0);
    else
    {
        const double crew = attackerExperience;
        // Better crews launch from closer in and lose less to evasion. At level 2 the reach is
        // 1600, which allows a miss of up to 1600 / 2 * 0.0025 = 2 before evasion, with a spread
        // of about 1.07.
        const double reach = 2000.0 - 200.0 * crew;
        const double pull = 2.0 - 0.3 * crew;
        miss = u * reach / crew * 0.0025 + (targetManoeuvres ? 100.0 * pull * pull / area : 0.0);
        spread = reach * double(AIR_BEAM_SPREAD);
    }
    missileMiss = static_cast<float>(miss);
    missileSpread = static_cast<float>(spread);
    return hitChance(missileMiss, missileSpread);
}

float SLAirCombat::hitChance(float miss, float spread) const
{
    return hitProbability(miss, spread, targetEpr);
}

float SLAirCombat::gunHitChance(float miss, float dispersion, float distance) const
{
    // Dispersion 0.01 at distance 300 gives a spread of 1. With an EPR of 9 the factor is the root
    // of 3, the extent 3 and the ceiling 9 / (6.28 * 3), about 0.48; a miss of 1 lowers that to
    // about 0.34.
    const double spread = double(dispersion) * distance / 3.0;
    const double kappa = std::sqrt(1.0 + 2.0 * double(targetEprRoot) / (3.0 * spread));
    const double extent = spread * spread * kappa * kappa;
    const double ceiling = std::min(1.0, double(targetEpr) / (AIR_TWO_PI * extent));
    const int level = logDepth + 3;
    logValue(level, "Sig", static_cast<float>(spread));
    logValue(level, "Kap", static_cast<float>(kappa));
    logValue(level, "P0", static_cast<float>(ceiling));
    // A spread of 0 makes the values above infinite or not a number, so the answer is given
    // without them: a perfect aim hits and anything else misses.
    if (!(spread > 0.0))
        return miss == 0.0f ? 1.0f : 0.0f;
    return static_cast<float>(ceiling * std::exp(-double(miss) * miss / extent));
}

std::pair<float, float> SLAirCombat::rocketHitExpectation(const std::string& rocket, std::int32_t count) const
{
    // The fraction is dropped, so a crew at 2.9 still uses the second row. Twenty-four R4M_AA at
    // level 2 make two salvos: 3.2 direct hits and 109.22 splinter hits expected.
    const auto level = std::int32_t(attackerExperience);
    const bool r4m = rocket == "R4M_AA";
    if (level < 1 || level > 5 || (!r4m && rocket != "WGr21_AA"))
        return {0.0f, 0.0f};
    const RocketRow& row = AIR_ROCKET_TABLE[level - 1];
    const float salvos = r4m ? float(count) * AIR_TWELFTH : float(count) / 2.0f;
    return r4m ? std::make_pair(salvos * row.r4mDirect, salvos * row.r4mSplinters)
               : std::make_pair(salvos * row.wgrDirect, salvos * row.wgrSplinters);
}

int SLAirCombat::ugrShooting()
{
    SLAmmoLoadout* loadout = attacker->getLoadout();
    std::string name;
    const std::int32_t count = loadout ? loadout->findAirRockets(name) : 0;
    if (count <= 0)
        return NO_COMBAT;
    const ObjectAttributeRef rocket = requiredEntry(ammosParams, "Ammos", name, AIR_COMBAT_LOG);
    if (!rocket)
        return NO_COMBAT;
    const auto [direct, splinters] = rocketHitExpectation(name, count);
    const std::int32_t directHits = randomRound(direct);
    // These are set, not added, which relies on the rockets being the first weapon to score.
    // Direct hits also count as having beaten the armour, while the splinter hits added below
    // raise only the chance of fire.
    hits = armourHits = directHits;
    const float directDamage = missileDamage(directHits, airNumber(rocket, "WeightExplosive") * 1000.0f,
                                             airNumber(rocket, "Weight") * 1000.0f,
                                             std::int32_t(airNumber(rocket, "MaxSpeed")));
    damage = directDamage;
    const std::int32_t splinterHits = randomRound(splinters);
    hits += splinterHits;
    const float splinterDamage =
        std::max(0.0f, 1.0f - targetArmour / 60.0f) * AIR_SPLINTER_DAMAGE * float(splinterHits);
    damage += splinterDamage;
    // The whole load of this rocket goes in one salvo, not just the number that would be needed.
    loadout->spend(name, count);
    if (CargoHold* hold = attacker->getCargoHold())
        hold->takeCount("Ammos", name, count);
    const int level = logDepth + 2;
    battle.writeXmlObject(logDepth + 1, "ugrShooting()");
    logValue(level, "Rocket", name);
    logValue(level, "RocketCount", count);
    logValue(level, "DirectHits", float(directHits));
    logValue(level, "DirectDamage", directDamage);
    logValue(level, "SplinterCount", splinters);
    logValue(level, "SplinterHits", splinterHits);
    logValue(level, "SplinterDamage", splinterDamage);
    battle.writeXmlObject(logDepth + 1, "");
    return TARGET_NOT_DESTROYED;
}

int SLAirCombat::gunShooting()
{
    const float speedTerm = targetSpeed * AIR_KMH_TO_MS / 3.0f;
    // Better crews open fire closer: 500 at level 1, 100 at level 5. The base firing time shortens
    // with it, from about 0.56 to 0.25 seconds, and never falls below 0.2.
    const float distance = 600.0f - 100.0f * attackerExperience;
    const float baseTime = std::max(0.025f * std::sqrt(std::max(distance, 0.0f)), 0.2f);
    battle.writeXmlObject(logDepth + 1, "gunShooting()");
    logValue(logDepth + 2, "Distance", distance);
    const ObjectAttributeRef guns = airChild(unitsGuns, std::to_string(attacker->getId()));
    bool fired = false;
    // fireGun() stands left of the || so that each gun type fires; with the operands swapped, the
    // first success would silence the rest.
    if (guns)
        for (auto it = guns->childrenBegin(); it != guns->childrenEnd(); ++it)
            fired = fireGun(it->first, getIntAttribute(guns, it->first, 0), distance, speedTerm, baseTime) || fired;
    logValue(logDepth + 2, "IsFighting", std::string(fired ? "Yes" : "No"));
    battle.writeXmlObject(logDepth + 1, "");
    return fired ? TARGET_NOT_DESTROYED : NO_COMBAT;
}

bool SLAirCombat::fireGun(const std::string& gun, std::int32_t count, float distance, float speedTerm,
                          float baseTime)
{
    const ObjectAttributeRef rifle = requiredEntry(riflesParams, "Rifles", gun, AIR_COMBAT_LOG);
    if (!rifle)
        return false;
    // Armour-piercing rounds are preferred, and a gun without them uses its "Fire" rounds.
    std::string ammoName = getStringAttribute(rifle, "ArmPiercing", "");
    if (ammoName.empty())
        ammoName = getStringAttribute(rifle, "Fire", "");
    if (ammoName.empty())
        return false;
    const ObjectAttributeRef ammo = requiredEntry(ammosParams, "Ammos", ammoName, AIR_COMBAT_LOG);
    if (!ammo)
        return false;
    // The aiming error grows with distance and shrinks with experience: up to 50 at level 1, but
    // only 2 at level 5.
    const float miss = OgreExt::Math::UnitRandom() * (distance / attackerExperience) * 0.099999994f;
    const float dispersion = getFloatAttribute(rifle, "Dispersion", 10.0f) * 0.001f;
    float chance = gunHitChance(miss, dispersion, distance);
    const float rate = getFloatAttribute(rifle, "ROF", 0.0f);
    // A target without a speed on record cannot break away.
    const bool evading = targetManoeuvres && speedTerm > 0.0f;
    // Against an evading target the time comes from its size and speed: an EPR root of 3, a
    // dispersion of 0.01 and a speed term of 50 give (9 + 5) / 50 = 0.28 seconds.
    const float duration = evading ? (3.0f * targetEprRoot + 500.0f * dispersion) / speedTerm : baseTime;
    // ROF is per minute. The factor 0.05 is 3 / 60, so an evading target draws three times the
    // shots for the same time, and the hit chance is divided by three below. The number of
    // expected hits thus stays about level while more ammunition is used.
    const float wanted = evading ? rate * duration * 0.05f : rate * duration / 60.0f;
    const std::int32_t shots = std::max(std::int32_t(std::min(wanted, AIR_MOST_SHOTS)), 1);
    if (evading)
        chance /= 3.0f;
    const float weight = getFloatAttribute(rifle, "AmmoWeight", 0.0f) * 0.001f;
    // The gun types draw on one stock in turn, so those listed earlier may leave too little for
    // the later ones.
    const std::int32_t fired = gunRoundsAvailable(*attacker, shots * count, weight);
    const int level = logDepth + 3;
    battle.writeXmlObject(logDepth + 2, gun);
    logValue(level, "GunCount", count);
    logValue(level, "AmmoCount", fired);
    logValue(level, "ShootingDuration", duration);
    logValue(level, "Mat", miss);
    logValue(level, "HitProb", chance);
    if (fired > 0)
    {
        const float used = float(fired) * weight;
        // The hold needs no test here, because gunRoundsAvailable() gives 0 shots without one.
        attacker->getCargoHold()->take("Ammos", "Ammo", double(used));
        attacker->setAirGunsAmmo(std::max(0.0f, attacker->getAirGunsAmmo() - used));
        const std::int32_t hitCount = randomRound(float(fired) * chance);
        logValue(level, "Hits", hitCount);
        if (hitCount > 0)
            scoreGunHits(hitCount, ammo);
    }
    battle.writeXmlObject(logDepth + 2, "");
    return fired > 0;
}

// Adds to the totals, since several gun types may score in one pass. Hits count against the vital
// systems only when the round pierces more than twice the armour: with armour 8 it must exceed 16.
void SLAirCombat::scoreGunHits(std::int32_t hitCount, const ObjectAttributeRef& ammo)
{
    const auto speed = std::int32_t(airNumber(ammo, "StartSpeed"));
    const float dealt = missileDamage(hitCount, airNumber(ammo, "WeightExplosive") * 1000.0f,
                                      airNumber(ammo, "Weight") * 1000.0f, speed);
    damage += dealt;
    hits += hitCount;
    if (ammoArmourPenetration(float(speed), ammo) > 2.0f * targetArmour)
        armourHits += hitCount;
    logValue(logDepth + 3, "Damage", dealt);
}
