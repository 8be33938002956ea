/*
 * Resolves an attack by one aircraft on a ship. combat() records both sides in members, then runs
 * the weapon phases that suit the aircraft's type until one of them does something other than
 * NO_COMBAT. A phase spends its ammunition, draws its hits and gathers damage in the shared
 * members; a return of TARGET_DESTROYED means that the ship is to be sunk outright. Only after the
 * phases does combat() apply the damage and settle the result. Draws are made in code order, so a
 * change of order changes the outcomes that follow.
 */
#include "SLAirShipCombat.h"

#include "CargoHold.h"
#include "CombatRules.h"
#include "OgreExt/Math.h"
#include "SLAmmoLoadout.h"
#include "SLBattle.h"
#include "SLHelpers.h"
#include "SLUnit.h"
#include "SLUnitManager.h"
#include "TreeValues.h"

#include <algorithm>
#include <cmath>

namespace
{
const char* const AIR_SHIP_LOG = "SLAirShipCombat::combat";
constexpr float AIR_SHIP_KMH_TO_MS = 0.2777778f;
constexpr double AIR_SHIP_PI = 3.141592653589793;
constexpr float AIR_SHIP_HALF_PI = 1.5707964f;
// A cosine or sine this close to nothing leaves the ship no extent there.
constexpr double EXTENT_EPSILON = 1.1920929e-7;

double airShipNumber(const ObjectAttributeRef& ammo, const char* key)
{
    return ammoNumberValue(ammo, key);
}

bool airShipIsOneOf(const std::string& name, const char* first, const char* second)
{
    return name == first || name == second;
}

double airShipExtentOver(double size, double divisor)
{
    return std::fabs(divisor) <= EXTENT_EPSILON ? 0.0 : size / divisor;
}
}

// Mixes the two sides by angle: a ship of 100 by 10 shows about 333 at angle 0 and about 3333 at a
// right angle.
float missileTargetArea(float length, float width, float angle)
{
    return length * (width * std::cos(angle) + length * std::sin(angle)) * 0.33333334f;
}

// Measures the ship's rectangle along and across the attacker's run, for angles from 0 to a right
// angle and a length above 0. The diagonal decides which pair of sides the line through the middle
// leaves by. A ship of 100 by 20 gives 100 along and 20 across at angle 0, the reverse at a right
// angle, and about 41.7 and 22.8 at 0.5 radians.
SLShipExtents shipExtentsAlongRun(double length, double width, double angle)
{
    const double diagonal = std::atan(width / length);
    SLShipExtents extents{};
    extents.along = angle < diagonal ? airShipExtentOver(length, std::cos(angle)) : airShipExtentOver(width, std::sin(angle));
    extents.across = angle < AIR_SHIP_PI / 2.0 - diagonal ? airShipExtentOver(width, std::cos(angle))
                                                          : airShipExtentOver(length, std::sin(angle));
    return extents;
}

int SLAirShipCombat::combat(const SharedRef<SLUnit>& aircraft, const SharedRef<SLUnit>& ship)
{
    describeAttack(aircraft, ship);
    logAttack();
    const std::string type = theSLUnitManager ? theSLUnitManager->getTypeName(aircraft->getUnitTypeNumber()) : "";
    // Transports have no weapon phases. Starting them at TARGET_NOT_DESTROYED still takes them
    // through the damage step below, so their attack does not end as NO_COMBAT.
    int phase = airShipIsOneOf(type, "AirTransport", "AirTransport_FlyBoat") ? TARGET_NOT_DESTROYED : NO_COMBAT;
    // The order of the list is the order of preference: the first phase that fights ends the loop,
    // and the other weapons stay unspent.
    for (const std::function<int()>& next : phasesFor(type))
        if ((phase = next()) != NO_COMBAT)
            break;
    // Applying the damage clears it, and the log reports what the attack did.
    const float totalDamage = damage;
    const float totalAADamage = aaDamage;
    int result = NO_COMBAT;
    if (phase != NO_COMBAT)
    {
        // Damage is applied even when the phase already reports a kill, and sinkTarget() then has
        // the last word.
        result = applyDamage() ? TARGET_DESTROYED : TARGET_NOT_DESTROYED;
        if (phase == TARGET_DESTROYED)
            result = sinkTarget();
    }
    logValue(logDepth + 1, "TotalDamage", totalDamage);
    logValue(logDepth + 1, "TotalAADamage", totalAADamage);
    logValue(logDepth + 1, "Result", combatResultName(result));
    battle.writeXmlObject(logDepth, "");
    return result;
}

