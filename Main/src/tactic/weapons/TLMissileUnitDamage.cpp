// What a bomb, a shell, a piloted bomb or a torpedo does to the unit it hits.
#include "TLMissileUnit.h"

#include "CombatRules.h"
#include "Log.h"
#include "OgreExt/Exception.h"
#include "OgreExt/Math.h"
#include "StringUtils.h"
#include "TLAISupervisor.h"
#include "TLRepeatedLog.h"
#include "TLShip.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"
#include "TLUnitTemplateInfo.h"
#include "TextConvert.h"

#include <OgreColourValue.h>

namespace
{
// Works out how many points of damage one hit takes from its target. The hit methods get the
// projectile's weights and speed from its "Ammos" entry, its template or the caller, weigh
// penetration against plating where armour counts, and add fire damage to the blast. They return
// the result and do not subtract it from the health themselves, but a hit can also damage a ship's
// anti-air guns or post a magazine explosion to the message log. Random draws sit behind
// conditions, so reordering the tests changes how many draws a hit takes.
constexpr float NO_SHOOTER_EXPERIENCE = 3.0f;
// Stands in for the shooter's experience where a hit is described by plain values and there is no
// projectile to ask for its shooter.
constexpr float PILOTED_EXPERIENCE = 2.0f;
constexpr float MISSING_ENTRY_PENETRATION = 10.0f;

// An empty result means there is no such entry, or no host yet, and the callers have to test for
// it. They answer it differently: a bomb throws, a torpedo logs a warning, and a missile falls
// back on a fixed penetration.
ObjectAttributeRef projectileAmmoNode(const std::string& name)
{
    TLUnitHost* host = TLUnitHost::get();
    const ObjectAttributeRef params = host != nullptr ? host->getGameParams() : ObjectAttributeRef();
    return getChildObject(getChildObject(params, "Ammos", false), name, false);
}

std::string targetIcon(const TLUnit& target)
{
    const TLUnitTemplateInfo* info = target.getTemplateInfo();
    return info != nullptr ? info->Icon : std::string();
}

// Tankers are known by their template's name, everything else by its icon.
std::string fireClassOf(const TLUnit& target)
{
    // Matches a prefix and minds the case: "tanker_big" counts as a tanker, "Tanker_big" goes by
    // its icon. A name shorter than six letters simply fails to match.
    if (target.TemplateName.compare(0, 6, "tanker") == 0)
        return "Tanker";
    return targetIcon(target);
}

float shooterExperience(TLUnit& projectile)
{
    // A shooter that can no longer be found does not stop the hit; the fire is then reckoned with
    // the middling fixed value.
    TLUnit* shooter = projectile.getUnitWhoThrowBomb();
    return shooter != nullptr ? shooter->getExperience() : NO_SHOOTER_EXPERIENCE;
}

// The message log's red line naming the ship whose magazine went up.
void postMagazineExplosion(const TLUnit& target, const char* key)
{
    TLUnitHost* host = TLUnitHost::get();
    if (host == nullptr)
        return;
    std::wstring name;
    target.getVisibleName(name, true);
    host->addMessage(host->getTacticalText(key) + u" " + wideToUtf16(name), -1, Ogre::ColourValue::Red);
}

// The rules take a ship's armour and fire risk; any other unit has none.
struct HitShipValues
{
    TLShip* ship = nullptr;
    float side = 0.0f;
    float top = 0.0f;
    float fireRisk = 0.0f;
};

// The cast decides, not the unit's flags. A target that is no TLShip keeps a null ship and zero
// armour, so any positive penetration pierces it, and callers must test ship before reaching for
// the anti-air guns.
HitShipValues hitShipValues(TLUnit& target)
{
    HitShipValues values;
    values.ship = dynamic_cast<TLShip*>(&target);
    if (values.ship != nullptr)
    {
        values.side = values.ship->SideArmor;
        values.top = values.ship->TopArmor;
        values.fireRisk = values.ship->FireRisk;
    }
    return values;
}
}

