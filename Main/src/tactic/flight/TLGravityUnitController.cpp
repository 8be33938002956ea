#include "TLGravityUnitController.h"

#include "TLUnit.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"
#include "TLUnitTemplateInfo.h"

#include "OgreExt/Math.h"

#include <OgreMath.h>
#include <OgreSceneNode.h>

#include <cstdint>

namespace
{
const Ogre::Vector3 FREE_FALL_GRAVITY(0.0f, -9.81f, 0.0f);
// Bombs this strong are slowed by their parachute.
const Ogre::Vector3 HEAVY_BOMB_GRAVITY(0.0f, -4.0f, 0.0f);
constexpr float HEAVY_BOMB_POWER = 1000000.0f;
constexpr float HEAVY_BOMB_DRAG = 0.995f;
constexpr int HEAVY_BOMB_DRAG_LAST_STEP = 300;
// Sideways drag on a freshly released body, for these lifetime steps.
constexpr int DRAG_FIRST_STEP = 10;
constexpr int DRAG_END_STEP = 30;
constexpr float SIDEWAYS_DRAG = 0.995f;
// A bomb clears its aircraft's belly during its first steps.
constexpr int EJECTION_END_STEP = 20;
constexpr float EJECTION_PER_STEP = 0.25f;
// The miss is spread in hundredths over these lifetime steps.
constexpr int MISS_FIRST_STEP = 30;
constexpr int MISS_END_STEP = 130;
// Degrees a dropped bomb spins about its long axis per lifetime step.
constexpr float SPIN_PER_STEP = 5.0f;
// Held with the debug controls on, it slows every fall down to a crawl.
constexpr int SLOW_MOTION_KEY = 156;
constexpr float SLOW_MOTION_STEP = 0.0002f;
// Without a level there is only sea, far below anything that falls.
constexpr float FALL_NO_GROUND = -1000.0f;

// A burst in the air sets off one to four more flashes around it, later.
constexpr float BURST_INNER_RADIUS = 15.0f;
constexpr float BURST_FOLLOW_UPS_LOW = 1.0f;
constexpr float BURST_FOLLOW_UPS_HIGH = 4.99f;
const Ogre::Vector3 BURST_SPREAD(60.0f, 30.0f, 60.0f);
constexpr float BURST_DELAY_LOW = 0.3f;
constexpr float BURST_DELAY_HIGH = 1.0f;
// What a body's distance to its burst becomes once it has burst.
constexpr float BURST_SPENT = -100.0f;
constexpr std::int32_t COLLISION_DEATH = 2;

bool isParachuteBomb(const TLUnit& unit)
{
    const TLUnitTemplateInfo* info = unit.getTemplateParams();
    return info != nullptr && info->ExploPower > HEAVY_BOMB_POWER;
}
}

void TLGravityUnitController::update(TLUnit* unit, float dt)
{
    const TLUnitHost* host = TLUnitHost::get();
    if (host != nullptr && host->getDebugControlUnits() && host->isKeyDown(SLOW_MOTION_KEY))
        dt = SLOW_MOTION_STEP;
    const bool heavy = isParachuteBomb(*unit);
    accelerate(*unit, heavy, dt);
    const Ogre::Vector3 step = mVelocity * dt;
    turn(*unit, step, heavy, dt);
    unit->setPosition(unit->getPosition() + step);
    // Only bombs and aircraft end by bursting or hitting the ground; a
    // crash of this step (the dive into the sea) has ended them already.
    if (!unit->UnitIsCrashed && (unit->Flags & (TLUnit::UF_DROPPED_ROUND | TLUnit::UF_IS_PLANE)) != 0)
    {
        if ((unit->Flags & TLUnit::UF_DROPPED_ROUND) != 0 && !unit->UnitWhoThrowBombIsAir)
            unit->updateBombPath(unit->getSceneNode()->getPosition());
        if (burstInAir(*unit, step))
            return;
        hitGround(*unit);
    }
    // Debris that has sunk into the ground stays there.
    if (unit->TemplateName == "debris_unit")
    {
        const Ogre::Vector3& at = unit->getPosition();
        const float ground = host != nullptr ? host->getTerrainHeight(at.x, at.z) : FALL_NO_GROUND;
        if (at.y < ground)
            unit->setController(nullptr);
    }
}

void TLGravityUnitController::accelerate(TLUnit& unit, bool heavy, float dt)
{
    const int count = unit.LifetimeFramesCount;
    mVelocity = unit.Speed;
    if (count >= DRAG_FIRST_STEP && count < DRAG_END_STEP)
    {
        mVelocity.x *= SIDEWAYS_DRAG;
        mVelocity.z *= SIDEWAYS_DRAG;
    }
    if ((unit.Flags & TLUnit::UF_DROPPED_ROUND) != 0 && count < EJECTION_END_STEP)
    {
        const TLUnit* dropper = unit.getUnitWhoThrowBomb();
        // The derived orientation is brought up to date on demand, so a
        // dropper moved earlier in this step pushes along its new belly.
        if (dropper != nullptr && (dropper->Flags & TLUnit::UF_IS_PLANE) != 0)
            mVelocity += dropper->getSceneNode()->_getDerivedOrientation() * Ogre::Vector3::NEGATIVE_UNIT_Y *
                         EJECTION_PER_STEP;
    }
    if (heavy && count > DRAG_END_STEP && count <= HEAVY_BOMB_DRAG_LAST_STEP)
        mVelocity = unit.Speed * HEAVY_BOMB_DRAG;
    if (count >= MISS_FIRST_STEP && count < MISS_END_STEP)
        mVelocity += unit.MissVector / 100.0f;
    mVelocity += (heavy ? HEAVY_BOMB_GRAVITY : FREE_FALL_GRAVITY) * dt;
    unit.Speed = mVelocity;
}

