/*
 * Flies a dive-bombing attack on a fixed point or a named unit. The start event records the
 * target's position and buildPlan queues the whole attack, or level flight while a delay still
 * runs; update counts the delay down, builds the real plan when it ends and runs the commands. Two
 * of those commands poll checkPos and checkHeight, which decide when to nose over and when to
 * release. At each update the order may also give way to a moving-target order if its target has
 * left the recorded position.
 */
#include "AIODiveBombing.h"

#include "AICDiveClimb.h"
#include "AICDropBomb.h"
#include "AICFlatRotateToPoint.h"
#include "AICFlyPitchTo.h"
#include "AICFlyStraight.h"
#include "AICJustFly.h"
#include "AICPassToOrder.h"
#include "AICommandValues.h"
#include "AIDivePlan.h"
#include "AIODiveBombingMoving.h"
#include "AIOShipTracking.h"
#include "AIOrderFunctionRegistry.h"
#include "AIOrdersQueue.h"
#include "AIUnitLookup.h"
#include "OgreExt/Math.h"
#include "TLBombFall.h"
#include "TLPlaneUnitData.h"
#include "TLUnit.h"
#include "TLUnitAmmo.h"
#include "TreeValues.h"

#include <OgreMath.h>

#include <algorithm>
#include <cmath>

namespace
{
// Bombs leave the aircraft a little slower than it flies.
constexpr float BOMB_SPEED_FACTOR = 0.904f;
constexpr float TWICE_GRAVITY = 19.62f;
// The value is 1 / 9.81: solving 4.905 t² + vy t - h = 0 for the time divides by twice 4.905.
constexpr float HALF_INVERSE_GRAVITY = 0.101936795f;
}

// The path is a level approach, an arc of radius r down to the dive angle, then a straight dive.
// Lengths are level distances back from where the dive line meets height 0: reach is where the arc
// begins, release is where it ends. Speed 100, pitch rate 0.5 and height 700 give r = 200, a reach
// of about 681, a release of about 527 at height 629, and a fall of about 6.3 seconds.
AIODiveBombing::DiveRelease AIODiveBombing::diveRelease(float speed, float pitchRate, float height)
{
    const float a = Ogre::Degree(AIDivePlan::DIVE_ANGLE).valueRadians();
    // Without a pitch rate the arc shrinks to a point, which avoids the division by zero and makes
    // release equal to reach.
    const float r = pitchRate > 0.0f ? speed / pitchRate : 0.0f;
    const float tanA = std::tan(a);
    const float tanNormal = std::tan(a - Ogre::Math::HALF_PI);
    const float heightLeft = r / std::cos(a) + (height - r);
    DiveRelease release;
    release.reach = heightLeft / tanA;
    // Intersects the dive line with the arc's radius that is perpendicular to it; that point is
    // where the arc runs into the straight dive.
    const float c = tanNormal * release.reach - height + r;
    release.release = c / (tanNormal - tanA);
    const float releaseHeight = tanA * release.release;
    const float vy = speed * std::sin(a) * BOMB_SPEED_FACTOR;
    release.bombSpeed = speed * std::cos(a) * BOMB_SPEED_FACTOR;
    // A release below the water has no real root; it falls for no time.
    const float root = std::sqrt(std::max(0.0f, vy * vy + TWICE_GRAVITY * releaseHeight));
    release.fallTime = std::max((-vy - root) * HALF_INVERSE_GRAVITY, (root - vy) * HALF_INVERSE_GRAVITY);
    return release;
}

// Only the name of the target is kept, and an empty name marks an attack on a point. The position
// given here is replaced at the start when there is a named target.
AIODiveBombing::AIODiveBombing(const Ogre::Vector3& targetPos, const TLUnit* target, std::int32_t framesDelay)
    : mTargetUnitName(target != nullptr ? target->getName() : std::string()), mFramesDelay(framesDelay),
      mTargetPos(targetPos)
{
}

AIODiveBombing::AIODiveBombing(const Ogre::Vector3& targetPos, std::int32_t framesDelay)
    : AIODiveBombing(targetPos, nullptr, framesDelay)
{
}

bool AIODiveBombing::registerStates()
{
    AIOrderFunctionRegistry& registry = AIOrderFunctionRegistry::instance();
    // The chain stops at the first registration that fails, so the ones after it are not tried.
    return registry.registerOrderFunction("AIODiveBombing::checkHeight", &checkHeight)
           && registry.registerOrderFunction("AIODiveBombing::checkPos", &checkPos)
           && registry.registerOrderFunction("AIODiveBombing::checkHeightOut", &checkHeightOut);
}

