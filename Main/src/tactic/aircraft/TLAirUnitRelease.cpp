/*
 * Decides when an aircraft lets go of bombs, torpedoes and missiles. attackStep works on an
 * ordered point or, given a zero point, on the lead position of the current target, and chooses
 * between a torpedo run and a bomb test. Both shift the aim point in computeReleasePoint for
 * target motion and pilot error, then ask predictImpact where a release made now would come down.
 * LastReleaseDistanceSq carries the miss from one bomb test to the next, so a drop depends on
 * earlier steps. Missiles take a separate path, launchMissileAtTarget, which needs the nose to
 * point at the target.
 */
#include "TLAirUnit.h"

#include "OgreExt/Math.h"
#include "LevelDistance.h"
#include "TLBombFall.h"
#include "TLMissileUnit.h"
#include "TLPlaneUnitData.h"
#include "TLShip.h"
#include "TLStaticObjectManager.h"
#include "TLUnitAmmo.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"
#include "TLUnitTemplateInfo.h"

#include <OgreMath.h>
#include <OgreRay.h>
#include <OgreSphere.h>

#include <algorithm>
#include <cmath>

namespace
{
constexpr float MAX_TARGET_LEAD = 1300.0f;
constexpr float MAX_TORPEDO_RUN = 1400.0f;
constexpr float DEFAULT_TORPEDO_SPEED = 22.0f;
constexpr float TORPEDO_AIM_HEIGHT = 50.0f;
constexpr float TORPEDO_PICK_HEIGHT = 10000.0f;

// Unit motion, the fall of a bomb included, counts 0.02 s per logic step,
// so a ship's advance per step is a fiftieth of its speed per second.
constexpr float MOTION_STEPS_PER_SECOND = 50.0f;

float bomberAccuracy() { return theTLUnitManager != nullptr ? theTLUnitManager->BomberAccuracy : 150.0f; }

float terrainHeightAt(const Ogre::Vector3& point)
{
    const TLUnitHost* host = TLUnitHost::get();
    // Without a host the ground reads as far below zero, so the release tests take every point for
    // water.
    return host != nullptr ? host->getTerrainHeight(point.x, point.z) : -1000.0f;
}

// A torpedo dropped onto a pier or a building over the water would never
// run: a standing building straight above or below the point stops it.
bool buildingStandsOn(const Ogre::Vector3& point)
{
    if (theTLStaticObjectManager == nullptr)
        return false;
    const Ogre::Ray down(Ogre::Vector3(point.x, TORPEDO_PICK_HEIGHT, point.z), Ogre::Vector3::NEGATIVE_UNIT_Y);
    return theTLStaticObjectManager->pickObjectOnRay(down).second != nullptr;
}

// How far the target travels per second of a bomb's fall: a ship by its
// own speed values, anything else by its velocity.
float targetSpeedOf(const TLUnit& target)
{
    // CurSpeed times the multiplier is an advance per step: 0.2 per step gives 10 per second.
    if (const auto* ship = dynamic_cast<const TLShip*>(&target))
        return ship->SpeedMultiplierByHealthAndProf * ship->CurSpeed * MOTION_STEPS_PER_SECOND;
    return target.Speed.length();
}

struct MissileReach
{
    // Multiplies the target's BoundingRadius into the sphere that the nose ray must hit.
    float radiusScale;
    std::int32_t reloadSteps;
};

MissileReach missileReachOf(std::int32_t refinedKind)
{
    switch (refinedKind)
    {
    case TLUnitAmmo::AK_MISSILE_IR:
        return {1.3f, 2};
    case TLUnitAmmo::AK_MISSILE_RADAR:
    case TLUnitAmmo::AK_PILOTED:
        return {2.0f, 200};
    case TLUnitAmmo::AK_MISSILE_PASSIVE:
        return {1.8f, 1000};
    default:
        return {1.5f, 1000};
    }
}
// The release leaves along the nose at the flight speed, whatever velocity
// the last step left behind; the aircraft's own is back afterwards.
class NoseVelocityScope
{
public:
    // mSaved is filled before the body overwrites Speed, and the destructor restores it on every
    // way out of the scope.
    explicit NoseVelocityScope(TLUnit& unit) : mUnit(unit), mSaved(unit.Speed)
    {
        unit.Speed = unit.getOrientation() * Ogre::Vector3::UNIT_X * unit.getSpeed();
    }
    ~NoseVelocityScope() { mUnit.Speed = mSaved; }
    NoseVelocityScope(const NoseVelocityScope&) = delete;
    NoseVelocityScope& operator=(const NoseVelocityScope&) = delete;

private:
    TLUnit& mUnit;
    Ogre::Vector3 mSaved;
};
} // namespace

