/*
 * Runs a rocket attack as a queue of flight commands, several of them paired with an order
 * function that can end the step early. queueRun() fixes the aiming error, the height and the
 * turning point; checkRadius(), checkDistance() and checkDirection() then time the turn, the dive
 * and the firing against them. mNoDrop links the parts: the aiming test clears it, checkNoDrop()
 * reads it to hold fire, and update() plans another run when the commands run out with it still
 * set. Derived kinds change the run through the virtual buildPlan(), checkDirection() and
 * baseDiveDistance().
 */
#include "AIOMissileAttack.h"

#include "AICDiveClimb.h"
#include "AICDropBomb.h"
#include "AICFlatRotateToPoint.h"
#include "AICFlyPitchTo.h"
#include "AICFlyStraightCorrecting.h"
#include "AICJustFly.h"
#include "AICPassToOrder.h"
#include "AICommandValues.h"
#include "AIDivePlan.h"
#include "AIOrderFunctionRegistry.h"
#include "OgreExt/Math.h"
#include "TLPlaneUnitData.h"
#include "TLUnit.h"
#include "TreeValues.h"

#include <OgreMath.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr float DIVE_ANGLE = 45.0f;
// A plane this close to the attack height needs no climb or descent.
constexpr float HEIGHT_TOLERANCE = 5.0f;
constexpr float ROCKET_DIVE_DISTANCE = 900.0f;
// Shots fired in one run at most, with the steps between them.
constexpr std::int32_t SALVO_SHOTS = 20;
constexpr std::int32_t SALVO_DELAY = 30;
// The line of flight's end must be this near the aimed point, closer when
// the plane flies along or against the target's course.
constexpr float AIM_LIMIT = 100.0f;
constexpr float AIM_LIMIT_ALONG = 30.0f;

AIOMissileAttack* attackOf(AIOrder* order) { return dynamic_cast<AIOMissileAttack*>(order); }

float degreesBetween(const Ogre::Vector3& a, const Ogre::Vector3& b)
{
    // Both vectors must have unit length for the product to be a cosine; the clamp keeps rounding
    // from handing acos a value past 1.
    return Ogre::Radian(std::acos(std::clamp(a.dotProduct(b), -1.0f, 1.0f))).valueDegrees();
}
}

AIOMissileAttack::AIOMissileAttack(const TLUnit* target, std::int32_t framesDelay)
    : AIOShipTracking(target), mFramesDelay(framesDelay)
{
}

bool AIOMissileAttack::registerStates()
{
    // The aiming test is registered through the static checkDirectionOf(), because
    // checkDirection() is a virtual member and cannot be passed as a plain function.
    AIOrderFunctionRegistry& registry = AIOrderFunctionRegistry::instance();
    return registry.registerOrderFunction("AIOMissileAttack::checkDistance", &checkDistance)
           && registry.registerOrderFunction("AIOMissileAttack::checkDirection", &checkDirectionOf)
           && registry.registerOrderFunction("AIOMissileAttack::checkNoDrop", &checkNoDrop)
           && registry.registerOrderFunction("AIOMissileAttack::checkRadius", &checkRadius);
}

int AIOMissileAttack::onEvent(int event)
{
    AIOShipTracking::onEvent(event);
    // The tracking part's answer is not used: a check is answered with a drop whether or not the
    // target exists, and a start without a target goes on until update() ends it.
    if (event == EVENT_CHECK)
        return ANSWER_DROP;
    if (event == EVENT_REMOVED)
        AIDivePlan::forgetTarget(*this);
    if (event == EVENT_STARTED)
    {
        mIsDelayNow = mFramesDelay != 0;
        buildPlan();
    }
    return ANSWER_GO_ON;
}

void AIOMissileAttack::setSalvo(bool on)
{
    TLUnit* unit = getUnit();
    if (TLPlaneUnitData* plane = unit != nullptr ? unit->getPlaneData() : nullptr)
        plane->salvo = on;
}