// Looked up afresh on each call, so the order holds no pointer to a unit that may be gone; callers
// check for null.
TLUnit* AIODiveBombing::findTarget() const { return AIUnitLookup::find(mTargetUnitName); }

int AIODiveBombing::onEvent(int event)
{
    if (event == EVENT_CHECK)
        return ANSWER_DROP;
    if (event == EVENT_REMOVED)
    {
        AIDivePlan::forgetTarget(*this);
        return ANSWER_GO_ON;
    }
    if (event != EVENT_STARTED)
        return ANSWER_GO_ON;
    if (!mTargetUnitName.empty())
    {
        const TLUnit* target = findTarget();
        if (target == nullptr)
            return ANSWER_DROP;
        // A snapshot that the plan keeps using; shouldHandOver measures against it how far the
        // target has gone since.
        mTargetPos = target->getPosition();
    }
    // Must be set before the first update, or the countdown would not run and the aircraft would
    // stay on the waiting plan.
    mIsDelayNow = mFramesDelay > 0;
    buildPlan();
    return ANSWER_GO_ON;
}

void AIODiveBombing::buildPlan()
{
    // The call after a delay must drop the waiting flight first, or the attack would queue up
    // behind it.
    getCommands().clear();
    AIDivePlan::queueLevel(*this);
    if (mFramesDelay > 0)
    {
        addCommand(new AICJustFly());
        return;
    }
    const float height = 700.0f + AIDivePlan::drawHeightStep();
    // The target's own height is replaced by the attack height, between 700 and 780, so the
    // approach stays level.
    const Ogre::Vector3 above(mTargetPos.x, height, mTargetPos.z);
    addCommand(new AICDiveClimb(height, AICDiveClimb::ABSOLUTE_HEIGHT));
    addCommand(new AICFlatRotateToPoint(above, AICFlyStraight::WORLD_POINT));
    AIDivePlan::queueLevel(*this);
    addCommand(AIDivePlan::moveBays(1.0f));
    // Ends at whichever comes first: the nose-over distance or the point right above the target.
    addCommand(AIDivePlan::either(new AICFlyStraight(above, AICFlyStraight::WORLD_POINT),
                                  new AICPassToOrder(&checkPos)));
    addCommand(new AICFlyPitchTo(-AIDivePlan::DIVE_ANGLE, AICPitchTo::ABSOLUTE));
    // Holds the dive while checkHeight is polled; the bombs follow in the queue, so its first true
    // is the release.
    addCommand(AIDivePlan::either(new AICJustFly(), new AICPassToOrder(&checkHeight)));
    addCommand(new AICDropBomb(-1, 30, 0));
    AIDivePlan::queueGetaway(*this);
}

int AIODiveBombing::update()
{
    if (!mTargetUnitName.empty())
    {
        const TLUnit* target = findTarget();
        if (target == nullptr || target->isDead())
            return 0;
    }
    // Done before the commands are updated, so the new plan takes its first step in the same
    // update.
    if (AIDivePlan::delayEnds(mIsDelayNow, mFramesDelay))
        buildPlan();
    getCommands().update();
    if (shouldHandOver())
    {
        // The remaining delay goes along, so a change of order during the wait does not start it
        // again. shouldHandOver has just made sure that the target, the unit and its queue exist.
        getUnit()->getOrdersQueue()->addOrder(new AIODiveBombingMoving(findTarget(), mFramesDelay), false);
        return 0;
    }
    return getCommands().getSize() > 0 ? 1 : 0;
}

bool AIODiveBombing::shouldHandOver()
{
    // Drawn before any other test, so each call uses exactly one random number whatever the state
    // of the target, and the shared random sequence does not depend on it.
    const float draw = OgreExt::Math::UnitRandom();
    if (draw <= 0.8f || mTargetUnitName.empty())
        return false;
    // The commands may have ended the battle for the target or the unit.
    const TLUnit* target = findTarget();
    const TLUnit* unit = getUnit();
    if (target == nullptr || unit == nullptr || unit->getOrdersQueue() == nullptr)
        return false;
    // A target that stands still within 5 units of the recorded point can still be hit by this
    // plan; one that is moving, or has stopped farther away, cannot be left to it.
    if (!target->isMoving() && target->getPosition().squaredDistance(mTargetPos) <= 25.0f)
        return false;
    const TLUnitAmmo* ammo = unit->findAmmo();
    return ammo != nullptr && ammo->getAmmoNameClass(false) == TLUnitAmmo::AK_BOMB;
}