Ogre::Vector3 TLAirUnit::predictImpact(bool retarded)
{
    const NoseVelocityScope nose(*this);
    return calcBombImpactPoint(this, retarded);
}

void TLAirUnit::attackStep(const Ogre::Vector3& point)
{
    if (!hasAnyAmmo())
    {
        attackUnit(nullptr, false);
        stopAttackPosition(true);
        return;
    }
    Ogre::Vector3 p = point;
    // A zero vector stands for "no point ordered", so the target's lead position takes its place.
    if (p == Ogre::Vector3::ZERO && Target != nullptr)
        p = getLeadPosition(*Target);
    // This tests point, not p, because p may have just been replaced by the lead position. An
    // ordered point therefore never starts a torpedo run.
    if (point == Ogre::Vector3::ZERO && Target != nullptr && !Target->isGround() && !getCurrentBombName(false).empty()
        && TimeToReloadTorpedo < 1)
    {
        torpedoRun(p);
        return;
    }
    if (!getCurrentBombName(true).empty() && TimeToReloadBomb < 1 && OgreExt::Math::UnitRandom() < 0.8f)
    {
        // The negative run speed switches off the run time through the water, leaving only the
        // fall time.
        computeReleasePoint(Target, p, -10.0f);
        if (isReleasePointReached(p, false))
            dropBomb();
    }
}

void TLAirUnit::torpedoRun(Ogre::Vector3 p)
{
    const TLUnitTemplateInfo* torpedo = TLUnitManager::getTemplateInfo(getCurrentBombName(false));
    const float runSpeed =
        torpedo != nullptr && torpedo->TorpedoSpeed >= 1.0f ? torpedo->TorpedoSpeed : DEFAULT_TORPEDO_SPEED;
    computeReleasePoint(Target, p, runSpeed);
    p.y = TORPEDO_AIM_HEIGHT;
    // Within 3000 the low clamp lets the floor fall to 20, so the aim height of 50 stands over
    // water. Farther out the normal floor holds the aircraft higher.
    clampHeight(p, levelDistance(getPosition(), p) < 3000.0f);
    moveToPoint(p, false);
    TargetPos = p;
    MovePoint = p;
    if (OgreExt::Math::UnitRandom() >= 0.1f || !isTargetInSector(Ogre::Math::PI / 15.0f, p))
        return;
    const float k = std::min(std::max(getSkill(), 0.01f), 0.99f);
    // Skilled pilots close in further before dropping: k 0.5 with RandomNumber 0.5 gives 1200 -
    // 0.5 * 500 * 0.8 = 1000, while k 0.99 with RandomNumber 1 gives 705.
    float dropDistance = 1200.0f - k * 500.0f * std::max(RandomNumber, 0.8f);
    if (DistanceType == 2)
        dropDistance *= 0.85f;
    else if (DistanceType == 3)
        dropDistance *= 0.7f;
    if (levelDistance(getPosition(), p) >= dropDistance)
        return;
    const Ogre::Vector3 impact = predictImpact(false);
    // The torpedo must come down in water clear of buildings, and the aircraft must be below a
    // height of 251.
    if (terrainHeightAt(impact) < 0.0f && std::fabs(getPosition().y + 1.0f) < 252.0f && !buildingStandsOn(impact))
        launchAmmo();
}