void TLGravityUnitController::turn(TLUnit& unit, const Ogre::Vector3& step, bool heavy, float dt)
{
    Ogre::SceneNode* node = unit.getSceneNode();
    mRotation = unit.Rotation;
    if (mRotation != Ogre::Vector3::ZERO)
    {
        node->roll(Ogre::Degree(mRotation.x * dt));
        // A ship's wreck only lists; it neither pitches nor turns.
        if ((unit.Flags & TLUnit::UF_SHIP) == 0)
        {
            node->pitch(Ogre::Degree(mRotation.y * dt));
            node->yaw(Ogre::Degree(mRotation.z * dt));
        }
    }
    if ((unit.Flags & TLUnit::UF_DROPPED_ROUND) == 0)
        return;
    const bool missile = (unit.Flags & TLUnit::UF_MISSILE) != 0;
    const Ogre::Vector3 path = (missile ? step : mVelocity).normalisedCopy();
    // The shortest turn onto -X has no defined axis.
    node->setOrientation(path == Ogre::Vector3::NEGATIVE_UNIT_X ? Ogre::Quaternion::IDENTITY
                                                                : Ogre::Vector3::UNIT_X.getRotationTo(path));
    if (!missile && !heavy)
        node->pitch(Ogre::Degree(Ogre::Math::Sign(unit.RandomNumber) * unit.LifetimeFramesCount * SPIN_PER_STEP));
}

bool TLGravityUnitController::burstInAir(TLUnit& unit, const Ogre::Vector3& step)
{
    if (unit.LastBombDistanceToExplo <= 0.0f)
        return false;
    const float left = unit.LastBombDistanceToExplo - step.length();
    if (left >= 0.0f)
    {
        unit.LastBombDistanceToExplo = left;
        return false;
    }
    // The follow-up flashes only change the picture: they draw from the
    // local stream.
    const Ogre::Vector3 at = unit.getPosition();
    if (theTLUnitManager != nullptr)
        theTLUnitManager->makeGlobalBombExplosion(at, unit.BombRangeExplosionRadius, unit.BombRangeExplosionDamage,
                                                  BURST_INNER_RADIUS, false, nullptr, unit.mUnitWhoThrowBombPlayerId);
    TLUnitHost* host = TLUnitHost::get();
    if (host != nullptr)
        host->createExplosion(unit.BombRangeExplosionSFX, at, 1.0f, unit.Name, unit.mUnitWhoThrowBombPlayerId, 0.0f);
    const int followUps =
        static_cast<int>(OgreExt::Math::RangeRandomNoNet(BURST_FOLLOW_UPS_LOW, BURST_FOLLOW_UPS_HIGH));
    for (int i = 0; i < followUps; ++i)
    {
        const float x = OgreExt::Math::RangeRandomNoNet(-BURST_SPREAD.x, BURST_SPREAD.x);
        const float y = OgreExt::Math::RangeRandomNoNet(-BURST_SPREAD.y, BURST_SPREAD.y);
        const float z = OgreExt::Math::RangeRandomNoNet(-BURST_SPREAD.z, BURST_SPREAD.z);
        const float delay = OgreExt::Math::RangeRandomNoNet(BURST_DELAY_LOW, BURST_DELAY_HIGH);
        if (host != nullptr)
            host->createExplosion(unit.BombRangeExplosionSFX, at + Ogre::Vector3(x, y, z), 1.0f, unit.Name,
                                  unit.mUnitWhoThrowBombPlayerId, delay);
    }
    unit.makeMeDead(false, "TLGravityUnitController::update", unit.getPlayerId(), COLLISION_DEATH);
    unit.LastBombDistanceToExplo = BURST_SPENT;
    unit.Flags |= TLUnit::UF_REMOVE;
    return true;
}

void TLGravityUnitController::hitGround(TLUnit& unit)
{
    if (unit.UnitAlreadyShowGroundExplo)
        return;
    const Ogre::Vector3 at = unit.getPosition();
    const TLUnitHost* host = TLUnitHost::get();
    const float ground = host != nullptr ? host->getTerrainHeight(at.x, at.z) : FALL_NO_GROUND;
    const bool onLand = theTLUnitManager != nullptr && theTLUnitManager->isUnitIntersectWithLand(unit);
    if (!onLand && !(unit.isDead() && ground > at.y))
        return;
    unit.bombMakeExploByWaterOrLand(true);
    if (theTLUnitManager != nullptr)
    {
        const TLUnitTemplateInfo* info = unit.getTemplateParams();
        const TLUnitTemplateInfo& params = info != nullptr ? *info : TLUnitManager::getDefaultTemplateInfo();
        theTLUnitManager->makeGlobalBombExplosion(Ogre::Vector3(at.x, ground, at.z), params.DamageRadius,
                                                  params.ExploPower, 0.0f, false, nullptr,
                                                  unit.mUnitWhoThrowBombPlayerId);
    }
    unit.makeMeDead(false, "TLGravityUnitController::update, _S(TLUnitManager).isUnitIntersectWithLand (unit)",
                    unit.getPlayerId(), 0);
    unit.hide(1);
}
