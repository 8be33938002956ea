/*
 * Supplies the arithmetic and bookkeeping that the engagement kinds build on: chance and size of
 * fires, energy of hits, dispersion of ammunition, and the lines of the battle's log. An
 * engagement clears its tallies with resetDamage, then fills in the attacker and the target's
 * description, and only then asks for damage, because the formulas read experience, armour and
 * speed straight from the members. Results pile up in damage and aaDamage until applyDamage hands
 * them over or sinkTarget drops them. The helpers draw random numbers themselves, so the order of
 * calls shapes the outcome.
 */
#include "SLCombat.h"

#include "CargoHold.h"
#include "CombatRules.h"
#include "Log.h"
#include "OgreExt/EngineUtil.h"
#include "OgreExt/Math.h"
#include "SLBattle.h"
#include "SLHelpers.h"
#include "SLLevelHost.h"
#include "SLMainAI.h"
#include "SLMen.h"
#include "SLPlayer.h"
#include "SLUnit.h"
#include "SLUnitManager.h"

#include <OgreStringConverter.h>

#include <algorithm>
#include <cmath>

namespace
{
constexpr int COMBAT_LOG_WIDTH = 50;
// The single-precision constant the rule was tuned with.
constexpr double COMBAT_LONG_RANGE_SPREAD = static_cast<double>(1.0f / 1500.0f);

double combatFireChance(const std::string& kind)
{
    if (kind == "AircraftCarrier")
        return 0.3;
    return kind == "Tanker" ? 0.5 : 0.1;
}

// What a hit does by explosive and impact, with the attacker's explosives.
double combatHitEnergy(std::int32_t hitCount, double explosive, double factor, double mass, std::int32_t speed)
{
    // Widened to double before it is squared, as a 32-bit square overflows above a speed of 46340.
    // One hit of mass 1000 at speed 800 with explosive 10 and factor 1 gives 320 + 46 = 366.
    const double v = speed;
    return hitCount * (5e-7 * mass * v * v + 4.6 * explosive * factor);
}

// How far an evading target slips off a torpedo's track.
double combatTorpedoEvasion(const SLCombat& combat, double torpedoSpeed)
{
    const double speed = combat.targetSpeed;
    const double radius = 6.0 * double(combat.targetLength);
    const Ogre::Radian course(combat.impactAngle);
    const double bearing = OgreExt::tableCos(course) + OgreExt::tableSin(course) * speed / torpedoSpeed;
    // The angle turned through on a circle of six ship lengths. Length 100, experience 10, torpedo
    // speed 20 and ship speed 10 give a time of 50 and a turn of 500 / 600 = 0.83 radians, so at
    // course 0 the slip is about 196. The torpedo's speed divides here and must not be zero.
    const double turn = 2000.0 / ((0.1 * double(combat.targetExperience) + 1.0) * torpedoSpeed) * speed / radius;
    return std::fabs(bearing * (1.0 - std::cos(turn)) * radius);
}
}

ObjectAttributeRef battleGameParam(const char* name)
{
    const ObjectAttributeRef params = SLLevelHost::get()->getGameParams();
    return params ? ObjectAttributeRef(params->getChild(name)) : ObjectAttributeRef();
}

float fireDamage(float hits, const SLCombat& combat)
{
    // The chance grows with the hits and has no cap: four hits on a carrier make 1.2, which means
    // certain fire. The draw is spent even when hits is 0.
    if (!(OgreExt::Math::UnitRandom() < combatFireChance(combat.targetTypeName) * hits))
        return 0.0f;
    // The size runs from 0.2 to 1.0. A full crew leaves it as it is, while a crew fraction of 0
    // doubles it.
    const double size = 0.8 * OgreExt::Math::UnitRandom() + 0.2;
    return static_cast<float>(size * (2.0 - combat.crewFraction) / combat.targetExperience * combat.fireRisk);
}

std::int32_t ammoLimitedShots(const CargoHold& hold, std::int32_t shots, float roundsPerShot)
{
    const float stock = hold.getAmount("Ammos", "Ammo");
    const float planned = float(shots) * roundsPerShot;
    // With 10 in stock, 100 shots wanted and 0.25 per shot, 25 is planned, 10 is available and 40
    // shots are fired.
    return static_cast<std::int32_t>(std::min(stock, planned) / roundsPerShot);
}

std::string combatUnitName(const SLUnit& unit)
{
    const ObjectAttributeRef& type = unit.getTypeNode();
    // A unit without a type node still gets a name, one that begins with the dot.
    return (type ? type->getName() : std::string()) + "." + unit.getModificationName() + " "
           + std::to_string(unit.getId());
}

float crewExperience(const SLUnit& unit)
{
    return std::max(1.0f, unit.getMen().getCommonExpInKind(unit.getCrewKind()));
}

