/*
 * Plays out one ship's attack on another and gathers the harm in a running damage total. combat()
 * works out the range and the gun readiness, fills the attacker and target fields that the other
 * methods read, then has shooting() walk the attacker's gun kinds. fireGunKind() sends each kind
 * by its calibre to shells, torpedoes or depth charges. Shell damage waits for the final
 * applyDamage() in combat(), while torpedo and depth charge hits are settled at once. The methods
 * share logDepth and the open log blocks, so they rely on being called from combat() in this
 * order.
 */
#include "SLShipCombat.h"

#include "CargoHold.h"
#include "CombatRules.h"
#include "Log.h"
#include "OgreExt/EngineUtil.h"
#include "OgreExt/Math.h"
#include "SLBattle.h"
#include "SLHelpers.h"
#include "SLMen.h"
#include "SLUnit.h"
#include "SLUnitManager.h"
#include "TreeValues.h"

#include <algorithm>
#include <cmath>

namespace
{
// Turns knots into metres per second.
constexpr float SHIP_KNOTS = 0.5144445f;
constexpr float SHIP_CLOSEST_RANGE = 3000.0f;
constexpr float SHIP_THIRD = 0.33333334f;
// The square root of two pi, which scales the bell curve in torpedoShooting().
constexpr double SHIP_SQRT_TWO_PI = 2.5066282746310002;
constexpr float SHIP_SONAR_SPREAD = 15.0f;
// Added to the crew's experience in the sonar's aiming errors.
constexpr float SHIP_SONAR_CREW_OFFSET = 1.3333334f;
const char* const SHIP_SHOOTING_LOG = "SLShipCombat::shooting";

// An absent parent or an empty name gives an empty reference, so lookups can be chained and tested
// once at the end.
ObjectAttributeRef shipParam(const ObjectAttributeRef& parent, const std::string& name)
{
    return parent && !name.empty() ? getChildObject(parent, name, false) : ObjectAttributeRef();
}

bool isPiercingWarhead(const std::string& warhead)
{
    return warhead == "AP" || warhead == "APC";
}

float shipNumber(const ObjectAttributeRef& node, const char* key)
{
    return static_cast<float>(ammoNumberValue(node, key));
}
}

// With health 80 of 100 and a crew of 50, where 40 is the minimum and 60 the full number, the
// shares are 0.8 and 10 / 20 = 0.5, so the result is 0.5. A crew below the minimum makes the share
// negative, which callers have to treat as not ready.
float SLShipCombat::mainGunReadiness(const SLUnit& unit)
{
    const float health = unit.getMaxHealth() > 0.0f ? unit.getHealth() / unit.getMaxHealth() : 0.0f;
    const std::int32_t spare = unit.getCrewSize() - unit.getMinCrew();
    // A type whose whole crew is its minimum (or that has none on record)
    // is ready while it has that minimum.
    const float crew = spare > 0 ? float(unit.getCrew() - unit.getMinCrew()) / float(spare)
                                 : (unit.getCrew() >= unit.getMinCrew() ? 1.0f : 0.0f);
    return std::min(health, crew);
}

int SLShipCombat::combat(const SharedRef<SLUnit>& aggressor, const SharedRef<SLUnit>& victim)
{
    openingRange.fix();
    const std::uint32_t elapsed = std::uint32_t(currentBattleMinute() - aggressor->getBattleZeroTime());
    // Minutes become seconds here. At 20 knots, 10 minutes close about 6173 m, so an opening range
    // of 15000 m shrinks to about 8827 m; after 20 minutes the difference would be about 2653 m
    // and the floor of 3000 m holds instead.
    const float closing = battle.getUnitProfile(aggressor).maxSpeed * SHIP_KNOTS * float(elapsed) * 60.0f;
    distance = std::max(openingRange.getRange() - closing, SHIP_CLOSEST_RANGE);
    readiness = mainGunReadiness(*aggressor);
    // The test takes in negative values too, since a crew below its minimum yields one.
    if (readiness <= 0.0f)
        return NO_COMBAT;
    resetDamage();
    // Plain pointers borrowed from the caller's references. The log and every weapon method read
    // them, so they have to be set before anything below runs.
    attacker = aggressor.get();
    target = victim.get();
    describeTarget(aggressor, victim);
    // Set anew for each engagement, so depth charges dropped through combat() work with 6 for the
    // range accuracy and not with the field's initial 10.
    sonarAccuracy = 0.002f;
    sonarRangeAccuracy = 6.0f;
    setExplosiveFactor(aggressor->getPlayerId());
    logEngagement();
    int result = shooting();
    // Shells have only added to the damage so far, and this is where it takes effect. A target
    // already sunk is not settled a second time. A NO_COMBAT from shooting() ends up as
    // TARGET_NOT_DESTROYED, because the engagement itself did take place.
    if (result != TARGET_DESTROYED)
        result = applyDamage() ? TARGET_DESTROYED : TARGET_NOT_DESTROYED;
    logValue(logDepth + 1, "Result", combatResultName(result));
    battle.writeXmlObject(logDepth, "");
    return result;
}

