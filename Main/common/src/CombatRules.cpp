/*
 * Works out outcomes of combat in free functions that keep no state between calls, and searches an
 * ammunition stock for entries of a given sort. A stock name leads through ammoEntry to its node,
 * and ammoNumberValue and ammoTextValue read the node's values with a default for whatever is
 * missing. The private laws compute in double, and the public functions narrow the result to float
 * on return. The random rules return early on some outcomes, so reordering or adding a draw shifts
 * every later result taken from the same stream.
 */
#include "CombatRules.h"

#include "OgreExt/Math.h"
#include "StringUtils.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
// The single-precision constants the laws were tuned with.
constexpr double ARMOUR_STEP = static_cast<double>(1.0f / 60.0f);
constexpr double SPEED_SCALE = static_cast<double>(1.0f / 675.0f);
constexpr double TWO_PI_DOUBLE = 6.283185307179586;

double plainDamage(std::int32_t hits, double explosive, double mass, std::int32_t speed)
{
    // Speed becomes a double before it is squared, so a large value cannot overflow a 32-bit
    // integer. With 2 hits, explosive 10, mass 100 and speed 200, the bracket is 46 + 2 and the
    // damage 96.
    const double v = speed;
    return hits * (4.6 * explosive + 5e-7 * mass * v * v);
}

ObjectAttributeRef ammoEntry(const ObjectAttributeRef& ammos, const std::string& name)
{
    return ammos ? getChildObject(ammos, name, false) : ObjectAttributeRef();
}

double penetrationLaw(double speed, double calibre, double mass)
{
    // The calibre is a divisor here, so both callers replace a value not above 0 first. With the
    // powers taken together, the result grows with speed to the 1.25 and falls with calibre to the
    // 0.625; doubling the speed multiplies it by about 2.38.
    const double s = speed * SPEED_SCALE;
    return 412.3 * std::pow(s * s * mass / (calibre * calibre * calibre), 0.625) * std::pow(calibre, 1.25);
}

double fireChanceFactor(const std::string& kind)
{
    const std::string lower = toLowerAscii(kind);
    if (lower == "aircraftcarrier" || lower == "avianosec")
        return 0.3;
    return lower == "tanker" ? 0.5 : 0.1;
}
}

double ammoNumberValue(const ObjectAttributeRef& ammo, const char* key)
{
    // The type code must be checked before each static_cast, as the cast itself checks nothing.
    const AttributeRef value = ammo ? ammo->getChild(key) : AttributeRef();
    if (value && value->typeCode() == ATTR_FLOAT)
        return static_cast<const FloatAttribute*>(value.get())->readValue();
    if (value && value->typeCode() == ATTR_INTEGER)
        return static_cast<const IntegerAttribute*>(value.get())->readValue();
    return 0.0;
}

std::string ammoTextValue(const ObjectAttributeRef& ammo, const char* key)
{
    const AttributeRef value = ammo ? ammo->getChild(key) : AttributeRef();
    if (value && value->typeCode() == ATTR_STRING)
        return static_cast<const StringAttribute*>(value.get())->readValue();
    return std::string();
}

float combatDamage(std::int32_t hits, float explosive, float mass, std::int32_t speed)
{
    return static_cast<float>(plainDamage(hits, explosive, mass, speed));
}

float armouredCombatDamage(float armour, std::int32_t hits, float explosive, float mass, std::int32_t speed)
{
    // Armour of 60 or more stops everything; the law alone would go below 0
    // and the caller's subtraction would heal the unit.
    if (armour >= 60.0f)
        return 0.0f;
    // Armour 30 lets about half through, so a plain damage of 96 becomes about 48.
    return static_cast<float>(plainDamage(hits, explosive, mass, speed) * (1.0 - armour * ARMOUR_STEP));
}

float armourPenetration(float speed, float calibre, float mass)
{
    return static_cast<float>(penetrationLaw(speed, calibre > 0.0f ? calibre : 1000.0, mass));
}

float ammoPenetration(float speed, const ObjectAttributeRef& ammo)
{
    return armourPenetration(speed, static_cast<float>(ammoNumberValue(ammo, "Caliber")),
                             static_cast<float>(ammoNumberValue(ammo, "Weight") * 1000.0));
}

float ammoArmourPenetration(float speed, const ObjectAttributeRef& ammo)
{
    const double calibre = ammoNumberValue(ammo, "Caliber");
    // The node's values stay in double here, while ammoPenetration narrows them to float first, so
    // the two may differ in the last digits even for the same calibre.
    return static_cast<float>(penetrationLaw(speed, calibre > 0.0 ? calibre : 1.0, ammoNumberValue(ammo, "Weight") * 1000.0));
}

float hitProbability(float miss, float spread, float area)
{
    // Written as a negated comparison so that a NaN spread also ends here instead of reaching the
    // division below.
    if (!(spread > 0.0f))
        return miss == 0.0f ? 1.0f : 0.0f;
    const double sigma = spread;
    // The target's size widens the scatter. With spread 2 and area 9, the root squared is 1 + 6 /
    // 6 = 2 and the extent 4 × 2 = 8.
    const double root = std::sqrt(1.0 + 2.0 * std::sqrt(static_cast<double>(area)) / (3.0 * sigma));
    const double extent = sigma * sigma * root * root;
    const double d = miss;
    // The cap applies before the fall-off with distance, which can then only lower the chance. For
    // the extent 8 above, 9 / 50.27 gives about 0.18 at miss 0 and about 0.11 at miss 2.
    return static_cast<float>(std::min(1.0, area / (TWO_PI_DOUBLE * extent)) * std::exp(-d * d / extent));
}