std::vector<std::function<int()>> SLAirShipCombat::phasesFor(const std::string& type) const
{
    // The phases change the object although this method is const, so it must not be called on an
    // object that is itself const. The functions returned hold a reference to it and must not
    // outlive it.
    SLAirShipCombat& self = const_cast<SLAirShipCombat&>(*this);
    const std::function<int()> missile = [&self] { return self.aamShooting(); };
    const std::function<int()> level = [&self] { return self.bombing(HORIZONTAL); };
    const std::function<int()> dive = [&self] { return self.bombing(DIVING); };
    const std::function<int()> torpedoRun = [&self] { return self.torpedo(); };
    const std::function<int()> rockets = [&self] { return self.ugrShooting(); };
    if (airShipIsOneOf(type, "MediumBomber", "HeavyBomber"))
    {
        const ObjectAttributeRef& node = attacker->getTypeNode();
        // Only this one type among the bombers also fires rockets, and only when it had neither a
        // missile nor bombs to use.
        if (node && node->getName() == "B-25-AT")
            return {missile, level, rockets};
        return {missile, level};
    }
    if (airShipIsOneOf(type, "DiveBomber", "DiveBomber_Carrier"))
        return {missile, dive, rockets};
    // Level bombing is the fallback when no torpedo can be dropped.
    if (airShipIsOneOf(type, "TorpedoBomber", "TorpedoBomber_Carrier"))
        return {missile, torpedoRun, level};
    if (airShipIsOneOf(type, "AirTransport", "AirTransport_FlyBoat"))
        return {};
    // Types not named above, fighters among them, try rockets before they dive with bombs.
    return {missile, rockets, dive};
}

void SLAirShipCombat::describeAttack(const SharedRef<SLUnit>& aircraft, const SharedRef<SLUnit>& ship)
{
    resetDamage();
    attacker = aircraft.get();
    target = ship.get();
    const SLUnitProfile& flier = battle.getUnitProfile(aircraft);
    const SLUnitProfile& profile = battle.getUnitProfile(ship);
    attackerSpeed = flier.maxSpeed * AIR_SHIP_KMH_TO_MS;
    attackerExperience = crewExperience(*aircraft);
    // This may be null, so each weapon phase tests it before anything else.
    attackerLoadout = aircraft->getLoadout();
    describeShipTarget(*ship, profile);
    accuracy = 0.02f;
    // The chance that the ship evades rises from 0.1 at crew level 1 to 0.82 at level 5.
    // Experience divides here and must not be 0.
    targetManoeuvres = OgreExt::Math::UnitRandom() < 1.0f - 0.9f / targetExperience;
    // Good crews more often attack along the ship's length, at angle 0: 2.5 percent at level 1, 40
    // percent at level 4 and 62.5 percent at level 5. Otherwise they come in from the beam.
    impactAngle = OgreExt::Math::UnitRandom() < 0.025f * attackerExperience * attackerExperience ? 0.0f
                                                                                                : AIR_SHIP_HALF_PI;
    setExplosiveFactor(aircraft->getPlayerId());
}

void SLAirShipCombat::logAttack() const
{
    const int level = logDepth + 1;
    logCombatants("SLAirShipCombat::combat()");
    logValue(level, "TargManoeuvre", targetManoeuvres);
    logValue(level, "UnderWater", target->isUnderWater());
}

// Filters a loadout entry for one kind of weapon. The reference is empty when the table does not
// know the name, the kind differs or a weight is missing, and callers then pass the entry over.
ObjectAttributeRef SLAirShipCombat::usableAmmo(const std::string& name, const char* kind)
{
    const ObjectAttributeRef ammo = ammosParams ? getChildObject(ammosParams, name, false) : ObjectAttributeRef();
    if (!ammo || ammoTextValue(ammo, "AmmoType") != kind)
        return ObjectAttributeRef();
    const std::string path = "Ammos." + name;
    if (!hasRequired(ammo, path, {"Weight", "WeightExplosive"}, AIR_SHIP_LOG))
        return ObjectAttributeRef();
    return ammo;
}