SLCombat::SLCombat(SLBattle& owner, const ObjectAttributeRef& guns)
    : battle(owner), ammosParams(battleGameParam("Ammos")), riflesParams(battleGameParam("Rifles")),
      aimSystemsParams(battleGameParam("AimSystems")), probesParams(battleGameParam("Probes")), unitsGuns(guns)
{
}

void SLCombat::resetDamage()
{
    damage = 0.0f;
    aaDamage = 0.0f;
    // Cleared along with the tallies, so the target's armour has to be read after this call.
    targetArmour = 0.0f;
    hits = 0;
    armourHits = 0;
}

void SLCombat::setExplosiveFactor(std::uint8_t player)
{
    const SLPlayer* owner = theSLMainAI ? theSLMainAI->getPlayer(player) : nullptr;
    explosiveFactor = 1.0f;
    // The stronger explosive is tested first, so a player who has both gets 2.25.
    if (owner && owner->hasTechnology("RDX"))
        explosiveFactor = 2.25f;
    else if (owner && owner->hasTechnology("Amatol"))
        explosiveFactor = 1.5f;
}

float SLCombat::factoredCombatDamage(std::int32_t hitCount, float explosive, float mass, std::int32_t speed) const
{
    return static_cast<float>(combatHitEnergy(hitCount, explosive, explosiveFactor, mass, speed));
}

float SLCombat::missileDamage(std::int32_t count, float explosive, float mass, std::int32_t speed) const
{
    // The armour's share is worked out in single precision, as the rule was
    // tuned with it.
    const float through = std::max(0.0f, 1.0f - targetArmour / 60.0f);
    // Armour 15 lets 0.75 of the energy through. The clamp at zero keeps armour above 60 from
    // producing negative damage.
    return static_cast<float>(combatHitEnergy(count, explosive, explosiveFactor, mass, speed) * double(through));
}

bool SLCombat::hitAmmoStorage(std::int32_t hitCount, float explosive, float mass, std::int32_t speed)
{
    if (OgreExt::Math::UnitRandom() < 0.01f)
    {
        logValue(logDepth + 3, "AmmoStorageHit", true);
        // Nothing was added to damage on this path, so the caller must act on the result itself;
        // sinkTarget is the matching end.
        return true;
    }
    gatherHullHit(logDepth + 3, "Damage", hitCount, explosive, mass, speed);
    return false;
}

void SLCombat::gatherHullHit(int level, const char* key, std::int32_t hitCount, float explosive, float mass,
                             std::int32_t speed)
{
    const float hull = factoredCombatDamage(hitCount, explosive, mass, speed);
    const float fire = fireDamage(float(hitCount), *this);
    damage += hull + fire;
    logValue(level, key, hull);
    logValue(level, "FireDamage", fire);
}

void SLCombat::deckAADamage(std::int32_t hitCount, const ObjectAttributeRef& ammo, float explosive, float mass,
                            std::int32_t speed)
{
    const float battery = factoredCombatDamage(hitCount, explosive, mass, speed);
    aaDamage += battery;
    float fire = 0.0f;
    // The order of the tests matters: the draw is taken only for a carrier hit by something other
    // than "Frag". fireDamage then makes its own draw, so a single hit burns with 0.03 × 0.3 =
    // 0.009.
    if (ammoTextValue(ammo, "WarHeadTyp") != "Frag" && targetTypeName == "AircraftCarrier"
        && OgreExt::Math::UnitRandom() < 0.03 * hitCount)
    {
        fire = fireDamage(float(hitCount), *this);
        damage += fire;
    }
    logValue(logDepth + 2, "DeckAADamage", battery);
    logValue(logDepth + 2, "DeckFireDamage", fire);
}

bool SLCombat::applyDamage()
{
    if (!target)
        return false;
    target->takeDamage(damage, aaDamage);
    // Cleared once handed over, so that a second call in the same engagement doesn't count the
    // same hits twice.
    damage = 0.0f;
    aaDamage = 0.0f;
    return target->getHealth() <= 0.0f;
}

int SLCombat::sinkTarget()
{
    // Taking exactly the remaining health brings the target down whatever was gathered; the
    // gathered damage is then dropped instead of being applied on top.
    if (target)
        target->takeDamage(target->getHealth(), 0.0f);
    damage = 0.0f;
    aaDamage = 0.0f;
    return TARGET_DESTROYED;
}

