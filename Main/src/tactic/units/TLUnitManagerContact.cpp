// The two contact tests that units and their controllers ask every step:
// whether two units touch, and whether a unit has met the ground.

#include "TLTerrainManager.h"
#include "TLUnit.h"
#include "TLUnitAmmo.h"
#include "TLUnitComponent.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"

#include <OgreSceneNode.h>

namespace
{
// The box stays aligned to the world axes, so for a turned unit it encloses more than the unit
// itself. Without a scene node the box is returned in local coordinates.
Ogre::AxisAlignedBox worldBox(const TLUnit& unit)
{
    Ogre::AxisAlignedBox box = unit.BoundingBox;
    if (Ogre::SceneNode* node = unit.getSceneNode())
        box.transform(node->_getFullTransform());
    return box;
}

// Tests each mesh part of one unit against those of the other and stops at the first hit, so the
// cost grows with the product of both part counts.
bool meshPartsTouch(const TLUnit& a, const TLUnit& b, float margin)
{
    for (auto partA = a.componentsBegin(); partA != a.componentsEnd(); ++partA)
    {
        if ((*partA)->mPortKind != TLUnitComponent::PORT_MESH)
            continue;
        for (auto partB = b.componentsBegin(); partB != b.componentsEnd(); ++partB)
            if ((*partB)->mPortKind == TLUnitComponent::PORT_MESH
                && (*partA)->intersectsComponent(**partB, margin, false))
                return true;
    }
    return false;
}

constexpr std::uint32_t DROPPED_OR_TORPEDO = TLUnit::UF_TORPEDO | TLUnit::UF_DROPPED_ROUND;
}

// Goes from cheap to costly: bounding spheres first, then mesh parts or world boxes. A null unit
// stands for a bare point at position, which is otherwise ignored.
bool TLUnitManager::areUnitsIntersecting(const TLUnit* a, const TLUnit& b, float margin,
                                         const Ogre::Vector3& position, bool byComponents) const
{
    const Ogre::Vector3 from = a != nullptr ? a->getPosition() : position;
    const float reach = (a != nullptr ? a->BoundingRadius : 0.0f) + b.BoundingRadius + margin;
    // Radii of 10 and 5 with a margin of 2 give a reach of 17; a distance of exactly 17 is no
    // contact.
    if (!(from.distance(b.getPosition()) < reach))
        return false;
    // A point has neither parts nor a box, so the sphere test is final.
    if (a == nullptr)
        return true;
    if (byComponents)
        return meshPartsTouch(*a, b, margin);
    Ogre::AxisAlignedBox boxA = worldBox(*a);
    Ogre::AxisAlignedBox boxB = worldBox(b);
    if (margin > 0.0f && boxA.isFinite() && boxB.isFinite())
    {
        boxA.setMinimum(boxA.getMinimum() - Ogre::Vector3(margin));
        boxB.setMaximum(boxB.getMaximum() + Ogre::Vector3(margin));
    }
    return boxA.intersects(boxB);
}

// Rules out contact by height before asking the terrain. In a base battle a true answer has
// already applied casualties through metLand, so this is no free query to repeat.
bool TLUnitManager::isUnitIntersectWithLand(const TLUnit& unit) const
{
    if (!unit.IsIntersectionUnit)
        return false;
    const float height = unit.HeightOverLand;
    // At 0.1 or lower the unit counts as landed without any terrain test.
    if (height <= 0.1f)
        return metLand(unit);
    // Too high for the bounding sphere to reach down: a radius of 5 at height 8 ends here.
    if (std::abs(height) > unit.BoundingRadius)
        return false;
    if (theTLTerrainManager == nullptr)
        return false;
    const Ogre::Vector3& position = unit.getPosition();
    // For these rounds the terrain height at their position decides, not their shape: ground at or
    // below 0 is no contact.
    if ((unit.Flags & DROPPED_OR_TORPEDO) != 0)
        return theTLTerrainManager->getHeight(position.x, position.z) > 0.0f && metLand(unit);
    // metLand must stay last, since it has effects and may run only once contact is certain.
    return theTLTerrainManager->intersects(Ogre::Sphere(position, unit.BoundingRadius)) && unit.isTouchingLand()
           && metLand(unit);
}

// What lands on a base kills the people outside shelter around it.
bool TLUnitManager::metLand(const TLUnit& unit)
{
    TLUnitHost* host = TLUnitHost::get();
    if (host != nullptr && host->isBaseBattle())
    {
        // A unit without ammunition still reports, with an explosive weight of 0.
        const TLUnitAmmo* ammo = unit.findAmmo();
        host->applyExplosionCasualties(ammo != nullptr ? ammo->WeightExplosive : 0.0f);
    }
    return true;
}