void SLShipCombat::describeTarget(const SharedRef<SLUnit>& aggressor, const SharedRef<SLUnit>& victim)
{
    const SLUnitProfile& profile = battle.getUnitProfile(victim);
    attackerExperience = crewExperience(*aggressor);
    describeShipTarget(*victim, profile);
    const std::string none;
    attackerTypeName = theSLUnitManager ? theSLUnitManager->getTypeName(aggressor->getUnitTypeNumber()) : none;
    // Decided once per engagement and used by the torpedo dodge. An experience of 1 gives a chance
    // of 0.1 and 2 gives 0.55; at 0.9 or below the target does not manoeuvre.
    targetManoeuvres = OgreExt::Math::UnitRandom() < 1.0f - 0.9f / targetExperience;
    const ObjectAttributeRef director =
        shipParam(aimSystemsParams, getStringAttribute(aggressor->getModification(), "MainGunControl", ""));
    // The table holds thousandths, so the 0.03 used without a director equals an entry of 30.
    // Smaller is better, as the aiming errors of guns and torpedoes grow in proportion to it.
    accuracy = director ? getFloatAttribute(director, "BearingAccuracy", 0.0f) * 0.001f : 0.03f;
}

void SLShipCombat::logEngagement() const
{
    const int level = logDepth + 1;
    // This block stays open on return; combat() closes it with an empty name at the same depth
    // once the result is logged.
    battle.writeXmlObject(logDepth, "SLShipCombat::combat()");
    logValue(level, "CurrentTime", battleTimeText());
    logValue(level, "Aggressor", combatUnitName(*attacker));
    logValue(level, "Target", combatUnitName(*target));
    logValue(level, "AggrHealth", attacker->getHealth());
    logValue(level, "AggrExp", attackerExperience);
    logValue(level, "TargExp", targetExperience);
    logValue(level, "Distance", distance);
    logValue(level, "ArmourDeck", armourDeck);
    logValue(level, "ArmourSide", armourSide);
    logValue(level, "EPR", targetEpr);
    logValue(level, "Accuracy", accuracy);
    logValue(level, "SonarAccuracy", sonarAccuracy);
    logValue(level, "SonarRangeAccuracy", sonarRangeAccuracy);
    logValue(level, "PrMG", readiness);
    logValue(level, "TargManoeuvre", targetManoeuvres);
    logValue(level, "AggrUnderWater", attacker->isUnderWater());
    logValue(level, "TargUnderWater", target->isUnderWater());
}

int SLShipCombat::shooting()
{
    const std::vector<std::string> codes = targetAmmoCodes();
    // scoreShells() measures penetration against this value, so gunfire is judged by the side
    // armour.
    targetArmour = armourSide;
    battle.writeXmlObject(logDepth + 1, "shooting()");
    const ObjectAttributeRef guns = shipParam(unitsGuns, std::to_string(attacker->getId()));
    bool fired = false;
    int result = NO_COMBAT;
    if (guns)
        for (auto it = guns->childrenBegin(); it != guns->childrenEnd() && result != TARGET_DESTROYED; ++it)
            result = fireGunKind(it->first, getIntAttribute(guns, it->first, 0), codes, fired);
    battle.writeXmlObject(logDepth + 1, "");
    if (result == TARGET_DESTROYED)
        return result;
    return fired ? TARGET_NOT_DESTROYED : NO_COMBAT;
}