// Missiles and torpedoes are stored in the hold as single pieces under their own name.
void SLAirShipCombat::spendPieces(const std::string& name, std::int32_t count)
{
    attackerLoadout->spend(name, count);
    if (CargoHold* hold = attacker->getCargoHold())
        hold->takeCount("Ammos", name, count);
}

// Bombs and rockets come out of the hold's common "Ammo" by weight: four bombs with a Weight of
// 0.25 take 1.0. The loadout still counts them as pieces.
void SLAirShipCombat::spendByWeight(const std::string& name, std::int32_t count, const ObjectAttributeRef& ammo)
{
    attackerLoadout->spend(name, count);
    if (CargoHold* hold = attacker->getCargoHold())
        hold->take("Ammos", "Ammo", double(count) * airShipNumber(ammo, "Weight"));
}

int SLAirShipCombat::aamShooting()
{
    if (!attackerLoadout || target->isUnderWater())
        return NO_COMBAT;
    std::string code;
    const ObjectAttributeRef missile = findClassedAmmo(attackerLoadout->getLoadedAmounts(), ammosParams, code);
    if (!missile)
        return NO_COMBAT;
    const std::string name = missile->getName();
    if (!hasRequired(missile, "Ammos." + name, {"AmmoType", "Weight", "WeightExplosive", "Unreliability"},
                     AIR_SHIP_LOG))
        return NO_COMBAT;
    // Tested before anything is spent or logged, so the aircraft keeps the weapon and goes on to
    // its next phase.
    if (ammoTextValue(missile, "AmmoType") == "Torpedo" && airShipNumber(missile, "MaxSpeed") <= 0.0)
    {
        reportOnce(AIR_SHIP_LOG, "Ammos." + name + ".MaxSpeed", "Torpedo " + name + " has no speed and holds fire");
        return NO_COMBAT;
    }
    battle.writeXmlObject(logDepth + 1, "aamShooting()");
    logValue(logDepth + 2, "Ammo", name);
    // From here on the phase counts as fought. A dud or a jammed missile is lost all the same and
    // keeps the later weapons from being used.
    spendPieces(name, 1);
    int result = TARGET_NOT_DESTROYED;
    // Unreliability is per thousand launches, and the jammer's draw is made only when this test is
    // passed.
    if (airShipNumber(missile, "Unreliability") * 0.001 > OgreExt::Math::UnitRandom())
        logValue(logDepth + 2, "ReliabilityTest", false);
    else if (battle.getJammingChance(target->getPlayerId()) > OgreExt::Math::UnitRandom())
        logValue(logDepth + 2, "JammerTest", false);
    else
        result = missileStrike(missile, code);
    battle.writeXmlObject(logDepth + 1, "");
    return result;
}

int SLAirShipCombat::missileStrike(const ObjectAttributeRef& missile, const std::string& code)
{
    const int level = logDepth + 2;
    // Replaces the angle drawn in describeAttack(): a missile always meets the ship from the beam.
    impactAngle = AIR_SHIP_HALF_PI;
    logValue(level, "TargEpr", missileTargetArea(targetLength, targetWidth, impactAngle));
    const float chance = ammoDispersion(missile, code);
    const bool hit = OgreExt::Math::UnitRandom() < chance;
    logValue(level, "HitProb", chance);
    logValue(level, "Hit", hit);
    if (!hit)
        return TARGET_NOT_DESTROYED;
    const float mass = float(airShipNumber(missile, "Weight") * 1000.0);
    const float explosive = float(airShipNumber(missile, "WeightExplosive") * 1000.0);
    const std::int32_t speed = std::int32_t(airShipNumber(missile, "MaxSpeed"));
    // A torpedo goes straight to the hull, without the armour comparison below.
    if (ammoTextValue(missile, "AmmoType") == "Torpedo")
        return torpedoHit(explosive, mass, speed);
    // The table may fix where the missile strikes. For other values a coin toss picks deck or
    // side, and only then is a draw used.
    const std::string place = ammoTextValue(missile, "DamagePlace");
    if (place == "Deck")
        targetArmour = armourDeck;
    else if (place == "Side")
        targetArmour = armourSide;
    else
        targetArmour = OgreExt::Math::UnitRandom() < 0.5f ? armourDeck : armourSide;
    const float piercing = ammoArmourPenetration(float(speed), missile);
    logValue(level, "Armour", targetArmour);
    logValue(level, "MaxArmourPiercing", piercing);
    // The armour must be beaten twice over for a hit inside: with armour 50, piercing 100 is not
    // enough and the hit only harms what is on deck.
    if (piercing > 2.0f * targetArmour)
        return hitAmmoStorage(1, explosive, mass, speed) ? TARGET_DESTROYED : TARGET_NOT_DESTROYED;
    deckAADamage(1, missile, explosive, mass, speed);
    return TARGET_NOT_DESTROYED;
}