float SLCombat::ammoDispersion(const ObjectAttributeRef& ammo, const std::string& code)
{
    // One draw serves whichever branch is taken, and it scales the miss from zero up to that
    // branch's limit.
    const double u = OgreExt::Math::UnitRandom();
    double miss = u * 20.0;
    double spread = 20.0;
    if (code == "SAR" || code == "ST" || code == "SR" || code == "SA")
    {
        miss = u * 10.0;
        spread = 14.0;
    }
    else if (code == "R" || code == "P")
    {
        // At Dist 8000 an attacker of experience 4 misses by up to 5 with a spread of 5.33.
        // attackerExperience starts at 0 and divides here, so it must be set before this call.
        const double dist = getIntAttribute(ammo, "Dist", 8000);
        miss = u * (dist / attackerExperience) * 0.0025;
        spread = dist * COMBAT_LONG_RANGE_SPREAD;
    }
    else if (code == "I")
    {
        const double dist = getIntAttribute(ammo, "Dist", 20000);
        miss = u * dist * 0.001;
        spread = dist * 0.002;
        // The chance to evade rises with the target's experience, from 0.1 at 1 to 0.4 at 4, and
        // stays below 0.5. A successful evasion adds to the miss already drawn.
        const double torpedoSpeed = getIntAttribute(ammo, "MaxSpeed", 0);
        // A torpedo without a speed on record runs straight into no evasion.
        if (OgreExt::Math::UnitRandom() < 0.5 - 0.4 / targetExperience && torpedoSpeed > 0.0)
            miss += combatTorpedoEvasion(*this, torpedoSpeed);
    }
    return hitProbability(static_cast<float>(miss), static_cast<float>(spread), targetEpr);
}

void SLCombat::describeShipTarget(const SLUnit& ship, const SLUnitProfile& profile)
{
    targetExperience = crewExperience(ship);
    targetSpeed = profile.maxSpeed * 0.5144445f;
    targetEpr = profile.epr * 2.0f;
    targetLength = float(profile.length);
    targetWidth = float(profile.width);
    fireRisk = profile.fireRisk;
    const std::int32_t fullCrew = ship.getCrewSize();
    // 150 men of the crew's kind in a crew of 200 give 0.75. A ship with no crew size on record
    // counts as fully manned, which also avoids dividing by zero.
    crewFraction = fullCrew > 0 ? float(ship.getMen().getKindCount(ship.getCrewKind())) / float(fullCrew) : 1.0f;
    // Deck and side armour are kept apart; targetArmour and impactAngle are not filled here and
    // remain the engagement's own task.
    armourDeck = float(profile.hullArmorTop);
    armourSide = float(profile.hullArmorSide);
    targetTypeName = theSLUnitManager ? theSLUnitManager->getTypeName(ship.getUnitTypeNumber()) : std::string();
}

void SLCombat::logCombatants(const char* block) const
{
    const int level = logDepth + 1;
    // Opens a block that the engagement must close with an empty name at the same depth. attacker
    // and target are dereferenced below, so both must be set first.
    battle.writeXmlObject(logDepth, block);
    logValue(level, "CurrentTime", battleTimeText());
    logValue(level, "Aggressor", combatUnitName(*attacker));
    logValue(level, "AggrHealth", attacker->getHealth());
    logValue(level, "Target", combatUnitName(*target));
    logValue(level, "AggrExp", attackerExperience);
    logValue(level, "TargExp", targetExperience);
}

void SLCombat::logValue(int level, const std::string& key, const std::string& value) const
{
    battle.writeXmlComment(level, key, value, COMBAT_LOG_WIDTH);
}

void SLCombat::logValue(int level, const std::string& key, float value) const
{
    logValue(level, key, Ogre::StringConverter::toString(value));
}

void SLCombat::logValue(int level, const std::string& key, std::int32_t value) const
{
    logValue(level, key, Ogre::StringConverter::toString(value));
}

void SLCombat::logValue(int level, const std::string& key, bool value) const
{
    // The explicit std::string is needed: a bare character pointer converts to bool in preference
    // to std::string, and this overload would call itself without end.
    logValue(level, key, std::string(value ? "true" : "false"));
}

ObjectAttributeRef SLCombat::requiredEntry(const ObjectAttributeRef& table, const char* tableName,
                                           const std::string& name, const char* source)
{
    const ObjectAttributeRef entry =
        table && !name.empty() ? getChildObject(table, name, false) : ObjectAttributeRef();
    if (!entry)
    {
        // An empty name takes this path too and is reported as the table's name followed by a bare
        // dot.
        const std::string path = std::string(tableName) + "." + name;
        reportOnce(source, path, "Game parameter " + path + " is missing: the weapon that needs it holds fire");
    }
    return entry;
}

bool SLCombat::hasRequired(const ObjectAttributeRef& node, const std::string& path,
                           std::initializer_list<const char*> keys, const char* source)
{
    if (!node)
    {
        reportOnce(source, path, "Game parameter " + path + " is missing: the weapon that needs it holds fire");
        return false;
    }
    // The check stops at the first missing key, so a second gap in the same node is reported only
    // once the first is filled.
    for (const char* key : keys)
        if (!node->getChild(key))
        {
            const std::string missing = path + "." + key;
            reportOnce(source, missing, "Game parameter " + missing + " is missing: the weapon that needs it holds fire");
            return false;
        }
    return true;
}

void SLCombat::reportOnce(const char* source, const std::string& what, const std::string& message)
{
    // insert tells whether the path is new. The source is not part of the key, so two callers
    // missing the same entry produce one error; the set belongs to this object, and another
    // engagement object keeps its own.
    if (mReportedData.insert(what).second)
        logError(source, message);
}
