/*
 * Flies an aircraft onto a point held at a fixed offset from another unit, one step per update. An
 * update measures how the point moves and leads it, then settles speed, turn and climb in that
 * order, and last moves the node along its new nose. The numbers of one step travel in a
 * Situation, which the speed stage may alter before the turn reads it. The point's position and
 * course are kept between updates, because its speed and turning are found from their change.
 */
#include "AICMoveToMoving.h"

#include "AICommandValues.h"
#include "AIFlightGeometry.h"
#include "AIUnitLookup.h"
#include "Geometry.h"
#include "TLPlaneUnitData.h"
#include "TLUnit.h"
#include "TreeValues.h"

#include <OgreMath.h>
#include <OgreSceneNode.h>

#include <algorithm>
#include <cmath>

namespace G = AIFlightGeometry;

namespace
{
const char* const MOVING_SPEED_TAG = "AICMoveToMoving::update";
// In units per second squared. keepUp has the same number built into its braking sum, as 0.02 = 1
// / 50 and 25 = 50 / 2, so all three must change together.
constexpr float MOVING_MAX_ACCELERATION = 50.0f;

float movingDegrees(float radians) { return Ogre::Radian(radians).valueDegrees(); }

// Degrees from `forward` to `direction`, both level, positive to the right.
float movingBearing(const Ogre::Vector3& forward, const Ogre::Vector3& direction)
{
    // A point straight above or below, or right on the aircraft, lies ahead.
    if (direction.isZeroLength())
        return 0.0f;
    // The angle between two vectors has no side and runs from 0 to 180, so the sign comes from
    // whether the direction leans towards the right-hand vector.
    const float angle = movingDegrees(direction.angleBetween(forward).valueRadians());
    return G::rightOf(forward).dotProduct(direction) < 0.0f ? -angle : angle;
}

// Normalising leaves a zero vector at zero, and movingBearing relies on that to recognise a point
// with no level direction.
Ogre::Vector3 movingLevel(Ogre::Vector3 vector)
{
    vector.y = 0.0f;
    return vector.normalisedCopy();
}
}

// The measurements of one update: speeds in units per second, angles in degrees.
struct AICMoveToMoving::Situation
{
    float targetSpeed = 0.0f;
    // Turn of the followed unit since the last update, positive to the left and so opposite in
    // sign to bearing and course.
    float courseChange = 0.0f;
    float speed = 0.0f;
    Ogre::Vector3 targetForward = Ogre::Vector3::UNIT_X;
    Ogre::Vector3 levelForward = Ogre::Vector3::UNIT_X;
    // Leads from the aircraft to the point as led, not to where the point is now.
    Ogre::Vector3 offset = Ogre::Vector3::ZERO;
    float distance = 0.0f;
    float bearing = 0.0f;
    float course = 0.0f;
};

// Keeping the name instead of the pointer makes each update look the unit up again, so a unit that
// is gone shows as a null result and not as a dangling pointer.
AICMoveToMoving::AICMoveToMoving(const TLUnit* unit, const Ogre::Vector3& relativePos)
    : mFollowedName(unit != nullptr ? unit->getNameRef() : std::string()), mRelativePos(relativePos)
{
}

int AICMoveToMoving::onEvent(int event)
{
    TLUnit* unit = getUnit();
    if (event == EVENT_STARTED)
    {
        // Seeds the previous position, so that the first update does not measure the point's speed
        // from the origin.
        if (const TLUnit* followed = AIUnitLookup::find(mFollowedName))
            mTargetPosPrevious = G::headingOnly(followed->getOrientation()) * mRelativePos + followed->getPosition();
    }
    else if (event == EVENT_REMOVED)
    {
        TLPlaneUnitData* plane = G::planeOf(unit);
        if (plane != nullptr && !unit->isDead())
            plane->setEffectsEnabled(false);
    }
    return ANSWER_CONTINUE;
}

int AICMoveToMoving::update()
{
    const TLUnit* followed = AIUnitLookup::findActive(mFollowedName);
    Ogre::SceneNode* node = flightNode();
    TLPlaneUnitData* plane = flightData();
    if (followed == nullptr || node == nullptr)
        return FINISHED;
    Situation s = lookAt(*followed, *node, plane->getScaledLinSpeed());
    // The speed comes first because it can replace the bearing that the turn steers by.
    s.speed = accelerate(s, *plane);
    turn(*node, *plane, s);
    climb(s);
    // The nose is computed again here, since the turn and the climb have just changed it.
    node->translate(G::compute(*node, G::FORWARD).forward * (s.speed * G::getCommandStep()), Ogre::Node::TS_PARENT);
    return RUNNING;
}