bool AIODiveBombing::checkPos(AIOrder* order)
{
    const TLUnit* unit = order != nullptr ? order->getUnit() : nullptr;
    const auto* self = dynamic_cast<const AIODiveBombing*>(order);
    const TLPlaneUnitData* plane = unit != nullptr ? unit->getPlaneData() : nullptr;
    // Nothing to wait for outside a dive bomber's attack.
    if (self == nullptr || plane == nullptr)
        return true;
    const Ogre::Vector3& position = unit->getPosition();
    // Worked out from the present speed and height at each poll, not from the planned height, so
    // an approach that is off its height still noses over in the right place.
    const DiveRelease release =
        diveRelease(plane->getScaledLinSpeed(), plane->staticValues.handling.z, position.y);
    const Ogre::Vector2 level(position.x - self->mTargetPos.x, position.z - self->mTargetPos.z);
    // Height is left out, as the start distance is a level one. The margin makes the answer true
    // 50 units early: a start distance of 600 triggers below 650.
    return level.length() < release.startDistance() + 50.0f;
}

bool AIODiveBombing::checkHeight(AIOrder* order)
{
    // The pull-out limit comes first, so it ends the dive however poor the aim still is.
    if (checkHeightOut(order))
        return true;
    auto* self = dynamic_cast<AIODiveBombing*>(order);
    const TLUnit* unit = order != nullptr ? order->getUnit() : nullptr;
    if (self == nullptr || unit == nullptr)
        return true;
    const float distance = calcBombImpactPoint(unit, false).distance(self->mTargetPos);
    // Each poll compares with the one before. A larger miss adds to a count that a smaller one
    // does not reset, and starting from 0 the twelfth such poll gives up waiting and releases.
    if (distance > self->mTargetPosDistance && self->mDistanceIncreasingFrames++ > 10)
        return true;
    self->mTargetPosDistance = distance;
    return distance <= 2.0f;
}

bool AIODiveBombing::checkHeightOut(AIOrder* order)
{
    return AIOShipTracking::pullOutReached(order, "AIODiveBombing::checkHeightOut");
}

const std::string& AIODiveBombing::getName() const
{
    static const std::string NAME = "AIODiveBombing";
    return NAME;
}

bool AIODiveBombing::save(const ObjectAttributeRef& node) const
{
    if (!AIOrderEx::save(node))
        return false;
    writeChildValue<StringAttribute>(node, "TargetUnitName", mTargetUnitName);
    writeChildValue<IntegerAttribute>(node, "FramesDelay", mFramesDelay);
    writeChildValue<BooleanAttribute>(node, "IsDelayNow", mIsDelayNow);
    AICommandValues::putVector(node, "TargetPos", mTargetPos);
    // The last miss and the count are saved with the order so that a dive resumed from a save goes
    // on judging its release where it left off.
    writeChildValue<FloatAttribute>(node, "TargetPosDistance", mTargetPosDistance);
    writeChildValue<IntegerAttribute>(node, "DistanceIncreasingFrames", mDistanceIncreasingFrames);
    return true;
}

bool AIODiveBombing::load(const ObjectAttributeRef& node)
{
    if (!AIOrderEx::load(node))
        return false;
    const char* where = "AIODiveBombing::load";
    mTargetUnitName = readChildValue<StringAttribute>(node, "TargetUnitName", std::string(), false, where);
    mFramesDelay = readChildValue<IntegerAttribute>(node, "FramesDelay", 0, false, where);
    mIsDelayNow = readChildValue<BooleanAttribute>(node, "IsDelayNow", false, false, where);
    mTargetPos = AICommandValues::getVector(node, "TargetPos", where);
    // The default is larger than any likely miss, so without a saved value the first poll does not
    // count as moving away.
    mTargetPosDistance =
        static_cast<float>(readChildValue<FloatAttribute>(node, "TargetPosDistance", 1000000.0, false, where));
    mDistanceIncreasingFrames = readChildValue<IntegerAttribute>(node, "DistanceIncreasingFrames", 0, false, where);
    return true;
}