Ogre::Vector3 AIOMissileAttack::drawMissVector(float experience)
{
    // More experience means a smaller error, and the floor keeps an experience of zero from
    // dividing by zero. Up to 0.5 the draws are scaled by 300 in x and 200 in z; an experience of
    // 2 gives 0.4 and so 75 and 50.
    const float m = std::max(0.2f * experience, 0.1f);
    const float r1 = OgreExt::Math::SymmetricRandom();
    const float r2 = OgreExt::Math::SymmetricRandom();
    return Ogre::Vector3(r2 / m * 30.0f, 0.0f, r1 / m * 20.0f);
}

void AIOMissileAttack::buildPlan()
{
    setSalvo(true);
    getCommands().clear();
    AIDivePlan::queueLevel(*this);
    // While a count remains the plane only flies on; update() calls buildPlan() again at the step
    // that ends the delay.
    if (mFramesDelay != 0)
    {
        addCommand(new AICJustFly());
        return;
    }
    TLUnit* unit = getUnit();
    const TLUnit* target = getTarget();
    // Without either there is nothing to run; the next update ends it.
    if (unit != nullptr && target != nullptr)
        queueRun(*unit, *target);
}

void AIOMissileAttack::queueRun(TLUnit& unit, const TLUnit& target)
{
    mMissVector = drawMissVector(unit.getExperience());
    const Ogre::Vector3 aimed = target.getPosition() + mMissVector;
    // Zero means no height has been drawn yet, so later runs keep the first one. An index of 5
    // gives 400.
    if (mFlyingHeight == 0.0f)
        mFlyingHeight = 350.0f + 10.0f * static_cast<float>(AIDivePlan::drawHeightIndex());
    if (std::fabs(unit.getPosition().y - mFlyingHeight) > HEIGHT_TOLERANCE)
    {
        AIDivePlan::queueLevel(*this);
        addCommand(new AICDiveClimb(mFlyingHeight, AICDiveClimb::ABSOLUTE_HEIGHT));
        AIDivePlan::queueLevel(*this);
    }
    // Lifted to the attack height so that the turn stays level. The point is fixed in the world,
    // and checkRadius() measures to it while the target may sail on.
    mRotateTarget = Ogre::Vector3(aimed.x, mFlyingHeight, aimed.z);
    addCommand(AIDivePlan::either(new AICJustFly(), new AICPassToOrder(&checkRadius)));
    addCommand(new AICFlatRotateToPoint(mRotateTarget, AICFlyStraight::WORLD_POINT));
    AIDivePlan::queueLevel(*this);
    const Ogre::Vector3 offset = Ogre::Vector3(100.0f, mFlyingHeight, 0.0f) + mMissVector;
    addCommand(AIDivePlan::either(
        new AICFlyStraightCorrecting(offset, &target, AICFlyStraight::RELATIVE_TO_HEADING, 0.0f),
        new AICPassToOrder(&checkDistance)));
    // mNoDrop starts out true, so a dive that reaches its full pitch before the aiming test has
    // passed goes on to the next step with fire still withheld.
    addCommand(AIDivePlan::either(new AICFlyPitchTo(-DIVE_ANGLE, AICPitchTo::ABSOLUTE),
                                  new AICPassToOrder(&checkDirectionOf)));
    // The test goes first: a block runs its commands in order, and the drop
    // releases at its first step, so a run called off would fire once.
    addCommand(AIDivePlan::either(new AICPassToOrder(&checkNoDrop), new AICDropBomb(SALVO_SHOTS, SALVO_DELAY, 0)));
    // The pull-out is queued for every run, fired or not, so a repeated run is planned only after
    // the plane has levelled off and climbed away.
    addCommand(new AICFlyPitchTo(0.0f, AICPitchTo::ABSOLUTE));
    addCommand(new AICDiveClimb(100.0f, AICDiveClimb::RELATIVE_TO_START));
    addCommand(new AICFlyStraight(Ogre::Vector3(200.0f, 0.0f, 0.0f), AICFlyStraight::RELATIVE_TO_HEADING));
}