AICMoveToMoving::Situation AICMoveToMoving::lookAt(const TLUnit& followed, const Ogre::SceneNode& node, float speed)
{
    const float dt = G::getCommandStep();
    const Ogre::Quaternion q = G::headingOnly(followed.getOrientation());
    Situation s;
    s.speed = speed;
    mTargetPos = q * mRelativePos + followed.getPosition();
    // Measured and stored before the lead is added below; otherwise changes of the lead would
    // count as speed. A point that moved 3 units in a step of 0.05 s flies at 60.
    s.targetSpeed = mTargetPos.distance(mTargetPosPrevious) / dt;
    mTargetPosPrevious = mTargetPos;
    s.targetForward = q * Ogre::Vector3::UNIT_X;
    // Gives the heading from -180 to 180 degrees, 0 along the world's X axis and positive to the
    // left of it.
    const float course = movingDegrees(s.targetForward.angleBetween(Ogre::Vector3::UNIT_X).valueRadians())
                         * G::signOf((q * Ogre::Vector3::UNIT_Z).dotProduct(Ogre::Vector3::UNIT_X));
    s.courseChange = course - mTargetCoursePrevious;
    mTargetCoursePrevious = course;
    const Ogre::Vector3 position = node.getPosition();
    // Aims ahead by the time both would need to close the gap if they flew at each other. With 300
    // units between them and speeds of 100 and 50 that is 2 s, so the point is led by 100. The
    // test avoids dividing by zero when both stand still.
    if (speed + s.targetSpeed > 0.0f)
        mTargetPos += s.targetForward * s.targetSpeed * (mTargetPos.distance(position) / (speed + s.targetSpeed));
    s.offset = mTargetPos - position;
    s.distance = s.offset.length();
    s.levelForward = G::compute(node, G::LEVEL_FORWARD).levelForward;
    s.bearing = movingBearing(s.levelForward, movingLevel(s.offset));
    s.course = movingBearing(s.levelForward, movingLevel(s.targetForward));
    return s;
}

float AICMoveToMoving::accelerate(Situation& s, TLPlaneUnitData& plane)
{
    float v = s.speed;
    const float w = s.targetSpeed;
    float a = 0.0f;
    if (std::fabs(s.bearing) > 90.0f && std::fabs(s.course) < 90.0f)
    {
        // The point fell behind while both fly the same way: let it catch up.
        mTargetPos += s.targetForward * 100.0f;
        s.bearing = movingBearing(s.levelForward, movingLevel(s.offset + s.targetForward * 100.0f));
        // Full braking only when the courses agree within 0.08 radians, about 4.6 degrees;
        // otherwise the speed is held while the aircraft turns.
        a = std::fabs(Ogre::Degree(s.course).valueRadians()) < 0.08f ? -MOVING_MAX_ACCELERATION : 0.0f;
    }
    else if (std::fabs(s.bearing) <= 90.0f && std::fabs(s.courseChange) > 0.001f && s.distance > 0.0f)
    {
        // While the unit turns, the aim is nine tenths of its speed, approached more gently the
        // farther away the point is. At w = 100, v = 70 and a distance of 40, g is 20 and a is 400
        // / 40 = 10.
        const float g = 0.9f * w - v;
        a = std::clamp(G::signOf(g) * g * g / s.distance, -MOVING_MAX_ACCELERATION, MOVING_MAX_ACCELERATION);
    }
    else
        a = keepUp(s, plane, v);
    // The upper limit is never let below the lower one, as std::clamp is undefined for crossed
    // limits.
    v = std::clamp(v + a * G::getCommandStep(), plane.staticValues.minSpeed,
                   std::max(plane.staticValues.minSpeed, plane.staticValues.maxSpeed));
    plane.setLinSpeed(v, MOVING_SPEED_TAG);
    return v;
}

float AICMoveToMoving::keepUp(Situation& s, TLPlaneUnitData& plane, float& v) const
{
    const float w = s.targetSpeed;
    float a = 0.0f;
    if ((s.distance > 10.0f && std::fabs(s.courseChange) < 0.0001f) || s.distance > 30.0f)
    {
        // i is the time needed to brake to the point's speed, and i * v - 25 * i * i the distance
        // flown meanwhile. From 100 down to 50 that takes 1 s and 75 units, so at 80 units the
        // aircraft still speeds up and at 60 it brakes.
        const float i = (v - w) * 0.02f;
        a = v < w ? MOVING_MAX_ACCELERATION : MOVING_MAX_ACCELERATION * G::signOf(s.distance - (i * v - 25.0f * i * i));
    }
    if (s.distance >= 10.0f)
        return a;
    // This close, a small sideways error gives a large bearing. Clearing it keeps the turn from
    // chasing the point and lets it follow the unit's course change instead.
    if (std::fabs(s.bearing) > 10.0f)
    {
        s.bearing = 0.0f;
        return -25.0f;
    }
    if (s.distance < 1.0f)
    {
        // On the point: fly as fast as the point moves.
        plane.setLinSpeed(w, MOVING_SPEED_TAG);
        // Goes back through the reference, so the caller still applies the aircraft's speed limits
        // to it.
        v = w;
        return 0.0f;
    }
    return a;
}