SLBombRun SLAirShipCombat::bombRun(int mode, std::int32_t bombs) const
{
    const bool diving = mode == DIVING;
    // A dive starts at 1000 and drops at 85 degrees with a fifth more speed; level bombing
    // releases from 6000.
    const double height = diving ? 1000.0 : 6000.0;
    const double dive = diving ? 85.0 * AIR_SHIP_PI / 180.0 : 0.0;
    const double runSpeed = double(attackerSpeed) * (diving ? 1.2 : 1.0);
    const double vz = runSpeed * std::sin(dive);
    const double vx = runSpeed * std::cos(dive);
    // Free fall without drag, where 19.62 is twice 9.81. From 6000 in level flight the bomb lands
    // at about 343 m/s after some 35 seconds. In a dive at 100 m/s aircraft speed it lands at
    // about 184 after 6.6 seconds, which leaves the ship far less time to turn.
    const double impact = std::sqrt(vz * vz + 19.62 * height);
    const double fall = (impact - vz) * 0.101936795;
    const double radius = 6.0 * double(targetLength);
    // How far the ship leaves its straight course while the bombs fall, on a circle with a radius
    // of six ship lengths. A ship of length 100 at speed 10 covers 350 in 35 seconds and ends
    // about 99 aside.
    const double turn = (1.0 - std::cos(fall * double(targetSpeed) / radius)) * radius;
    const double angle = impactAngle;
    // The turn is shared between the two axes by the attack angle: all of it lies along the run at
    // angle 0 and across it at a right angle. Adding pi only flips the sign, which fabs() removes.
    const double alongOffset = targetManoeuvres ? std::fabs(std::cos(angle + AIR_SHIP_PI) * turn) : 0.0;
    const double acrossOffset = targetManoeuvres ? std::fabs(std::sin(angle + AIR_SHIP_PI) * turn) : 0.0;
    // The largest aiming error on each axis. At level 1 it is 600 from level flight and 100 in a
    // dive, and at level 5 a fifth of that.
    const double aim = double(accuracy) / double(attackerExperience) * height * 5.0;
    const double errX = OgreExt::Math::UnitRandom() * aim + alongOffset;
    const double errY = OgreExt::Math::UnitRandom() * aim + acrossOffset;
    const double sy = 0.01 * height;
    // Along the run the pattern also stretches with the number of bombs and the ground speed. Ten
    // bombs at level 1 and 100 m/s from 6000 give 60 + 1.8 * 100 = 240, against 60 across.
    const double sx = 0.01 * height + (0.1 * bombs + 0.5 / double(attackerExperience) + 0.3) * vx;
    const SLShipExtents extents = shipExtentsAlongRun(targetLength, targetWidth, angle);
    // The ship's own extent widens the spread, so a long target forgives more of the error on that
    // axis.
    const double spanX = std::sqrt(extents.along / (3.0 * sx) + 1.0) * sx;
    const double spanY = std::sqrt(extents.across / (3.0 * sy) + 1.0) * sy;
    const double area =
        std::min(1.0, double(targetWidth) * double(targetLength) / (2.0 * AIR_SHIP_PI * spanX * spanY));
    // The sine term takes off up to 30 percent at 45 degrees and nothing at 0 or a right angle,
    // the two angles that describeAttack() chooses from.
    const double chance = (1.0 - 0.3 * std::sin(2.0 * angle)) * area
                          * std::exp(-errX * errX / (2.0 * spanX * spanX) - errY * errY / (2.0 * spanY * spanY));
    return SLBombRun{height, impact, chance};
}