int SLShipCombat::fireGunKind(const std::string& gun, std::int32_t count, const std::vector<std::string>& codes,
                              bool& fired)
{
    const ObjectAttributeRef rifle = shipParam(riflesParams, gun);
    const std::int32_t guns = randomRound(float(count) * readiness);
    // Range is in kilometres and distance in metres: an entry of 12 reaches a target at 12000 m
    // but not one beyond it.
    if (!rifle || guns <= 0 || getFloatAttribute(rifle, "Range", 0.0f) * 1000.0f < distance)
        return NO_COMBAT;
    if (!hasRequired(rifle, "Rifles." + gun, {"Caliber"}, SHIP_SHOOTING_LOG))
        return NO_COMBAT;
    const float calibre = shipNumber(rifle, "Caliber");
    // Calibres from 7 to 500 inclusive are guns. A calibre of 533 goes on to the torpedo branch
    // and one of exactly 1000 to the depth charges, while underwaterWeapons() turns down the rest.
    const int result = calibre >= 7.0f && calibre <= 500.0f ? fireGuns(gun, rifle, guns, codes)
                                                            : underwaterWeapons(gun, rifle, calibre, guns);
    // Tubes that are still reloading return TARGET_NOT_DESTROYED and so count as having fired.
    fired = fired || result != NO_COMBAT;
    return result;
}

int SLShipCombat::fireGuns(const std::string& gun, const ObjectAttributeRef& rifle, std::int32_t count,
                           const std::vector<std::string>& codes)
{
    if (attacker->isUnderWater() || target->isUnderWater())
        return NO_COMBAT;
    if (!hasRequired(targetTypeEntry(), "UnitsType." + targetTypeName, {"AmmoWH"}, SHIP_SHOOTING_LOG))
        return NO_COMBAT;
    const ObjectAttributeRef shell = shellFor(rifle, codes);
    CargoHold* hold = attacker->getCargoHold();
    if (!shell || !hold || !hasRequired(rifle, "Rifles." + gun, {"ROF", "AmmoWeight", "StartSpeed"}, SHIP_SHOOTING_LOG)
        || !hasRequired(shell, "Ammos." + shell->getName(), {"Weight", "WeightExplosive", "WarHeadTyp"}, SHIP_SHOOTING_LOG))
        return NO_COMBAT;
    // One aiming error for the whole salvo. With accuracy 0.03, experience 1 and 10000 m it
    // reaches up to 1500 m; experience 2 halves that.
    const float miss = OgreExt::Math::UnitRandom() * (accuracy / attackerExperience) * distance * 5.0f;
    // Dispersion is in thousandths of the distance, and a third of it serves as the sigma: the
    // default 10 at 9000 m gives 30 m.
    const float spread = getFloatAttribute(rifle, "Dispersion", 10.0f) * 0.001f * distance * SHIP_THIRD;
    const float chance = hitProbability(miss, spread, targetEpr);
    const float shellWeight = shipNumber(rifle, "AmmoWeight") * 0.001f;
    // The product is cut to whole rounds, so 3 guns at a ROF of 2.5 ask for 7 shells before the
    // hold's stock is considered.
    const std::int32_t shells =
        ammoLimitedShots(*hold, std::int32_t(float(count) * shipNumber(rifle, "ROF")), shellWeight);
    if (shells <= 0)
        return NO_COMBAT;
    // Paid before the hits are known, so misses cost ammunition as well.
    hold->take("Ammos", "Ammo", double(float(shells) * shellWeight));
    const std::int32_t hitCount = randomRound(float(shells) * chance);
    const int level = logDepth + 3;
    battle.writeXmlObject(logDepth + 2, gun);
    logValue(level, "GunCount", count);
    logValue(level, "AmmoName", shell->getName());
    logValue(level, "AmmoCount", shells);
    logValue(level, "Mat", miss);
    logValue(level, "Sig", spread);
    logValue(level, "HitProb", chance);
    logValue(level, "Hits", hitCount);
    const int result = hitCount > 0 ? scoreShells(hitCount, shell, getIntAttribute(rifle, "StartSpeed", 0))
                                    : TARGET_NOT_DESTROYED;
    battle.writeXmlObject(logDepth + 2, "");
    return result;
}

