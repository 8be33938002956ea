// Flak: a dual-purpose gun's shell thrown at an aircraft bursts near the
// place the aircraft will be, and what the burst does follows the shared
// combat laws with the gun's fire control, the shell's fuse and the
// aircraft's area.  Every draw comes from the synchronised stream.

#include "CombatRules.h"
#include "Log.h"
#include "OgreExt/Math.h"
#include "TLAISupervisor.h"
#include "TLCannonUnit.h"
#include "TLPlaneUnitData.h"
#include "TLUnitAmmo.h"
#include "TLUnitHost.h"
#include "TreeValues.h"

#include <OgreMath.h>
#include <OgreSceneNode.h>

#include <cmath>
#include <limits>

namespace
{
const char* const FLAK_LOG = "TLCannonUnit::computeFlakDamage";
// What a shell without a usable entry does.
constexpr float UNKNOWN_SHELL_DAMAGE = 0.3f;
// Aircraft nearer or farther than these are not fired at with flak.
constexpr float FLAK_MIN_RANGE = 300.0f;
constexpr float FLAK_MAX_RANGE = 6000.0f;
// Fire control of a gun without a director.
constexpr float DEFAULT_BEARING_ACCURACY = 0.04f;
constexpr float DEFAULT_RANGE_ACCURACY = 200.0f;
// A burst's fragments: 10 g each at 835 m/s.
constexpr float FRAGMENT_MASS = 0.01f;
constexpr std::int32_t FRAGMENT_SPEED = 835;

ObjectAttributeRef flakParamsEntry(const char* group, const std::string& name)
{
    const TLUnitHost* host = TLUnitHost::get();
    const ObjectAttributeRef params = host != nullptr ? host->getGameParams() : ObjectAttributeRef();
    const ObjectAttributeRef list = params ? getChildObject(params, group, false) : ObjectAttributeRef();
    // Child by child: a name may hold a dot.
    return list ? getChildObject(list, name, false) : ObjectAttributeRef();
}

// A count of fragments as an integer; a count beyond the integer range is
// every integer's worth.
std::int32_t fragmentCount(double count)
{
    if (!(count > 0.0))
        return 0;
    if (count >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(count);
}

float directHitDamage(const TLCannonUnit::FlakShot& shot)
{
    const float damage = armouredCombatDamage(shot.targetArmour, 1, shot.explosiveWeight, shot.shellWeight,
                                              static_cast<std::int32_t>(shot.startSpeed));
    const float penetration = armourPenetration(shot.startSpeed, shot.calibre, shot.shellWeight);
    return 2.0f * shot.targetArmour <= penetration ? damage : 0.3f * damage;
}
}

float TLCannonUnit::computeFlakDamage(const FlakShot& shot)
{
    const double miss = OgreExt::Math::UnitRandom() * shot.bearingAccuracy * shot.distance;
    const double spread = shot.distance * shot.dispersion / 3.0;
    const float chance = hitProbability(static_cast<float>(miss), static_cast<float>(spread), shot.targetArea);
    if (OgreExt::Math::UnitRandom() < chance)
        return directHitDamage(shot);
    double count = 0.0;
    if (shot.proximityFuse)
    {
        const double off = OgreExt::Math::UnitRandom() * shot.rangeAccuracy;
        const double closeness = std::exp(-miss * miss / (2.0 * spread * spread)) * std::exp(-0.00125 * off * off);
        const double ratio = 5.0 * Ogre::Math::PI * spread / (shot.targetArea * closeness);
        // The fuse sets the shell off with the aircraft inside the cone of
        // its fragments: the burst is a hit.
        if (!(ratio > 1.0))
            return directHitDamage(shot);
        count = 25.0 * shot.shellWeight / (ratio - 1.0);
    }
    else
    {
        const double off = OgreExt::Math::UnitRandom();
        const double spreadOut = 15.0 * off * off + 3.0;
        count = shot.targetArea * shot.shellWeight * 200.0 / (4.0 * Ogre::Math::PI) / (spreadOut * spreadOut);
    }
    const std::int32_t fragments = fragmentCount(count);
    if (fragments == 0)
        return 0.0f;
    return armouredCombatDamage(shot.targetArmour, fragments, 0.0f, FRAGMENT_MASS, FRAGMENT_SPEED);
}

float TLCannonUnit::computeFlakDamage()
{
    if (Target == nullptr || mAmmoFromBase.empty())
        return UNKNOWN_SHELL_DAMAGE;
    // Proximity fuses ("_VT") come with the campaign's research of the
    // American side; outside a campaign no gun has them and the time-fused
    // shell is the one fired.
    const ObjectAttributeRef shell = flakParamsEntry("Ammos", mAmmoFromBase + "_Fr");
    if (!shell)
        return UNKNOWN_SHELL_DAMAGE;
    FlakShot shot;
    shot.distance = getPosition().distance(Target->getPosition());
    shot.shellWeight = static_cast<float>(ammoNumberValue(shell, "Weight") * 1000.0);
    shot.explosiveWeight = static_cast<float>(ammoNumberValue(shell, "WeightExplosive") * 1000.0);
    getFlakFireControl(shot.bearingAccuracy, shot.rangeAccuracy);
    shot.targetArea = Target->EPR;
    shot.targetArmour = Target->getArmour();
    shot.dispersion = mDispersion;
    shot.startSpeed = mStartSpeed;
    shot.calibre = mCaliber;
    return computeFlakDamage(shot);
}

void TLCannonUnit::getFlakFireControl(float& bearingAccuracy, float& rangeAccuracy) const
{
    bearingAccuracy = DEFAULT_BEARING_ACCURACY;
    rangeAccuracy = DEFAULT_RANGE_ACCURACY;
    const TLUnit* carrier = Parent != nullptr ? getTopParent() : this;
    const ObjectAttributeRef tree = TLAISupervisor::modificationsFor(getPlayerId());
    const ObjectAttributeRef ships = tree ? getChildObject(tree, "Ships", false) : ObjectAttributeRef();
    const ObjectAttributeRef kind = ships ? getChildObject(ships, carrier->TemplateName, false) : ObjectAttributeRef();
    const ObjectAttributeRef entry = kind ? getChildObject(kind, carrier->ModifyName, false) : ObjectAttributeRef();
    const std::string system =
        entry ? readChildValue<StringAttribute>(entry, "AAGunControl", std::string(), false, FLAK_LOG) : std::string();
    if (system.empty())
        return;
    const ObjectAttributeRef aim = flakParamsEntry("AimSystems", system);
    if (!aim)
    {
        logWarning(FLAK_LOG, "the fire control '" + system + "' of '" + carrier->TemplateName
                                 + "' is not among the aim systems; the gun fires without one");
        return;
    }
    bearingAccuracy = static_cast<float>(ammoNumberValue(aim, "BearingAccuracy") * 0.001);
    rangeAccuracy = static_cast<float>(ammoNumberValue(aim, "RangeAccuracy"));
}

bool TLCannonUnit::aimFlak(TLUnit& round, Ogre::Vector3& aim)
{
    const Ogre::Vector3 gun = getPosition();
    Ogre::Vector3 place = Target->getPosition();
    Ogre::Vector3 heading = Target->getSceneNode()->_getDerivedOrientation() * Ogre::Vector3::UNIT_X;
    const float distance = place.distance(gun);
    if (distance < FLAK_MIN_RANGE || distance > FLAK_MAX_RANGE)
        return false;
    const float damage = 2.0f * computeFlakDamage();
    float flight = mStartSpeed != 0.0f ? distance / mStartSpeed : 2.0f;
    if (flight < 0.0f)
        flight = 1.0f;
    // Without flight data an aircraft's speed is its velocity's.
    const TLPlaneUnitData* plane = Target->getPlaneData();
    const float travel = (plane != nullptr ? plane->getScaledLinSpeed() : Target->Speed.length()) * flight;
    const float lead = OgreExt::Math::RangeRandom(0.5f * travel, 1.5f * travel);
    heading.y = 0.0f;
    place += heading * lead;
    place.y += OgreExt::Math::RangeRandom(-100.0f, 400.0f);
    const float reach = place.distance(gun);
    const float burst = OgreExt::Math::RangeRandom(0.7f * reach, 1.3f * reach);
    if (burst < FLAK_MIN_RANGE)
        return false;
    round.setRangeExplosion(burst, "Flack", -1.0f, damage);
    round.setVisible(false);
    aim = place;
    return true;
}