void AICMoveToMoving::turn(Ogre::SceneNode& node, const TLPlaneUnitData& plane, const Situation& s) const
{
    const float dt = G::getCommandStep();
    const float yawRate = G::flatTurnYawRate(plane);
    float bearing = s.bearing;
    // With the point dead ahead, the aircraft copies the unit's own turn; the sign flips because
    // course changes count positive to the left.
    if (bearing == 0.0f && s.courseChange != 0.0f)
        bearing = -s.courseChange;
    const float limit = yawRate * dt;
    // Negated because a positive rotation about the world's Y axis turns left, while a positive
    // bearing lies to the right.
    const float y = -std::clamp(Ogre::Degree(bearing).valueRadians(), -limit, limit);
    G::rotateInWorld(node, y, Ogre::Vector3::UNIT_Y);
    const float share = yawRate > 0.0f ? std::fabs(y) / dt / yawRate : 0.0f;
    const bool turning = share > 0.2f || std::fabs(s.courseChange) > 0.05f;
    const float bank = signedAngleAboutAxis(G::compute(node, G::SIDE).side, 1);
    if (turning)
    {
        // The bank wanted grows with the share of the turn rate in use, up to 45 degrees: half the
        // rate asks for 22.5. It is approached by one degree per update.
        const bool banked = G::signOf(bank) == G::signOf(y) && std::fabs(bank) >= Ogre::Degree(share * 45.0f).valueRadians();
        if (!banked)
            node.rotate(Ogre::Vector3::UNIT_X, Ogre::Degree(-G::signOf(y)), Ogre::Node::TS_LOCAL);
    }
    else if (std::fabs(bank) > Ogre::Degree(1.0f).valueRadians())
        node.rotate(Ogre::Vector3::UNIT_X, Ogre::Degree(G::signOf(bank)), Ogre::Node::TS_LOCAL);
}

void AICMoveToMoving::climb(const Situation& s)
{
    const float rise = s.offset.y;
    if (std::fabs(rise) <= 0.1f)
        return;
    // Both branches meet at 35 degrees, as 50 * 0.7 = 35, so the pitch does not jump there. A rise
    // of 20 asks for 14 degrees.
    setPitchAngleTarget(std::fabs(rise) < 50.0f ? rise * 0.7f : G::signOf(rise) * 35.0f);
    pitchStep();
}

const std::string& AICMoveToMoving::getName() const
{
    static const std::string NAME = "AICMoveToMoving";
    return NAME;
}

bool AICMoveToMoving::save(const ObjectAttributeRef& node) const
{
    if (!node)
        return false;
    const char* where = "AICMoveToMoving::save";
    writeChildValue<StringAttribute>(node, "TUnit", mFollowedName);
    AICommandValues::putVector(node, "RelativePos", mRelativePos);
    AICommandValues::putVector(node, "TargetPosPrevious", mTargetPosPrevious);
    writeChildValue<FloatAttribute>(node, "TargetCoursePrevious", mTargetCoursePrevious);
    AICommandValues::putVector(node, "TargetPos", mTargetPos);
    writeChildValue<FloatAttribute>(node, "InterHeight", mInterHeight);
    // Pitch and roll each get a child node, because both write RotationDir and AngularSpeed and
    // would overwrite each other in a shared one.
    return saveJustFlyPart(node) && AICPitchTo::save(objectChild(node, "AICPitchTo", true, where))
           && AICRollTo::save(objectChild(node, "AICRollTo", true, where));
}

bool AICMoveToMoving::load(const ObjectAttributeRef& node)
{
    if (!node)
        return false;
    const char* where = "AICMoveToMoving::load";
    mFollowedName = readChildValue<StringAttribute>(node, "TUnit", std::string(), false, where);
    mRelativePos = AICommandValues::getVector(node, "RelativePos", where);
    // The previous position and course must come back too, since the next update measures speed
    // and turning against them.
    mTargetPosPrevious = AICommandValues::getVector(node, "TargetPosPrevious", where);
    mTargetCoursePrevious = AICommandValues::getFloat(node, "TargetCoursePrevious", 0.0, where);
    mTargetPos = AICommandValues::getVector(node, "TargetPos", where);
    mInterHeight = AICommandValues::getFloat(node, "InterHeight", 0.0, where);
    // Parts saved without a pitch or roll keep their defaults.
    const ObjectAttributeRef pitch = objectChild(node, "AICPitchTo", false, where);
    const ObjectAttributeRef roll = objectChild(node, "AICRollTo", false, where);
    return (!pitch || AICPitchTo::load(pitch)) && (!roll || AICRollTo::load(roll));
}