// Penetration picks one of three outcomes. Against armour of 100, an AP or APC shell that pierces
// more than 300 passes through, a shell other than "Frag" that pierces more than 120 bursts in the
// hull, and whatever remains goes to deckAADamage().
int SLShipCombat::scoreShells(std::int32_t hitCount, const ObjectAttributeRef& shell, std::int32_t speed)
{
    const int level = logDepth + 3;
    const float mass = shipNumber(shell, "Weight") * 1000.0f;
    const std::string warhead = ammoTextValue(shell, "WarHeadTyp");
    const float piercing = ammoArmourPenetration(float(speed), shell);
    logValue(level, "MaxArmourPiercing", piercing);
    const float armour = targetArmour;
    if (isPiercingWarhead(warhead) && piercing > 3.0f * armour)
    {
        // Straight through: only the shell's impact counts, and a third of it.
        const double v = speed;
        // The factor 5e-7 is the half of the kinetic energy formula scaled to megajoules. One hit
        // of 800 kg at 800 m/s carries 256, of which a third, about 85.3, counts.
        const float through = static_cast<float>(hitCount * 5e-7 * mass * v * v * SHIP_THIRD);
        damage += through;
        logValue(level, "ThroughArmourPiercingDamage", through);
        return TARGET_NOT_DESTROYED;
    }
    const float explosive = shipNumber(shell, "WeightExplosive") * 1000.0f;
    if (warhead != "Frag" && piercing > 1.2f * armour)
    {
        // One draw for the gun kind, with one percent for each hit: 5 hits give 5 percent. Sinking
        // the target this way skips the damage sum.
        if (OgreExt::Math::UnitRandom() < float(hitCount) * 0.01f)
        {
            logValue(level, "AmmoStorageHit", true);
            return sinkTarget();
        }
        gatherHullHit(level, "ArmourPiercingDamage", hitCount, explosive, mass, speed);
        return TARGET_NOT_DESTROYED;
    }
    // Raised for this call only. The callers close their log blocks at depths counted from
    // logDepth, so it has to be back at its old value before returning.
    ++logDepth;
    deckAADamage(hitCount, shell, explosive, mass, speed);
    --logDepth;
    return TARGET_NOT_DESTROYED;
}

int SLShipCombat::underwaterWeapons(const std::string& gun, const ObjectAttributeRef& rifle, float calibre,
                                    std::int32_t count)
{
    if (targetTypeName == "Submarine" && target->isUnderWater())
        return calibre == 1000.0f ? deepBombing(gun, rifle, count) : NO_COMBAT;
    // Both bounds are exclusive, and torpedoes are fired at surfaced targets only.
    if (calibre <= 500.0f || calibre >= 650.0f || target->isUnderWater())
        return NO_COMBAT;
    // A submerged boat stalking a destroyer fires each kind of tube only at
    // an even chance.
    if (attacker->isUnderWater() && targetTypeName == "Destroyer" && OgreExt::Math::UnitRandom() < 0.5f)
        return NO_COMBAT;
    return torpedoShooting(gun, rifle, count);
}