int AIOMissileAttack::update()
{
    const TLUnit* target = getTarget();
    // Losing the target ends the order at once, even with commands of the run still queued.
    if (target == nullptr || target->isDead())
        return 0;
    if (AIDivePlan::delayEnds(mIsDelayNow, mFramesDelay))
        buildPlan();
    getCommands().update();
    // A run called off flies again; FlyingHeight stays.
    if (getCommands().getSize() == 0 && mNoDrop)
        buildPlan();
    return getCommands().getSize() > 0 ? 1 : 0;
}

bool AIOMissileAttack::tooLowToAim()
{
    const TLUnit* unit = getUnit();
    if (unit == nullptr || unit->getPosition().y >= LOWEST_AIMING_HEIGHT)
        return false;
    // Being too low ends the dive like a good aim does, by a true answer; this flag is what tells
    // the two apart and makes update() fly the run again.
    mNoDrop = true;
    return true;
}

bool AIOMissileAttack::checkDirection()
{
    if (tooLowToAim())
        return true;
    const TLUnit* unit = getUnit();
    const TLUnit* target = getTarget();
    if (unit == nullptr || target == nullptr)
        return false;
    Ogre::Quaternion level = unit->getOrientation();
    level.z = 0.0f;
    // Dropping a component leaves the rotation short of unit length, and degreesBetween() would
    // then read a wrong angle.
    level.normalise();
    const float across = degreesBetween(level * Ogre::Vector3::UNIT_X, headingOf(*target) * Ogre::Vector3::UNIT_X);
    const float limit = across < 15.0f || across > 160.0f ? AIM_LIMIT_ALONG : AIM_LIMIT;
    const Ogre::Vector3& p = unit->getPosition();
    const Ogre::Vector3 forward = unit->getOrientation() * Ogre::Vector3::UNIT_X;
    // The way along the nose down to height zero: from 400 up at 45 degrees down it is about 566,
    // meeting the sea 400 ahead. A level nose leaves the point at the plane, and a raised one puts
    // it at twice the plane's height, both far from a target near sea level.
    const float reach = forward.y != 0.0f ? p.y / std::fabs(forward.y) : 0.0f;
    const Ogre::Vector3 ground = p + forward * reach;
    const Ogre::Vector3 aimed = target->getPosition() + mMissVector;
    // Any side of the aimed point counts: a cone about the ship's keel line
    // would shut out a line of flight meeting the sea a few metres beside
    // the point, and the run, steered at a point past the ship on that
    // line, reaches the keel line only there unless it began on it, so it
    // would never fire.
    if (ground.distance(aimed) < limit)
    {
        mNoDrop = false;
        return true;
    }
    return false;
}

float AIOMissileAttack::baseDiveDistance() const { return ROCKET_DIVE_DISTANCE; }

float AIOMissileAttack::diveDistance(const TLUnit& target) const
{
    // The base comes from the kind of attack, the factor from the target. With the rocket base of
    // 900, type 1 starts the dive at 1350 and type 3 at 720.
    const float base = baseDiveDistance();
    if (target.DistanceType == 1)
        return base * 1.5f;
    if (target.DistanceType == 3)
        return base * 0.8f;
    return base;
}

bool AIOMissileAttack::checkDistance(AIOrder* order)
{
    AIOMissileAttack* self = attackOf(order);
    const TLUnit* unit = self != nullptr ? self->getUnit() : nullptr;
    const TLUnit* target = self != nullptr ? self->getTarget() : nullptr;
    if (unit == nullptr || target == nullptr)
        return false;
    const Ogre::Vector3 aimed = target->getPosition() + self->mMissVector;
    // Height is left out, so the attack height drawn for the order does not shift the start of the
    // dive.
    const float distance = Ogre::Vector2(unit->getPosition().x - aimed.x, unit->getPosition().z - aimed.z).length();
    return distance < self->diveDistance(*target);
}

bool AIOMissileAttack::checkDirectionOf(AIOrder* order)
{
    AIOMissileAttack* self = attackOf(order);
    // The virtual call lets a derived kind's own aiming test run from the step queued here.
    return self != nullptr && self->checkDirection();
}