// Not a pure calculation: a bomb that fails to pierce returns little or nothing, yet may pass its
// blast on to the ship's anti-air guns before returning.
float TLMissileUnit::getDamageFromBombs(TLUnit* target, TLUnit* bomb)
{
    if (bomb == nullptr)
        return 0.0f;
    const ObjectAttributeRef ammo = projectileAmmoNode(bomb->TemplateName);
    if (!ammo)
        QM_THROW(-1, "not find bombs in GameParams: " + bomb->TemplateName, "TLMissileUnit::getDamageFromBombs");
    const auto explosive = static_cast<float>(ammoNumberValue(ammo, "WeightExplosive") * 1000.0);
    const auto mass = static_cast<float>(ammoNumberValue(ammo, "Weight") * 1000.0);
    float impact = bomb->Speed.length();
    // An air-dropped bomb hits at 2.5 times its present speed, so 100 becomes 250. A recorded hit
    // speed above zero replaces that figure altogether and is not multiplied.
    if (bomb->UnitWhoThrowBombIsAir)
        impact *= 2.5f;
    if (bomb->BombSpeedWhenHit > 0.0f)
        impact = bomb->BombSpeedWhenHit;
    // Cut to a whole number once, so that the blast and the penetration below work from the same
    // speed.
    const auto speed = static_cast<std::int32_t>(impact);
    const float plain = combatDamage(1, explosive, mass, speed);
    if (target == nullptr)
        return plain;
    float penetration = ammoPenetration(static_cast<float>(speed), ammo);
    // A multiplier of zero or less counts as not set and leaves the penetration as it is.
    if (getArmourPiercingMultiplier() > 0.0f)
        penetration *= getArmourPiercingMultiplier();
    const HitShipValues hit = hitShipValues(*target);
    // A bomb from the air falls on the deck, a shell meets the side.
    const float armour = bomb->UnitWhoThrowBombIsAir ? hit.top : hit.side;
    const std::string warhead = ammoTextValue(ammo, "WarHeadTyp");
    const bool piercing = warhead == "AP" || warhead == "APC";
    // An armour-piercing round that meets thin plating goes straight through
    // without bursting inside.
    if (!target->isGround() && piercing && penetration > 3.0f * armour)
        return plain;
    const float experience = shooterExperience(*bomb);
    // Fragmentation rounds never enter this branch, however thin the plating. With armour 50, a
    // piercing round of penetration 160 against a ship has already returned above, being over 150,
    // while one of 120 bursts inside and gets here.
    if (warhead != "Frag" && penetration > armour)
    {
        if (OgreExt::Math::UnitRandom() < 0.001f)
        {
            postMagazineExplosion(*target, "IDS_BOMB_TO_ART_POGREB");
            // Ten points more than the health that is left, so the hit is deadly whatever the
            // target's state.
            return target->getHealth() + 10.0f;
        }
        const float damage = plain + tacticalFireDamage(1.0f, fireClassOf(*target), hit.fireRisk, experience);
        return target->isGround() ? 5.0f * damage : damage;
    }
    float damage = 0.0f;
    const std::string icon = targetIcon(*target);
    // The round did not get through, but this one class of ship still burns. The fire replaces the
    // blast here and is not added to it.
    if (warhead != "Frag" && toLowerAscii(icon) == "avianosec")
        damage = tacticalFireDamage(1.0f, icon, hit.fireRisk, experience);
    // The guns on deck take the blast that the armour kept out. An armour-piercing round whose
    // NewH is not above zero spares them.
    if (hit.ship != nullptr && !(piercing && !(bomb->NewH > 0.0f)))
        hit.ship->damageAntiAir(plain);
    return damage;
}

float TLMissileUnit::getMissileHitDamageByValues(TLUnit* target, float speed, float explosiveWeight, float mass,
                                                 const std::string& ammoName)
{
    if (target == nullptr)
        return 0.0f;
    const auto impact = static_cast<std::int32_t>(speed);
    if (!target->isShip())
    {
        // Among units that are not ships, aircraft alone take damage on this path.
        if ((target->Flags & TLUnit::UF_IS_PLANE) == 0)
            return 0.0f;
        return armouredCombatDamage(getAircraftArmour(*target), 1, explosiveWeight, mass, impact);
    }
    // Without an entry the ammunition has no weight to pierce with.
    const float penetration = ammoPenetration(static_cast<float>(impact), projectileAmmoNode(ammoName));
    const HitShipValues hit = hitShipValues(*target);
    // Penetration matters here just for the one-in-a-hundred magazine roll; the blast and fire
    // below are dealt whether or not the deck was pierced. The draw is skipped when the deck
    // holds.
    if (penetration > hit.top && OgreExt::Math::UnitRandom() < 0.01f)
    {
        postMagazineExplosion(*target, "IDS_MISSILE_TO_ART_POGREB");
        return target->getHealth() + 10.0f;
    }
    return combatDamage(1, explosiveWeight, mass, impact) +
           tacticalFireDamage(1.0f, fireClassOf(*target), hit.fireRisk, PILOTED_EXPERIENCE);
}

