#include "TLGravityUnitController.h"

#include "TLUnit.h"
#include "TLUnitHost.h"
#include "TLUnitTemplateInfo.h"

#include <OgreMath.h>
#include <OgreSceneNode.h>

#include <cstdint>

namespace
{
const Ogre::Vector3 GRAVITY(0.0f, -9.81f, 0.0f);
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
// Bit 14 marks a missile.
constexpr std::uint32_t MISSILE = TLUnit::UF_NO_SURFACE_EXPLOSION;
// Held with the debug controls on, it slows every fall down to a crawl.
constexpr int SLOW_MOTION_KEY = 156;
constexpr float SLOW_MOTION_STEP = 0.0002f;

bool isHeavyBomb(const TLUnit& unit)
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
    const bool heavy = isHeavyBomb(*unit);
    accelerate(*unit, heavy, dt);
    const Ogre::Vector3 step = mVelocity * dt;
    turn(*unit, step, heavy, dt);
    unit->setPosition(unit->getPosition() + step);
    // Debris that has sunk into the ground stays there.
    if (unit->TemplateName == "debris_unit")
    {
        const Ogre::Vector3& at = unit->getPosition();
        const float ground = host != nullptr ? host->getTerrainHeight(at.x, at.z) : -1000.0f;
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
    mVelocity += (heavy ? HEAVY_BOMB_GRAVITY : GRAVITY) * dt;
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
    const bool missile = (unit.Flags & MISSILE) != 0;
    const Ogre::Vector3 path = (missile ? step : mVelocity).normalisedCopy();
    // The shortest turn onto -X has no defined axis.
    node->setOrientation(path == Ogre::Vector3::NEGATIVE_UNIT_X ? Ogre::Quaternion::IDENTITY
                                                                : Ogre::Vector3::UNIT_X.getRotationTo(path));
    if (!missile && !heavy)
        node->pitch(Ogre::Degree(Ogre::Math::Sign(unit.RandomNumber) * unit.LifetimeFramesCount * SPIN_PER_STEP));
}