int SLAirShipCombat::bombing(int mode)
{
    if (!attackerLoadout)
        return NO_COMBAT;
    const std::int32_t bombs = countBombs(attackerLoadout->getLoadedAmounts(), ammosParams);
    if (bombs <= 0)
        return NO_COMBAT;
    // The run is worked out once for the whole load, so all bomb types share its aiming error. Its
    // two draws are made even against a submerged ship, for which the stock below is empty.
    const SLBombRun run = bombRun(mode, bombs);
    battle.writeXmlObject(logDepth + 1, "bombing()");
    logValue(logDepth + 2, "Type", std::string(mode == DIVING ? "Diving" : "Horizontal"));
    logValue(logDepth + 2, "Distance", float(run.height));
    logValue(logDepth + 2, "HitProb", float(run.hitChance));
    logValue(logDepth + 2, "DeckArmour", armourDeck);
    targetArmour = armourDeck;
    bool taken = false;
    // A copy, because dropping bombs changes the loadout while the loop goes through it.
    const SLAmmoAmounts stock = target->isUnderWater() ? SLAmmoAmounts() : attackerLoadout->getLoadedAmounts();
    for (const auto& [name, amount] : stock)
    {
        (void)amount;
        const ObjectAttributeRef bomb = usableAmmo(name, "Bomb");
        // The first kill stops the drop, and the bomb types not yet reached stay on board.
        if (bomb && dropBombs(name, bomb, run, taken) == TARGET_DESTROYED)
        {
            battle.writeXmlObject(logDepth + 1, "");
            return TARGET_DESTROYED;
        }
    }
    logValue(logDepth + 2, "IsFighting", std::string(taken ? "Yes" : "No"));
    battle.writeXmlObject(logDepth + 1, "");
    return taken ? TARGET_NOT_DESTROYED : NO_COMBAT;
}

int SLAirShipCombat::dropBombs(const std::string& name, const ObjectAttributeRef& bomb, const SLBombRun& run,
                               bool& taken)
{
    // An emptied rack still takes its turn, entry and rounding draw alike, so
    // the draws follow the loadout's entries rather than what is left in them.
    const std::int32_t count = std::max(0, std::int32_t(attackerLoadout->getLoaded(name)));
    // Counts as an attack even with no bombs left of this type, which makes bombing() return
    // TARGET_NOT_DESTROYED.
    taken = true;
    spendByWeight(name, count, bomb);
    // Four bombs at a chance of 0.3 expect 1.2 hits, and randomRound() makes a whole number of
    // that.
    const std::int32_t hitCount = randomRound(float(count * run.hitChance));
    battle.writeXmlObject(logDepth + 2, name);
    logValue(logDepth + 3, "BombCount", count);
    logValue(logDepth + 3, "Hits", hitCount);
    const int result = hitCount > 0 ? bombHits(bomb, hitCount, run.impactSpeed) : TARGET_NOT_DESTROYED;
    battle.writeXmlObject(logDepth + 2, "");
    return result;
}