float TLMissileUnit::getTorpedoHitDamage(TLUnit* target, TLUnit* torpedo)
{
    if (torpedo == nullptr)
        return 0.0f;
    if (target != nullptr)
    {
        // A damaged ship's magazine is the more exposed.
        const float maxHealth = target->getMaxHealth();
        // A unit without a maximum health counts as intact, which also avoids a division by zero.
        const double intact = maxHealth > 0.0f ? target->getHealth() / static_cast<double>(maxHealth) : 1.0;
        // The chance is 1% at full health (0.1 * 0.1), 6% at half health (0.6 * 0.1) and nears 11%
        // as the health runs out. The roll comes before the ammunition is looked up, so it does
        // not depend on an entry.
        if (OgreExt::Math::UnitRandom() < (1.1 - intact) * 0.1)
        {
            postMagazineExplosion(*target, "IDS_TORPEDO_TO_ART_POGREB");
            return 2.0f * target->getHealth();
        }
    }
    const ObjectAttributeRef ammo = projectileAmmoNode(torpedo->TemplateName);
    if (!ammo)
        TLRepeatedLog::warning("TLMissileUnit::getTorpedoHitDamage", torpedo->TemplateName,
                               "no 'Ammos' entry for torpedo '" + torpedo->TemplateName +
                                   "': it hits with its fire only");
    const auto explosive = static_cast<float>(ammoNumberValue(ammo, "WeightExplosive") * 1000.0);
    const auto mass = static_cast<float>(ammoNumberValue(ammo, "Weight") * 1000.0);
    const auto speed = static_cast<std::int32_t>(ammoNumberValue(ammo, "MaxSpeed"));
    const float experience = shooterExperience(*torpedo);
    // Without a target there is neither a fire class nor a fire risk to pass on, but the weights
    // and speed still count.
    if (target == nullptr)
        return hitDamageWithFire(explosive, mass, speed, std::string(), 0.0f, experience);
    const HitShipValues hit = hitShipValues(*target);
    return hitDamageWithFire(explosive, mass, speed, fireClassOf(*target), hit.fireRisk, experience);
}

// With applyAntiAirDamage false the ship's guns are left alone, which lets the aiming code ask for
// an estimate before anything has been hit.
float TLMissileUnit::getMissileHitDamage(TLUnit* target, bool applyAntiAirDamage)
{
    const TLUnitTemplateInfo& own = info();
    const auto speed = static_cast<std::int32_t>(own.MissileMaxSpeed);
    const float plain = combatDamage(1, own.ExploWeight, own.Weight, speed);
    if (target != nullptr && (target->Flags & UF_IS_PLANE) != 0 && !target->isShip())
        return armouredCombatDamage(getAircraftArmour(*target), 1, own.ExploWeight, own.Weight, speed);
    if (target == nullptr || !target->isShip() || target->isGround())
        return plain;
    const ObjectAttributeRef ammo = projectileAmmoNode(TemplateName);
    // A missile without an entry is taken to pierce only the thinnest plating.
    float penetration = MISSING_ENTRY_PENETRATION;
    if (ammo)
    {
        penetration = ammoPenetration(static_cast<float>(speed), ammo);
        // Entries of this type pierce a third as well as the formula says: 90 becomes 30, which no
        // longer beats a side of 40.
        if (ammoTextValue(ammo, "AmmoType") == "Missile")
            penetration *= 1.0f / 3.0f;
    }
    const HitShipValues hit = hitShipValues(*target);
    float damage = 0.0f;
    if (penetration > hit.side)
    {
        if (OgreExt::Math::UnitRandom() < 0.01f)
        {
            postMagazineExplosion(*target, "IDS_MISSILE_TO_ART_POGREB");
            return target->getHealth() + 10.0f;
        }
        damage = plain;
    }
    else if (applyAntiAirDamage && hit.ship != nullptr)
        hit.ship->damageAntiAir(plain);
    // Fire is added even when the side held and the blast itself came to nothing.
    return damage + tacticalFireDamage(1.0f, fireClassOf(*target), hit.fireRisk, shooterExperience(*this));
}
