#include "TLDeepBombUnitController.h"

#include "TLUnit.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"

#include "OgreExt/Math.h"
#include "OgreExt/ParticleSystems.h"

#include <OgreMath.h>
#include <OgreSceneNode.h>

#include <cmath>
#include <string>

namespace
{
const Ogre::Vector3 DEPTH_CHARGE_GRAVITY(0.0f, -9.81f, 0.0f);
constexpr int DEPTH_CHARGE_DRAG_FIRST_STEP = 10;
constexpr int DEPTH_CHARGE_DRAG_LAST_STEP = 29;
constexpr float DEPTH_CHARGE_SIDEWAYS_DRAG = 0.995f;
// The sinking speed is 2.5 times a draw in this range, in m/s.
constexpr float SINK_DRAW_LOW = 3.0f;
constexpr float SINK_DRAW_HIGH = 20.0f;
constexpr float SINK_SCALE = -2.5f;
// Within this of its height over the land a charge still lies where it was released.
constexpr float RELEASE_BAND = 0.1f;
}

void TLDeepBombUnitController::setSpray(const std::vector<Ogre::ParticleSystem*>& systems, bool on)
{
    for (Ogre::ParticleSystem* system : systems)
        if (OgreExt::ParticleSystems::isEnabled(system) != on)
            OgreExt::ParticleSystems::setEnabled(system, on);
}

void TLDeepBombUnitController::spin(TLUnit& unit, float dt)
{
    Ogre::SceneNode* node = unit.getSceneNode();
    node->roll(Ogre::Degree(unit.Rotation.x * dt));
    node->pitch(Ogre::Degree(unit.Rotation.y * dt));
    node->yaw(Ogre::Degree(unit.Rotation.z * dt));
}

void TLDeepBombUnitController::update(TLUnit* unit, float dt)
{
    spin(*unit, dt);
    if (unit->getPosition().y < WATER_LEVEL)
        sink(*unit, dt);
    else
        fall(*unit, dt);
}

void TLDeepBombUnitController::sink(TLUnit& unit, float dt)
{
    const float depth = std::fabs(unit.getPosition().y - WATER_LEVEL);
    setSpray(unit.getParticleSystemsOf(SPRAY_PART), depth <= SPRAY_BAND);
    unit.setPosition(unit.getPosition() + unit.Speed * dt);
    // Within one second's sinking of its target it bursts.
    if (theTLUnitManager != nullptr &&
        unit.Speed.squaredLength() >= (unit.getTargetPosition() - unit.getPosition()).squaredLength())
        theTLUnitManager->makeDeepBombExplosion(unit);
}

void TLDeepBombUnitController::fall(TLUnit& unit, float dt)
{
    if (!fallThroughAir(unit, dt) || unit.getPosition().y >= WATER_LEVEL)
        return;
    // The one draw peers share for a charge: its speed under water.
    unit.Speed = Ogre::Vector3(0.0f, SINK_SCALE, 0.0f) * OgreExt::Math::RangeRandom(SINK_DRAW_LOW, SINK_DRAW_HIGH);
    // It bursts within a second's sinking of its target; without one, a
    // second below where it entered.
    unit.setTargetPosition(unit.getPosition() + unit.Speed);
    if (TLUnitHost* host = TLUnitHost::get())
        host->createExplosion("TorpedoFall", Ogre::Vector3(unit.getPosition().x, 0.0f, unit.getPosition().z), 1.0f,
                              std::string(), -1, 0.0f);
}

bool TLDeepBombUnitController::fallThroughAir(TLUnit& unit, float dt)
{
    Ogre::Vector3 velocity = unit.Speed;
    const int count = unit.LifetimeFramesCount;
    if (count >= DEPTH_CHARGE_DRAG_FIRST_STEP && count <= DEPTH_CHARGE_DRAG_LAST_STEP)
    {
        velocity.x *= DEPTH_CHARGE_SIDEWAYS_DRAG;
        velocity.z *= DEPTH_CHARGE_SIDEWAYS_DRAG;
    }
    velocity += DEPTH_CHARGE_GRAVITY * dt;
    unit.Speed = velocity;
    const float before = unit.getPosition().y;
    unit.setPosition(unit.getPosition() + velocity * dt);
    // A body dropped onto land bursts there; one still lying where it was
    // released is not tested yet.
    if (std::fabs(before - unit.HeightOverLand) > RELEASE_BAND && theTLUnitManager != nullptr &&
        theTLUnitManager->isUnitIntersectWithLand(unit))
    {
        unit.bombMakeExploByWaterOrLand(true);
        return false;
    }
    for (Ogre::ParticleSystem* system : unit.getParticleSystemsOf(SPRAY_PART))
        OgreExt::ParticleSystems::setEnabled(system, false);
    return true;
}