// Sorts the hits by how far the bomb outdoes the deck armour. With armour 50, an AP or APC bomb
// that pierces 160 goes right through, one that pierces 100 bursts inside, and one that pierces 55
// stays outside. Other warheads have no upper limit, and "Frag" never penetrates. The test for
// passing through must come first, since such a bomb also meets the lower limit.
int SLAirShipCombat::bombHits(const ObjectAttributeRef& bomb, std::int32_t hitCount, double impactSpeed)
{
    const int level = logDepth + 3;
    const float mass = float(airShipNumber(bomb, "Weight") * 1000.0);
    const std::int32_t speed = std::int32_t(impactSpeed);
    const std::string warhead = ammoTextValue(bomb, "WarHeadTyp");
    const float piercing = ammoArmourPenetration(float(impactSpeed), bomb);
    logValue(level, "MaxArmourPiercing", piercing);
    const bool armourPiercing = airShipIsOneOf(warhead, "AP", "APC");
    if (armourPiercing && piercing > 3.0f * targetArmour)
    {
        // It goes in one side and out the other, leaving its explosive unspent.
        const float through = factoredCombatDamage(hitCount, 0.0f, mass, speed) * 0.33333334f;
        damage += through;
        logValue(level, "ThroughArmourPiercingDamage", through);
        return TARGET_NOT_DESTROYED;
    }
    const float explosive = float(airShipNumber(bomb, "WeightExplosive") * 1000.0);
    const bool penetrates = piercing > 1.2f * targetArmour && (armourPiercing || warhead != "Frag");
    if (!penetrates)
    {
        deckAADamage(hitCount, bomb, explosive, mass, speed);
        return TARGET_NOT_DESTROYED;
    }
    // One percent for each bomb that hit: three hits set off the magazine with a chance of 0.03.
    if (OgreExt::Math::UnitRandom() < float(hitCount) * 0.01f)
    {
        logValue(level, "AmmoStorageHit", true);
        return TARGET_DESTROYED;
    }
    gatherHullHit(level, "ArmourPiercingDamage", hitCount, explosive, mass, speed);
    return TARGET_NOT_DESTROYED;
}

int SLAirShipCombat::torpedo()
{
    if (!attackerLoadout || target->isUnderWater())
        return NO_COMBAT;
    std::string code;
    const ObjectAttributeRef found = findTorpedoAmmo(attackerLoadout->getLoadedAmounts(), ammosParams, code);
    if (!found)
        return NO_COMBAT;
    const std::string name = found->getName();
    const ObjectAttributeRef weapon = usableAmmo(name, "Torpedo");
    if (!weapon)
        return NO_COMBAT;
    // The speed divides in torpedoChance(), so a torpedo without one is turned away first. Nothing
    // has been spent by then, and the aircraft can still go on to its bombs.
    if (airShipNumber(weapon, "MaxSpeed") <= 0.0)
    {
        reportOnce(AIR_SHIP_LOG, "Ammos." + name + ".MaxSpeed", "Torpedo " + name + " has no speed and holds fire");
        return NO_COMBAT;
    }
    spendPieces(name, 1);
    // Better crews drop closer: 2000 at level 1, 400 at level 5.
    const float distance = 2400.0f - attackerExperience * 400.0f;
    const float chance = torpedoChance(weapon, distance);
    battle.writeXmlObject(logDepth + 1, "torpedo()");
    logValue(logDepth + 2, "Distance", distance);
    logValue(logDepth + 2, "Torpedo", name);
    logValue(logDepth + 2, "HitProb", chance);
    const bool hit = OgreExt::Math::UnitRandom() < chance;
    logValue(logDepth + 2, "Hit", hit);
    int result = TARGET_NOT_DESTROYED;
    if (hit)
        result = torpedoHit(float(airShipNumber(weapon, "WeightExplosive") * 1000.0),
                            float(airShipNumber(weapon, "Weight") * 1000.0),
                            std::int32_t(airShipNumber(weapon, "MaxSpeed")));
    battle.writeXmlObject(logDepth + 1, "");
    return result;
}

float SLAirShipCombat::torpedoChance(const ObjectAttributeRef& torpedo, float distance) const
{
    // The spread is two percent of the distance, and only the ship's length matters. From 2000
    // against a length of 100 the spread is 40 and the widening about 1.35, which caps the chance
    // at about 0.74 before the aiming error lowers it.
    const double spread = 0.02 * double(distance);
    const double length = targetLength;
    const double widen = std::sqrt(length / (3.0 * spread) + 1.0);
    const double area = std::min(1.0, length / (std::sqrt(2.0 * AIR_SHIP_PI) * widen * spread));
    const double run = double(distance) / airShipNumber(torpedo, "MaxSpeed");
    const double radius = 6.0 * length;
    const double evasion =
        targetManoeuvres
            ? std::fabs((1.0 - std::cos(double(targetSpeed) / radius * run)) * radius * double(targetSpeed) / run)
            : 0.0;
    const double error =
        OgreExt::Math::UnitRandom() * (double(distance) / double(attackerExperience)) * 0.049999997 + evasion;
    return float(area * std::exp(-error * error / (2.0 * widen * widen * spread * spread)));
}

