#include "AIOGuidedMissileAttack.h"

#include "TLShotQuery.h"
#include "TLUnit.h"
#include "TLUnitManager.h"

#include <OgreSceneNode.h>
#include <OgreSphere.h>

namespace
{
constexpr float GUIDED_DIVE_DISTANCE = 2500.0f;
// How far along the nose a missile is trusted to find the target.
constexpr float NOSE_RAY_LENGTH = 10000.0f;
}

const std::string& AIOGuidedMissileAttack::getName() const
{
    static const std::string NAME = "AIOGuidedMissileAttack";
    return NAME;
}

void AIOGuidedMissileAttack::buildPlan()
{
    AIOMissileAttack::buildPlan();
    setSalvo(false);
}

float AIOGuidedMissileAttack::baseDiveDistance() const { return GUIDED_DIVE_DISTANCE; }

bool AIOGuidedMissileAttack::checkDirection()
{
    if (tooLowToAim())
        return true;
    const TLUnit* unit = getUnit();
    TLUnit* target = getTarget();
    if (unit == nullptr || target == nullptr || theTLUnitManager == nullptr)
        return false;
    // The shot test against the target alone: no shooter to turn the ray,
    // no flags to pass.
    TLShotQuery query;
    query.ray = Ogre::Ray(unit->getPosition(), unit->getOrientation() * Ogre::Vector3::UNIT_X);
    query.filterByMask = false;
    if (!theTLUnitManager->shotHits(*target, query))
        return false;
    const Ogre::Sphere bounds(target->getSceneNode()->_getDerivedPosition(), target->BoundingRadius);
    if (query.ray.intersects(bounds).second > NOSE_RAY_LENGTH)
        return false;
    setNoDrop(false);
    return true;
}