bool AIOMissileAttack::checkNoDrop(AIOrder* order)
{
    const AIOMissileAttack* self = attackOf(order);
    // An order of another kind counts as called off, so nothing is fired for it.
    return self == nullptr || self->mNoDrop;
}

float AIOMissileAttack::tangentCircleRadius(const Ogre::Vector3& from, const Ogre::Vector3& heading,
                                            const Ogre::Vector3& point)
{
    Ogre::Vector3 f(heading.x, 0.0f, heading.z);
    f.normalise();
    const float c = f.x;
    const float s = Ogre::Math::Sign(-f.z) * std::sqrt(std::max(0.0f, 1.0f - c * c));
    const float px = point.x - from.x;
    const float pz = point.z - from.z;
    // With a unit heading, s equals -f.z, so this is twice the point's sideways distance from the
    // heading's line. The radius is the squared distance over it: heading along x, a point 300
    // ahead and 400 aside gives 250000 / 800 = 312.5.
    const float across = 2.0f * (px * s + pz * c);
    if (across == 0.0f)
        return std::numeric_limits<float>::infinity();
    return std::fabs((px * px + pz * pz) / across);
}

bool AIOMissileAttack::checkRadius(AIOrder* order)
{
    const AIOMissileAttack* self = attackOf(order);
    const TLUnit* unit = self != nullptr ? self->getUnit() : nullptr;
    const TLPlaneUnitData* plane = unit != nullptr ? unit->getPlaneData() : nullptr;
    // With nothing to measure, true ends the waiting and lets the turn begin.
    if (plane == nullptr)
        return true;
    const float yawRate = plane->staticValues.handling.y;
    // A plane that cannot turn gains nothing by flying on.
    if (yawRate <= 0.0f)
        return true;
    const float radius =
        tangentCircleRadius(unit->getPosition(), unit->getOrientation() * Ogre::Vector3::UNIT_X, self->mRotateTarget);
    // Speed over yaw rate is the plane's own turning circle; the turn must be wider than twice
    // that plus a margin. At speed 100 and rate 0.5 the circle is 200, so the radius must exceed
    // 1100. A point straight ahead gives infinity and passes.
    return radius > 2.0f * (plane->getScaledLinSpeed() / yawRate) + 700.0f;
}

const std::string& AIOMissileAttack::getName() const
{
    static const std::string NAME = "AIOMissileAttack";
    return NAME;
}

bool AIOMissileAttack::save(const ObjectAttributeRef& node) const
{
    if (!saveTrackingPart(node))
        return false;
    writeChildValue<IntegerAttribute>(node, "FramesDelay", mFramesDelay);
    writeChildValue<BooleanAttribute>(node, "IsDelayNow", mIsDelayNow);
    writeChildValue<FloatAttribute>(node, "FlyingHeight", mFlyingHeight);
    writeChildValue<BooleanAttribute>(node, "NoDrop", mNoDrop);
    AICommandValues::putVector(node, "MissVector", mMissVector);
    AICommandValues::putVector(node, "RotateTarget", mRotateTarget);
    return true;
}

bool AIOMissileAttack::load(const ObjectAttributeRef& node)
{
    if (!loadTrackingPart(node))
        return false;
    const char* where = "AIOMissileAttack::load";
    mFramesDelay = readChildValue<IntegerAttribute>(node, "FramesDelay", 0, false, where);
    mIsDelayNow = readChildValue<BooleanAttribute>(node, "IsDelayNow", false, false, where);
    // A missing height reads as zero, which makes the next planned run draw a new one.
    mFlyingHeight = AICommandValues::getFloat(node, "FlyingHeight", 0.0, where);
    mNoDrop = readChildValue<BooleanAttribute>(node, "NoDrop", true, false, where);
    // Loading plans nothing, so the aimed point and turning point must come back for the order
    // functions to go on testing the run they were drawn for.
    mMissVector = AICommandValues::getVector(node, "MissVector", where);
    mRotateTarget = AICommandValues::getVector(node, "RotateTarget", where);
    return true;
}
