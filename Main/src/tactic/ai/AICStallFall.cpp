/*
 * Lets a stalled aircraft fall until it flies fast enough again. Each update lowers the nose and
 * the aircraft, works out the new speed from thrust, drag and gravity, and then flies on. The
 * speed reached is carried over to the next update, and the command ends, or is skipped at the
 * start, once the speed is clear of the minimum.
 */
#include "AICStallFall.h"

#include "AIFlightGeometry.h"
#include "TLPlaneUnitData.h"
#include "TreeValues.h"

#include <OgreSceneNode.h>

#include <algorithm>
#include <cmath>

namespace G = AIFlightGeometry;

namespace
{
const char* const STALL_TAG = "AICStallFall::update";

// The margin of a tenth keeps the aircraft from leaving the stall right at its limit: with a
// minimum of 50 it must exceed 55.
bool stallRecovered(const TLPlaneUnitData& plane)
{
    return plane.getScaledLinSpeed() > 1.1f * plane.staticValues.minSpeed;
}
}

int AICStallFall::onEvent(int event)
{
    const TLPlaneUnitData* plane = flightData();
    if (event == EVENT_STARTED && plane != nullptr && stallRecovered(*plane))
        return ANSWER_SKIP;
    return ANSWER_CONTINUE;
}

// k is negative, so the rotation lowers the nose and the shift goes down. The shift is per update,
// and dividing it by the step gives the sink rate per second.
void AICStallFall::dropNose(Ogre::SceneNode& node, TLPlaneUnitData& plane, float k) const
{
    const float dt = G::getCommandStep();
    const G::Vectors& v = G::compute(node, G::LEVEL_FORWARD);
    const Ogre::Radian heading = v.levelForward.angleBetween(Ogre::Vector3::UNIT_X);
    const Ogre::Vector3 axis = Ogre::Quaternion(heading, Ogre::Vector3::UNIT_Y) * Ogre::Vector3::UNIT_Z;
    G::rotateInWorld(node, dt * k, axis);
    node.translate(Ogre::Vector3(0.0f, 2.0f * k, 0.0f), Ogre::Node::TS_PARENT);
    plane.sinkRate = 2.0f * k / dt;
}

void AICStallFall::gainSpeed(const Ogre::SceneNode& node, TLPlaneUnitData& plane) const
{
    const TLPlaneUnitData::__static_values& data = plane.staticValues;
    const G::Vectors& v = G::compute(node, G::FORWARD | G::LEVEL_FORWARD);
    // Positive in a climb and negative in a dive, so that the weight term below slows the one and
    // speeds up the other.
    const float theta = G::signOf(v.forward.y) * v.levelForward.angleBetween(v.forward).valueRadians();
    // A standing aircraft would divide by nothing; its engine gives its most.
    const float speed = std::max(plane.getScaledLinSpeed(), 1e-3f);
    // Thrust falls with speed but is capped at 5 times the engine power. The two meet at a speed
    // of 150; at 300 the factor is 2.5.
    const float thrust =
        plane.rigidBody.throttle * std::min(5.0f * data.enginePower, 750.0f * data.enginePower / speed);
    const float drag = data.cx * data.skr + 0.3f * data.weaponsEpr;
    const float a = data.totalMass > 0.0f
                        ? (drag * speed * speed + thrust - data.totalMass * 9.81f * std::sin(theta)) / data.totalMass
                        : 0.0f;
    // Averages this step's acceleration with the last one's: 4 after 2 over 0.1 s adds 0.3. The
    // old value must be read before it is replaced below.
    const float next = plane.getLinSpeed() + 0.5f * (a + plane.rigidBody.previousSpeedDerivative) * G::getCommandStep();
    plane.setLinSpeed(std::max(next, 1.0f), STALL_TAG);
    plane.rigidBody.speed = plane.getScaledLinSpeed();
    plane.rigidBody.previousSpeedDerivative = a;
}

int AICStallFall::update()
{
    Ogre::SceneNode* node = flightNode();
    TLPlaneUnitData* plane = flightData();
    if (node == nullptr || plane == nullptr)
        return FINISHED;
    // A speed of zero or less means that none has been carried over yet, as with the -1 that load
    // falls back to.
    if (mPreviousSpeed > 0.0f)
        plane->setLinSpeed(mPreviousSpeed, STALL_TAG);
    const float minSpeed = plane->staticValues.minSpeed;
    // The slower the aircraft, the harder it falls: -0.1 at the minimum speed, -0.2 at half of it.
    // The floor of 3 bounds the fall near standstill.
    const float k = -0.1f * minSpeed / std::max(plane->getScaledLinSpeed(), 3.0f);
    // Goes before the speed, which depends on the new angle of the nose.
    dropNose(*node, *plane, k);
    gainSpeed(*node, *plane);
    plane->setEffectsEnabled(plane->getScaledLinSpeed() < 0.7f * minSpeed);
    flyOn();
    mPreviousSpeed = plane->getScaledLinSpeed();
    return stallRecovered(*plane) ? FINISHED : RUNNING;
}

const std::string& AICStallFall::getName() const
{
    static const std::string NAME = "AICStallFall";
    return NAME;
}

bool AICStallFall::save(const ObjectAttributeRef& node) const
{
    if (!node)
        return false;
    writeChildValue<FloatAttribute>(node, "PreviousSpeed", mPreviousSpeed);
    return saveJustFlyPart(node);
}

bool AICStallFall::load(const ObjectAttributeRef& node)
{
    if (!node)
        return false;
    mPreviousSpeed =
        static_cast<float>(readChildValue<FloatAttribute>(node, "PreviousSpeed", -1.0, false, "AICStallFall::load"));
    return true;
}
