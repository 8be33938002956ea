// What an aircraft flying into a unit does to it.
#include "TLMissileUnit.h"

#include "AINode.h"
#include "CombatRules.h"
#include "OgreExt/Math.h"
#include "StringUtils.h"
#include "TLAISupervisor.h"
#include "TLAirUnit.h"
#include "TLShip.h"
#include "TLUnitAmmo.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"
#include "TLUnitTemplateInfo.h"
#include "TextConvert.h"

#include <OgreColourValue.h>

namespace
{
// Running totals of what the aircraft brings into the crash; the bombs are added to the airframe
// and fuel already entered.
struct CrashLoad
{
    float mass = 0.0f;
    float explosive = 0.0f;
};

// Each bomb type is made as the battle would release it, so that its weights
// are the ones a dropped piece would carry; it never joins the battle.
void addCarriedBombs(TLUnit& aircraft, CrashLoad& load)
{
    if (aircraft.mUnitAmmo == nullptr)
        return;
    // A copy is walked, so making and removing the pieces cannot disturb the loop through the
    // aircraft's own store.
    const std::map<std::string, std::int32_t> store = aircraft.mUnitAmmo->availableBombs;
    for (const auto& [type, count] : store)
    {
        AINode scratch;
        TLUnit* piece = TLAISupervisor::createDefaultUnitModification(
            std::string(), type, aircraft.PlayerID, &scratch, Ogre::Vector3::ZERO, false, std::string(), std::string());
        if (piece == nullptr)
            continue;
        if (count != 0)
        {
            // Four bombs of weight 250 with 125 of explosive each add 1000 to the mass and 500 to
            // the explosive.
            const TLUnitAmmo* ammo = piece->getAmmo();
            load.mass += static_cast<float>(count) * ammo->OneWeight;
            load.explosive += static_cast<float>(count) * ammo->WeightExplosive;
        }
        // The name is copied first, because the piece may no longer exist once the scratch node
        // has let it go.
        const std::string pieceName = piece->Name;
        scratch.removeUnit(piece);
        if (theTLUnitManager != nullptr)
            theTLUnitManager->remove(pieceName);
    }
}

void postCrashMagazineExplosion(const TLUnit& target)
{
    TLUnitHost* host = TLUnitHost::get();
    if (host == nullptr)
        return;
    std::wstring name;
    target.getVisibleName(name, true);
    host->addMessage(host->getTacticalText("IDS_BOMB_TO_ART_POGREB") + u" " + wideToUtf16(name), -1,
                     Ogre::ColourValue::Red);
}

std::string crashTargetIcon(const TLUnit& target)
{
    const TLUnitTemplateInfo* info = target.getTemplateInfo();
    return info != nullptr ? info->Icon : std::string();
}

std::string crashFireClass(const TLUnit& target)
{
    // Only the first six letters of the template's name count, in lower case; any other target
    // burns by its icon.
    if (target.TemplateName.compare(0, 6, "tanker") == 0)
        return "Tanker";
    return crashTargetIcon(target);
}

// A target that is no TLShip has a deck of 0, so any penetration above 0 goes through. A value
// equal to the deck does not.
float crashOnDeck(TLUnit& target, TLUnit& aircraft, float plain, float penetration)
{
    auto* ship = dynamic_cast<TLShip*>(&target);
    const float deck = ship != nullptr ? ship->TopArmor : 0.0f;
    const float fireRisk = ship != nullptr ? ship->FireRisk : 0.0f;
    if (penetration > deck)
    {
        // One piercing crash in a hundred hits the magazine. The answer exceeds the health by 100,
        // so a target with 300 takes 400 and ends at -100.
        if (OgreExt::Math::UnitRandom() < 0.01f)
        {
            postCrashMagazineExplosion(target);
            return target.getHealth() + 100.0f;
        }
        return plain + tacticalFireDamage(1.0f, crashFireClass(target), fireRisk, aircraft.getExperience());
    }
    // An unpierced deck takes 15% of the plain damage, 30 out of 200. For the icon tested below,
    // fire damage replaces this share and is not added to it.
    float damage = 0.15f * plain;
    const std::string icon = crashTargetIcon(target);
    if (toLowerAscii(icon) == "avianosec")
        damage = tacticalFireDamage(1.0f, icon, fireRisk, aircraft.getExperience());
    // The anti-aircraft guns suffer the full plain damage, not the reduced share, and only if the
    // aircraft was still alive when it struck.
    if (ship != nullptr && !aircraft.isDead())
        ship->damageAntiAir(plain);
    return damage;
}
} // namespace

float TLMissileUnit::getAircraftCrashDamage(TLUnit* target, TLUnit* aircraft)
{
    if (aircraft == nullptr)
        return 0.0f;
    const auto* plane = dynamic_cast<const TLAirUnit*>(aircraft);
    CrashLoad load;
    // An aircraft that is no TLAirUnit brings no airframe mass, only its fuel's explosive and its
    // bombs.
    load.mass = plane != nullptr ? plane->MaxWeight : 0.0f;
    load.explosive = aircraft->FuelPercent * aircraft->MaxFuel * 50.0f;
    addCarriedBombs(*aircraft, load);
    // The fraction is cut off, 99.8 to 99, and both the damage and the penetration work from this
    // same whole speed.
    const auto speed = static_cast<std::int32_t>(aircraft->Speed.length());
    const float plain = combatDamage(1, load.explosive, load.mass, speed);
    if (target == nullptr)
        return plain;
    const float penetration = armourPenetration(static_cast<float>(speed), 1000.0f, load.mass);
    return crashOnDeck(*target, *aircraft, plain, penetration);
}