int SLShipCombat::torpedoShooting(const std::string& gun, const ObjectAttributeRef& tube, std::int32_t count)
{
    CargoHold* hold = attacker->getCargoHold();
    if (count <= 0 || !hold)
        return NO_COMBAT;
    std::string name;
    // The order of the list is the order of preference: the first torpedo with stock in the hold
    // is kept and later ones are passed over.
    for (const std::string& listed : OgreExt::split(getStringAttribute(tube, "Ammo", ""), ";"))
        if (name.empty() && hold->getCount("Ammos", listed) > 0)
            name = listed;
    const ObjectAttributeRef torpedo = shipParam(ammosParams, name);
    if (name.empty() || !hasRequired(tube, "Rifles." + gun, {"ROF"}, SHIP_SHOOTING_LOG)
        || !hasRequired(torpedo, "Ammos." + name, {"MaxSpeed", "Weight", "WeightExplosive"}, SHIP_SHOOTING_LOG))
        return NO_COMBAT;
    const std::int32_t torpedoSpeed = getIntAttribute(torpedo, "MaxSpeed", 0);
    // The running time below divides by this speed, so zero has to be ruled out before anything is
    // launched.
    if (torpedoSpeed <= 0)
    {
        reportOnce(SHIP_SHOOTING_LOG, "Ammos." + name + ".MaxSpeed", "Torpedo " + name + " has no speed and is never launched");
        return NO_COMBAT;
    }
    const double extraLength = ammoNameLastPart(name) == "I" ? 10.0 : 0.0;
    // Asked only after the stock and table checks, because a positive answer also records the
    // launch time; a later refusal would cost the ship a reload without a shot.
    if (!torpedoReloaded(gun, tube))
        return TARGET_NOT_DESTROYED;
    const std::int32_t launched = std::min(hold->getCount("Ammos", name), count);
    hold->takeCount("Ammos", name, launched);
    const double spread = 0.02 * double(distance);
    const double length = extraLength + double(targetLength);
    // Widens the bell curve for the target's length. At 5000 m the spread is 100; a length of 150
    // gives h = sqrt(1.5), about 1.22, and an area of about 0.49. That is the hit chance without a
    // miss, and a miss of 100 m lowers it to about 0.35.
    const double h = std::sqrt(length / (3.0 * spread) + 1.0);
    const double area = std::min(1.0, length / (SHIP_SQRT_TWO_PI * h * spread));
    const double run = double(distance) / torpedoSpeed;
    const double radius = 6.0 * double(targetLength);
    const double speed = targetSpeed;
    const double dodge =
        targetManoeuvres ? std::fabs((1.0 - std::cos(speed * run / radius)) * radius * speed / run) : 0.0;
    const double miss =
        OgreExt::Math::UnitRandom() * (double(distance) / attackerExperience) * double(accuracy) * 5.0 + dodge;
    const float chance = static_cast<float>(area * std::exp(-miss * miss / (2.0 * h * h * spread * spread)));
    const std::int32_t hitCount = randomRound(float(launched) * chance);
    const int level = logDepth + 3;
    battle.writeXmlObject(logDepth + 2, "torpedoShooting()");
    logValue(level, "GunCount", count);
    logValue(level, "AmmoName", name);
    logValue(level, "AmmoCount", launched);
    logValue(level, "MatX", static_cast<float>(miss));
    logValue(level, "HitProb", chance);
    logValue(level, "Hits", hitCount);
    int result = TARGET_NOT_DESTROYED;
    if (hitCount > 0)
    {
        result = torpedoHit(hitCount, shipNumber(torpedo, "WeightExplosive") * 1000.0f,
                            shipNumber(torpedo, "Weight") * 1000.0f, torpedoSpeed);
        // Settled here rather than at the end of combat(), so shooting() can stop before the next
        // gun kind if the target sinks.
        if (result != TARGET_DESTROYED)
            result = applyDamage() ? TARGET_DESTROYED : TARGET_NOT_DESTROYED;
    }
    battle.writeXmlObject(logDepth + 2, "");
    return result;
}

bool SLShipCombat::torpedoReloaded(const std::string& gun, const ObjectAttributeRef& tube)
{
    const float rate = shipNumber(tube, "ROF");
    if (rate <= 0.0f)
    {
        reportOnce(SHIP_SHOOTING_LOG, "Rifles." + gun + ".ROF", "Torpedo tube " + gun + " has a rate of fire of 0 and never reloads");
        return false;
    }
    const std::int32_t now = currentBattleMinute();
    const std::uint32_t since = std::uint32_t(now - attacker->getLastTorpedoShootingTime());
    // The rate is per minute: 0.1 means a wait of 10 minutes. The time is stored on the ship and
    // not per tube, so once one kind has launched, another kind in the same minute finds a gap of
    // 0 and stays silent.
    if (double(since) < 1.0 / double(rate))
        return false;
    attacker->setLastTorpedoShootingTime(now);
    return true;
}

int SLShipCombat::torpedoHit(std::int32_t hitCount, float explosive, float mass, std::int32_t speed)
{
    // One draw for the whole salvo, whatever the number of hits, unlike the shells' chance, which
    // grows with each hit.
    if (OgreExt::Math::UnitRandom() < 0.01f)
    {
        logValue(logDepth + 3, "AmmoStorageHit", true);
        return sinkTarget();
    }
    gatherHullHit(logDepth + 2, "Damage", hitCount, explosive, mass, speed);
    return TARGET_NOT_DESTROYED;
}

