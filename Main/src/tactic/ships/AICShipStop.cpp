/*
 * Runs the order that takes the way off a ship. The start event reads the ship's speed, fixes its
 * sign and then drops the routes. Each update after that takes a slice off the speed, moves the
 * ship along its heading and compares signs to see whether it has come to rest. Speed,
 * deceleration and sign are the state update works from, and save and load carry them.
 */
#include "AICShipStop.h"

#include "TLShip.h"
#include "TreeValues.h"

namespace
{
// The AI commands' time step.
constexpr float SHIP_STOP_STEP = 0.02f;

float shipStopSign(float value) { return value > 0.0f ? 1.0f : value < 0.0f ? -1.0f : 0.0f; }
}

TLShip* AICShipStop::ship() const { return dynamic_cast<TLShip*>(getUnit()); }

int AICShipStop::onEvent(int event)
{
    if (event == EVENT_STARTED)
        start();
    return ANSWER_CONTINUE;
}

void AICShipStop::start()
{
    TLShip* owner = ship();
    if (owner == nullptr)
        return;
    mDeceleration = DECELERATION;
    float direction = owner->isStay() ? 0.0f : 1.0f;
    // A ship backing away or turning on the spot has no way on to coast with.
    if (owner->IsMoveBack || owner->IsRotatingAndNotMoving)
        direction = 0.0f;
    // getSpeed is per step, and a second holds 50 steps of 0.02 s. A speed of 0.1 becomes 5 metres
    // per second, which at 0.05 a step takes about 100 steps, or two seconds, to lose.
    mSpeed = owner->getSpeed() * 50.0f * direction;
    mSign = shipStopSign(mSpeed);
    mPosition = owner->getBasePosition();
    // Comes last, so that the speed and stay state above are those the ship had before the order.
    owner->stop(1, 1);
}

int AICShipStop::update()
{
    TLShip* owner = ship();
    // A ship started without way on keeps this order, doing nothing, until
    // another replaces it; so a second stop finds it and queues none.
    if (owner == nullptr)
        return FINISHED;
    Ogre::Vector3 forward = TLShip::forwardOf(owner->OrientationAngle);
    forward.y = 0.0f;
    forward.normalise();
    mSpeed -= mDeceleration * mSign;
    const Ogre::Vector3 before = owner->getBasePosition();
    owner->setBasePosition(before + forward * (mSpeed * SHIP_STOP_STEP));
    owner->applyWaveOffset();
    owner->updateWaves();
    if (!owner->isPositionFree(owner->getBasePosition(), 20.0f))
    {
        // The speed has fallen all the same, so a blocked ship finishes too.
        owner->setBasePosition(before);
        owner->applyWaveOffset();
    }
    return shipStopSign(mSpeed) != mSign ? FINISHED : RUNNING;
}

const std::string& AICShipStop::getName() const
{
    static const std::string NAME = "AICShipStop";
    return NAME;
}

bool AICShipStop::save(const ObjectAttributeRef& node) const
{
    if (!node)
        return false;
    writeChildValue<FloatAttribute>(node, "Speed", mSpeed);
    writeChildValue<FloatAttribute>(node, "Deceleration", mDeceleration);
    writeChildValue<FloatAttribute>(node, "Sign", mSign);
    writeChildValue<FloatAttribute>(node, "X", mPosition.x);
    writeChildValue<FloatAttribute>(node, "Y", mPosition.y);
    writeChildValue<FloatAttribute>(node, "Z", mPosition.z);
    return true;
}

bool AICShipStop::load(const ObjectAttributeRef& node)
{
    if (!node)
        return false;
    const char* where = "AICShipStop::load";
    // Without saved values the speed of -1 and the sign of 0 disagree, so the first update
    // finishes.
    mSpeed = static_cast<float>(readChildValue<FloatAttribute>(node, "Speed", -1.0, false, where));
    mDeceleration = static_cast<float>(readChildValue<FloatAttribute>(node, "Deceleration", 0.0, false, where));
    mSign = static_cast<float>(readChildValue<FloatAttribute>(node, "Sign", 0.0, false, where));
    mPosition.x = static_cast<float>(readChildValue<FloatAttribute>(node, "X", 0.0, false, where));
    mPosition.y = static_cast<float>(readChildValue<FloatAttribute>(node, "Y", 0.0, false, where));
    mPosition.z = static_cast<float>(readChildValue<FloatAttribute>(node, "Z", 0.0, false, where));
    return true;
}