float missileHitProbability(const std::string& aimType, float area, float distance, float experience, bool evading,
                            float& miss, float& spread)
{
    // Drawn ahead of the branch, so every aim type uses up exactly one number.
    const float u = OgreExt::Math::UnitRandom();
    if (aimType == "R" || aimType == "P")
    {
        // A beam rider misses by its crew's hand; an evading target pulls
        // it further off the less seasoned the crew.
        miss = u * distance / experience * 0.0025f;
        // With a draw of 0.5, distance 6000 and experience 2, the miss so far is 3.75; evading
        // with an area of 98 adds 100 × 1.96 / 98 = 2. Experience is a divisor above and must not
        // be 0.
        if (evading)
        {
            const float skill = 2.0f - 0.3f * experience;
            miss += 100.0f * skill * skill / area;
        }
        spread = distance * 0.00066666672f;
    }
    else
    {
        miss = 3.0f * u;
        if (evading)
            miss += 100.0f / area;
        spread = 2.0f;
    }
    return hitProbability(miss, spread, area);
}

int fireOrVitalSystemsCheck(std::int32_t hits, std::int32_t armourHits, float fuelProtection)
{
    // Ten hits or more burn an unprotected aircraft one time in 44.
    const double fire = 0.25 * (std::min(hits, 10) / 10.0) / (0.1 * fuelProtection + 1.0 + 10.0);
    // The second draw below is made only when this one finds no fire, so a call uses one or two
    // numbers. They are drawn even when the hits are 0 and the chance is nil.
    if (OgreExt::Math::UnitRandom() < fire)
        return 1;
    return OgreExt::Math::UnitRandom() < 0.01 * std::min(armourHits, 10) ? 1 : 0;
}

float tacticalFireDamage(float hits, const std::string& kind, float fireRisk, float skill)
{
    const double chance = fireChanceFactor(kind) * hits;
    // The chance is not capped: two hits on a tanker already give 1.
    if (!(OgreExt::Math::UnitRandom() < chance))
        return 0.0f;
    // The size lies between 0.2 and 1. A draw of 0.5 gives 0.6, which with fire risk 100 and skill
    // 2 makes a damage of 30.
    const double size = 0.8 * OgreExt::Math::UnitRandom() + 0.2;
    // A crew without any skill on record fights fire like a plain one.
    const double crew = skill > 0.0f ? skill : 1.0;
    return static_cast<float>(size * fireRisk / crew);
}

float hitDamageWithFire(float explosive, float mass, std::int32_t speed, const std::string& kind, float fireRisk,
                        float skill)
{
    const float impact = combatDamage(1, explosive, mass, speed);
    return impact + tacticalFireDamage(1.0f, kind, fireRisk, skill);
}

std::string ammoNameLastPart(const std::string& name)
{
    const std::size_t cut = name.rfind('_');
    return cut == std::string::npos ? name : name.substr(cut + 1);
}

std::string combatResultName(std::int32_t result)
{
    switch (result)
    {
    case 0:
        return "TargetNotDestroyed";
    case 1:
        return "TargetDestroyed";
    case 2:
        return "NoCombat";
    default:
        return std::string();
    }
}

std::string ammoNameClass(const std::string& name)
{
    static const std::array<const char*, 7> codes = {"R", "P", "SAR", "ST", "SR", "SA", "I"};
    const std::string last = ammoNameLastPart(name);
    // The whole last part must match, case included, so "SAR" is never taken for "SA".
    for (const char* code : codes)
        if (last == code)
            return last;
    return std::string();
}

std::int32_t countBombs(const std::map<std::string, float>& stock, const ObjectAttributeRef& ammos)
{
    std::int32_t total = 0;
    for (const auto& [name, amount] : stock)
    {
        // Truncating inside the loop makes fractions vanish per type: two bomb types of 1.6 each
        // count 1, then 2, not 3.
        const ObjectAttributeRef node = ammoEntry(ammos, name);
        if (node && ammoTextValue(node, "AmmoType") == "Bomb")
            total = static_cast<std::int32_t>(static_cast<float>(total) + amount);
    }
    return total;
}

ObjectAttributeRef findClassedAmmo(const std::map<std::string, float>& stock, const ObjectAttributeRef& ammos,
                                   std::string& code)
{
    for (const auto& [name, amount] : stock)
    {
        // Less than one whole round counts as none here, whereas findTorpedoAmmo accepts any
        // amount other than 0.
        if (static_cast<std::int32_t>(amount) == 0)
            continue;
        // Written before the entry is accepted, so the caller's code changes even for rejected
        // names. The two names let through below have no class and come back with an empty code.
        code = ammoNameClass(name);
        if (code.empty() && name != "Ohka_11" && name != "Ohka_22")
            continue;
        const ObjectAttributeRef node = ammoEntry(ammos, name);
        // A classed torpedo ends the search: torpedoes have a finder of their own.
        if (code == "I" && node && ammoTextValue(node, "AmmoType") == "Torpedo")
            return ObjectAttributeRef();
        if (node)
            return node;
    }
    return ObjectAttributeRef();
}

ObjectAttributeRef findTorpedoAmmo(const std::map<std::string, float>& stock, const ObjectAttributeRef& ammos,
                                   std::string& code)
{
    for (const auto& [name, amount] : stock)
    {
        if (amount == 0.0f)
            continue;
        const ObjectAttributeRef node = ammoEntry(ammos, name);
        if (!node || ammoTextValue(node, "AmmoType") != "Torpedo")
            continue;
        // Set for torpedoes only; one coded "SA" is passed over but leaves its code behind if no
        // other torpedo follows.
        code = ammoNameLastPart(name);
        if (code != "SA")
            return node;
    }
    return ObjectAttributeRef();
}