// Charges have to pass two checks in turn, the pattern here and the depth in depthHits(). If 10
// charges meet a pattern chance of 0.6, about 6 go on, and a depth chance of 0.5 leaves about 3
// hits.
int SLShipCombat::deepBombing(const std::string& gun, const ObjectAttributeRef& launcher, std::int32_t count)
{
    CargoHold* hold = attacker->getCargoHold();
    const std::string chargeName = getStringAttribute(launcher, "Ammo", "");
    const ObjectAttributeRef charge = shipParam(ammosParams, chargeName);
    if (count <= 0 || !hold || !hasRequired(launcher, "Rifles." + gun, {"ROF", "AmmoWeight"}, SHIP_SHOOTING_LOG)
        || !hasRequired(charge, "Ammos." + chargeName, {"WeightExplosive"}, SHIP_SHOOTING_LOG))
        return NO_COMBAT;
    const float chargeWeight = shipNumber(launcher, "AmmoWeight") * 0.001f;
    const std::int32_t charges =
        ammoLimitedShots(*hold, std::int32_t(float(count) * shipNumber(launcher, "ROF")), chargeWeight);
    if (charges <= 0)
        return NO_COMBAT;
    // Depth charges draw by weight on the same "Ammo" stock as the shells, whereas torpedoes are
    // counted by name.
    hold->take("Ammos", "Ammo", double(float(charges) * chargeWeight));
    const float crew = attackerExperience + SHIP_SONAR_CREW_OFFSET;
    const float patternMiss = OgreExt::Math::UnitRandom() * crew * sonarAccuracy * 200.0f;
    const float patternChance = hitProbability(patternMiss, SHIP_SONAR_SPREAD, targetEpr);
    const std::int32_t patternHits = randomRound(float(charges) * patternChance);
    const int level = logDepth + 3;
    battle.writeXmlObject(logDepth + 2, "deepBombing()");
    logValue(level, "Gun", gun);
    logValue(level, "GunCount", count);
    logValue(level, "AmmoName", chargeName);
    logValue(level, "AmmoCount", charges);
    logValue(level, "RoundMat", patternMiss);
    logValue(level, "RoundSig", SHIP_SONAR_SPREAD);
    logValue(level, "RoundHitProb", patternChance);
    logValue(level, "RoundHits", patternHits);
    int result = TARGET_NOT_DESTROYED;
    if (patternHits > 0)
        result = depthHits(patternHits, shipNumber(charge, "WeightExplosive") * 1000.0f);
    battle.writeXmlObject(logDepth + 2, "");
    return result;
}

int SLShipCombat::depthHits(std::int32_t patternHits, float explosive)
{
    const int level = logDepth + 3;
    const float depthMiss =
        OgreExt::Math::UnitRandom() * (attackerExperience + SHIP_SONAR_CREW_OFFSET) * sonarRangeAccuracy;
    const float depthChance = hitProbability(depthMiss, SHIP_SONAR_SPREAD, targetEpr);
    const std::int32_t hitCount = randomRound(float(patternHits) * depthChance);
    logValue(level, "DeepMat", depthMiss);
    logValue(level, "DeepSig", SHIP_SONAR_SPREAD);
    logValue(level, "DeepHitProb", depthChance);
    logValue(level, "Hits", hitCount);
    if (hitCount <= 0)
        return TARGET_NOT_DESTROYED;
    // Grows in step with the hits: 100 of explosive at a factor of 1 and 2 hits give 920.
    const float blast = explosive * explosiveFactor * 4.6f * float(hitCount);
    damage += blast;
    logValue(level, "Damage", blast);
    return applyDamage() ? TARGET_DESTROYED : TARGET_NOT_DESTROYED;
}

ObjectAttributeRef SLShipCombat::shellFor(const ObjectAttributeRef& rifle, const std::vector<std::string>& codes) const
{
    // A gun names its shells by their common stem or one by one in full.
    const std::vector<std::string> listed = OgreExt::split(getStringAttribute(rifle, "Ammo", ""), ";");
    // The target's codes form the outer loop, so its first code wins over the order of the gun's
    // own list.
    for (const std::string& code : codes)
        for (const std::string& name : listed)
        {
            // For code "AP", a listed "X_AP" is used as it stands and a stem "X" is looked up as
            // "X_AP". A name ending in another code also gets the suffix, and is passed over if
            // the table has no such entry.
            const bool full = name.rfind('_') != std::string::npos && ammoNameLastPart(name) == code;
            const ObjectAttributeRef shell = shipParam(ammosParams, full ? name : name + "_" + code);
            if (shell)
                return shell;
        }
    return ObjectAttributeRef();
}

std::vector<std::string> SLShipCombat::targetAmmoCodes() const
{
    return OgreExt::split(getStringAttribute(targetTypeEntry(), "AmmoWH", ""), ";");
}

// An empty type name or a missing table yields an empty reference, which fireGuns() tests through
// hasRequired() before it picks a shell.
ObjectAttributeRef SLShipCombat::targetTypeEntry() const
{
    return shipParam(battleGameParam("UnitsType"), targetTypeName);
}