// Also serves missiles of the torpedo kind. One hit in a hundred reaches the magazine and sinks
// the ship; the others damage the hull whatever the armour.
int SLAirShipCombat::torpedoHit(float explosive, float mass, std::int32_t speed)
{
    if (OgreExt::Math::UnitRandom() < 0.01f)
    {
        logValue(logDepth + 2, "AmmoStorageHit", true);
        return TARGET_DESTROYED;
    }
    gatherHullHit(logDepth + 2, "Damage", 1, explosive, mass, speed);
    return TARGET_NOT_DESTROYED;
}

int SLAirShipCombat::ugrShooting()
{
    if (!attackerLoadout || target->isUnderWater())
        return NO_COMBAT;
    const float area = targetWidth * targetLength * 0.33333334f;
    const float distance = 600.0f - attackerExperience * 100.0f;
    // Rockets are measured against the side armour, bombs against the deck.
    targetArmour = armourSide;
    battle.writeXmlObject(logDepth + 1, "ugrShooting()");
    logValue(logDepth + 2, "Distance", distance);
    logValue(logDepth + 2, "TargEpr", area);
    logValue(logDepth + 2, "Armour", targetArmour);
    bool taken = false;
    // A copy again, since firing takes rockets out of the loadout during the loop.
    const SLAmmoAmounts stock = attackerLoadout->getLoadedAmounts();
    for (const auto& [name, amount] : stock)
    {
        // Unlike an emptied bomb rack, an entry with less than one whole rocket is passed over and
        // makes no draw.
        if (std::int32_t(amount) == 0)
            continue;
        const ObjectAttributeRef rocket = usableAmmo(name, "Missile");
        if (rocket && fireRockets(name, rocket, distance, area, taken) == TARGET_DESTROYED)
        {
            battle.writeXmlObject(logDepth + 1, "");
            return TARGET_DESTROYED;
        }
    }
    logValue(logDepth + 2, "IsFighting", std::string(taken ? "Yes" : "No"));
    battle.writeXmlObject(logDepth + 1, "");
    return taken ? TARGET_NOT_DESTROYED : NO_COMBAT;
}

int SLAirShipCombat::fireRockets(const std::string& name, const ObjectAttributeRef& rocket, float distance,
                                 float area, bool& taken)
{
    const int level = logDepth + 3;
    // The whole load of this type is fired at once, and one aiming error applies to all of it.
    const std::int32_t count = std::int32_t(attackerLoadout->getLoaded(name));
    taken = true;
    // The error is at most 50 at crew level 1, from distance 500, and 2 at level 5, from 100. The
    // spread is one percent of the distance, so 5 and 1 there.
    const float miss = std::fabs(OgreExt::Math::UnitRandom() * (distance / attackerExperience) * 0.099999994f);
    const float chance = hitProbability(miss, 0.01f * distance, area);
    spendByWeight(name, count, rocket);
    const std::int32_t hitCount = randomRound(float(count) * chance);
    battle.writeXmlObject(logDepth + 2, name);
    logValue(level, "RocketCount", count);
    logValue(level, "Mat", miss);
    logValue(level, "HitProb", chance);
    logValue(level, "Hits", hitCount);
    int result = TARGET_NOT_DESTROYED;
    if (hitCount > 0)
    {
        const float mass = float(airShipNumber(rocket, "Weight") * 1000.0);
        const float explosive = float(airShipNumber(rocket, "WeightExplosive") * 1000.0);
        const std::int32_t speed = std::int32_t(airShipNumber(rocket, "MaxSpeed"));
        const float piercing = ammoArmourPenetration(float(speed), rocket);
        logValue(level, "MaxArmourPiercing", piercing);
        // Rockets must pierce more than twice the side armour to reach the inside, where they may
        // set off the magazine; the rest do their damage on deck.
        if (piercing > 2.0f * targetArmour)
            result = hitAmmoStorage(hitCount, explosive, mass, speed) ? TARGET_DESTROYED : TARGET_NOT_DESTROYED;
        else
            deckAADamage(hitCount, rocket, explosive, mass, speed);
    }
    battle.writeXmlObject(logDepth + 2, "");
    return result;
}