void TLAirUnit::computeReleasePoint(const TLUnit* target, Ogre::Vector3& p, float runSpeed)
{
    const Ogre::Vector3& own = getPosition();
    // Nothing can fall up to the aim point, so p stays unshifted.
    if (own.y < p.y)
        return;
    float t = 0.0f;
    {
        const NoseVelocityScope nose(*this);
        t = calcBombFallTime(this, false);
    }
    // The target also moves while the torpedo runs: 660 left to run at 22 per second adds 30
    // seconds to the fall time.
    if (runSpeed > 0.0f)
        t += std::min(levelDistance(predictImpact(false), p), MAX_TORPEDO_RUN) / runSpeed;
    if (target != nullptr && target->isMoving())
    {
        const Ogre::Vector3 forward = target->getOrientation() * Ogre::Vector3::UNIT_X;
        Ogre::Vector3 lead = forward * targetSpeedOf(*target) * t + forward * 10.0f * RandomNumber;
        lead.y = 0.0f;
        if (lead.length() > MAX_TARGET_LEAD)
            lead = lead.normalisedCopy() * MAX_TARGET_LEAD;
        p += lead;
    }
    const float k = std::max(1.0f - getSkill(), 0.1f);
    // The error grows with height and shrinks with skill: accuracy 150, height 1000 and skill 0.5
    // give 75. The floor of 0.1 on k leaves even the best pilot 15 there.
    const float error = bomberAccuracy() * own.y * k * 0.001f;
    float whole = 0.0f;
    // The fraction left from 100 * RandomNumber picks the direction: 0.1234 gives 12.34, hence
    // 0.34 of a half turn. No new draw is made.
    const float angle = Ogre::Math::PI * std::modf(100.0f * RandomNumber, &whole);
    p += Ogre::Vector3(std::cos(angle), 0.0f, std::sin(angle)) * error;
}

bool TLAirUnit::isReleasePointReached(const Ogre::Vector3& p, bool overWaterOnly)
{
    const std::string current = findAmmo() != nullptr ? findAmmo()->CurrentAvailableBomb : std::string();
    const Ogre::Vector3 impact = predictImpact(current == "bomb_US_NU2000" || current == "bomb_nuclear");
    if (overWaterOnly && terrainHeightAt(impact) >= 0.0f)
        return false;
    Ogre::Vector3 miss = impact - p;
    const TLUnitTemplateInfo* info = getTemplateParams();
    // Height is left out of the miss; a deep bomb counts a fixed 20 instead, which adds 400 to the
    // square.
    miss.y = info != nullptr && info->IsDeepBomb ? -20.0f : 0.0f;
    const float squared = miss.squaredLength();
    const float accuracy = bomberAccuracy();
    // Releases once the miss starts to grow again, just past the closest approach. With accuracy
    // 150, misses of 120, 60 and 70 store the first two and release on the third.
    if (squared < accuracy * accuracy && squared > LastReleaseDistanceSq)
        return true;
    LastReleaseDistanceSq = squared;
    return false;
}

void TLAirUnit::launchMissileAtTarget()
{
    TLUnitAmmo* ammo = mUnitAmmo;
    // The reload count must have dropped below zero; zero itself still blocks the launch.
    if (Target == nullptr || TimeToReloadAARocket >= 0 || ammo == nullptr)
        return;
    const std::int32_t kind = ammo->getAmmoNameClass(false);
    const bool missileKind = kind <= TLUnitAmmo::AK_MISSILE_PASSIVE || kind == TLUnitAmmo::AK_PILOTED;
    const std::string name = ammo->CurrentAvailableBomb;
    if (!missileKind || name.empty())
        return;
    const MissileReach reach = missileReachOf(ammo->getAmmoNameClass(true));
    const Ogre::Ray nose(getPosition(), getOrientation() * Ogre::Vector3::UNIT_X);
    const Ogre::Sphere around(getLeadPosition(*Target), Target->BoundingRadius * reach.radiusScale);
    if (!nose.intersects(around).first)
        return;
    const bool airToAir = carriesAirToAirMissile();
    // Refuses an air-to-air missile against a ship, and any other missile against a target that is
    // not one.
    if (airToAir == Target->isShip())
        return;
    TLUnit* dropped = ammo->dropAmmo(name);
    if (auto* missile = dynamic_cast<TLMissileUnit*>(dropped))
    {
        missile->setUnitWhoThrowBomb(this);
        missile->initFlight(true);
    }
    // The reload starts even when dropAmmo returned no missile.
    TimeToReloadAARocket = reach.reloadSteps;
}
