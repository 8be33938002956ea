// Where the player's own bullets strike the ground or the sea.  Only the
// picture: the draws come from the local stream, so peers may show
// different impacts, or none.

#include "ConfigValues.h"
#include "OgreExt/Math.h"
#include "TLTerrainManager.h"
#include "TLUnit.h"
#include "TLUnitHost.h"

#include <OgrePlane.h>
#include <OgreRay.h>
#include <OgreSceneNode.h>

#include <cstdint>
#include <string>

namespace
{
constexpr std::uint8_t IMPACT_SWITCH_UNREAD = 255;
std::uint8_t impactSwitch = IMPACT_SWITCH_UNREAD;
// About one burst in five shows where it strikes.
constexpr float IMPACT_CHANCE = 0.2f;
// Below this a point on land is at the waterline: it splashes.
constexpr float SHORE_HEIGHT = 0.1f;
// Each impact lands up to this far off the line of fire, along x and z.
constexpr float IMPACT_SPREAD = 1.0f;

// Read once per run, as the settings screen does not change it; missing is off.
bool gunImpactsShown()
{
    if (impactSwitch == IMPACT_SWITCH_UNREAD)
    {
        const TLUnitHost* host = TLUnitHost::get();
        const AttributeRef value =
            host != nullptr ? host->getConfigValue("TLevel.BulletsFromAirToLand") : AttributeRef();
        impactSwitch = getSwitchValue(value, false) ? 1 : 0;
    }
    return impactSwitch != 0;
}

// The first land along the ray, else the sea; false when the ray never
// comes down to the sea.
bool findGunImpact(const Ogre::Ray& ray, Ogre::Vector3& point)
{
    const std::pair<bool, Ogre::Real> sea = ray.intersects(Ogre::Plane(Ogre::Vector3::UNIT_Y, 0.0f));
    if (!sea.first)
        return false;
    point = ray.getPoint(sea.second);
    point.y = 0.0f;
    if (theTLTerrainManager != nullptr)
    {
        const TLRayHit land = theTLTerrainManager->rayIntersect(ray, true);
        if (land.first)
            point = ray.getPoint(land.second);
    }
    return true;
}
}

void TLUnit::resetGunImpactSetting()
{
    impactSwitch = IMPACT_SWITCH_UNREAD;
}

void TLUnit::showGunImpact()
{
    if (!gunImpactsShown() || OgreExt::Math::UnitRandomNoNet() > IMPACT_CHANCE)
        return;
    const TLUnit* top = getTopParent();
    if (top == nullptr || (top->Flags & UF_PLAYER_FLOWN) == 0)
        return;
    // The gun's own orientation is relative to what carries it.
    const Ogre::Ray ray(getPosition(), mRootUnitNode->_getDerivedOrientation() * Ogre::Vector3::UNIT_X);
    Ogre::Vector3 point;
    if (!findGunImpact(ray, point) || point == Ogre::Vector3::ZERO)
        return;
    std::string effect = "GunLand";
    if (point.y < 0.0f)
        point.y = 0.0f;
    if (point.y < SHORE_HEIGHT)
        effect = "GunWater";
    point.x += OgreExt::Math::RangeRandomNoNet(-IMPACT_SPREAD, IMPACT_SPREAD);
    point.z += OgreExt::Math::RangeRandomNoNet(-IMPACT_SPREAD, IMPACT_SPREAD);
    if (TLUnitHost* host = TLUnitHost::get())
        host->createExplosion(effect, point, 1.0f, std::string(), -1, 0.0f);
}
