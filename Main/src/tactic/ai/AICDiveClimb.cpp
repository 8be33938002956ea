/*
 * Changes height in stages: pitch to an angle, hold it, pitch back to level. Each update chooses a
 * pitch target from the height left, advances the inherited pitch turn and then moves the unit.
 * The phase and the height used up while pitching decide when to level off. The start event has to
 * come first, as it fixes the start height and the pitch rate. Whatever height is left at the end
 * is handed to commands put in the queue.
 */
#include "AICDiveClimb.h"

#include "AICAdjustHeight.h"
#include "AICFlyPitchTo.h"
#include "AICJustFly.h"
#include "AICommandBlockOR.h"
#include "AICommandsQueue.h"
#include "AIFlightGeometry.h"
#include "TLPlaneUnitData.h"
#include "TLUnit.h"
#include "TreeValues.h"

#include <OgreSceneNode.h>

#include <cmath>

namespace G = AIFlightGeometry;

namespace
{
constexpr float DIVE_CLIMB_ANGLE = 35.0f;
}

int AICDiveClimb::onEvent(int event)
{
    const TLPlaneUnitData* plane = G::planeOf(getUnit());
    if (event != EVENT_STARTED || plane == nullptr)
        return ANSWER_CONTINUE;
    mDeltaHeight = 1000000.0f;
    mInitialHeight = getUnit()->getSceneNode()->getPosition().y;
    // From here on the target is an absolute height: -60 started at 100 becomes 40.
    if (mHeightType == RELATIVE_TO_START)
        mTargetHeight += mInitialHeight;
    // The level test needs the rate even when no pitch was ever started.
    setAngularSpeed(G::pitchRate(*plane));
    return ANSWER_CONTINUE;
}

float AICDiveClimb::choosePitchTarget(float height)
{
    // Going from 100 down to 40, an aircraft that reaches the angle at 90 has spent 10 on it, so
    // it levels once less than 10 is left, below 50. If it is still pitching when it falls below
    // 70, the halfway height, it levels at once, since pitching back takes about as much height as
    // pitching down did.
    const float d = std::fabs(mTargetHeight - height);
    const float towards = G::signOf(mTargetHeight - height) * DIVE_CLIMB_ANGLE;
    if (mPhase == AT_ANGLE)
        return mDeltaHeight > d ? 0.0f : towards;
    if (d < 0.5f * std::fabs(mTargetHeight - mInitialHeight))
    {
        mPhase = LEVELLING_EARLY;
        return 0.0f;
    }
    return towards;
}

int AICDiveClimb::update()
{
    TLPlaneUnitData* plane = G::planeOf(getUnit());
    if (plane == nullptr)
        return FINISHED;
    TLUnit& unit = *getUnit();
    const Ogre::SceneNode& node = *unit.getSceneNode();
    const float y = node.getPosition().y;
    const float target = choosePitchTarget(y);
    setPitchAngleTarget(target);
    if (mPhase == PITCHING && pitchReached(node))
    {
        mPhase = AT_ANGLE;
        mDeltaHeight = std::fabs(mInitialHeight - y);
    }
    // Each pitch is started once, when its target changes. The previous target begins at 0, so a
    // target of 0 from the outset starts nothing.
    if (target != mPreviousPitchTarget)
    {
        mPreviousPitchTarget = target;
        pitchStart();
    }
    if (!pitchReached(node))
        pitchStep();
    plane->rigidBody.speed = plane->getScaledLinSpeed();
    const Ogre::Vector3 p = G::nextPosition(node, *plane);
    const float left = std::fabs(mTargetHeight - p.y);
    const bool level = target == 0.0f && pitchReached(node);
    // Ends within 1 of the height, or when level again with more than that left, because level
    // flight would not close the gap. The computed position is dropped; the queued hold makes up
    // the rest at 0.05 per update, about 20 updates for 1 unit.
    if (left < 1.0f || (mPhase != PITCHING && level && left > 1.0f))
    {
        queueLevelFlight();
        return FINISHED;
    }
    unit.setPosition(p);
    return RUNNING;
}

void AICDiveClimb::queueLevelFlight()
{
    AICommandsQueue* queue = getOwner();
    if (queue == nullptr)
        return;
    auto* hold = new AICommandBlockOR();
    hold->addCommand(new AICJustFly());
    hold->addCommand(new AICAdjustHeight(mTargetHeight, 0.05f));
    auto* pitch = new AICFlyPitchTo(0.0f, AICPitchTo::ABSOLUTE);
    if (!mLevelStraightAfter)
    {
        // The attack runs plan their own levelling; this one follows the run.
        queue->addCommand(hold);
        queue->addCommand(pitch);
        return;
    }
    // What follows in the plan must start from the new height with the nose
    // level, not from the dive.
    queue->addCommandAfter(this, hold);
    // The pitch is placed relative to the hold, so the hold has to be in the queue already.
    queue->addCommandAfter(hold, pitch);
}

const std::string& AICDiveClimb::getName() const
{
    static const std::string NAME = "AICDiveClimb";
    return NAME;
}

bool AICDiveClimb::save(const ObjectAttributeRef& node) const
{
    if (!node)
        return false;
    writeChildValue<FloatAttribute>(node, "InitialHeight", mInitialHeight);
    writeChildValue<FloatAttribute>(node, "TargetHeight", mTargetHeight);
    writeChildValue<FloatAttribute>(node, "DeltaHeight", mDeltaHeight);
    writeChildValue<FloatAttribute>(node, "PreviousPitchTarget", mPreviousPitchTarget);
    // The keys do not match the field names: the phase goes under DeltaHeightType and the height
    // type under ActivateType. load() must pair them the same way.
    writeChildValue<IntegerAttribute>(node, "DeltaHeightType", mPhase);
    writeChildValue<IntegerAttribute>(node, "ActivateType", mHeightType);
    // Written only when set, so the attack runs' saves stay as they were.
    if (mLevelStraightAfter)
        writeChildValue<BooleanAttribute>(node, "LevelStraightAfter", true);
    return AICPitchTo::save(objectChild(node, "AICPitchTo", true, "AICDiveClimb::save"));
}

bool AICDiveClimb::load(const ObjectAttributeRef& node)
{
    if (!node)
        return false;
    const char* where = "AICDiveClimb::load";
    mInitialHeight = static_cast<float>(readChildValue<FloatAttribute>(node, "InitialHeight", 0.0, false, where));
    mTargetHeight = static_cast<float>(readChildValue<FloatAttribute>(node, "TargetHeight", 0.0, false, where));
    mDeltaHeight = static_cast<float>(readChildValue<FloatAttribute>(node, "DeltaHeight", 0.0, false, where));
    mPreviousPitchTarget =
        static_cast<float>(readChildValue<FloatAttribute>(node, "PreviousPitchTarget", 0.0, false, where));
    mPhase = readChildValue<IntegerAttribute>(node, "DeltaHeightType", PITCHING, false, where);
    mHeightType = readChildValue<IntegerAttribute>(node, "ActivateType", RELATIVE_TO_START, false, where);
    mLevelStraightAfter = readChildValue<BooleanAttribute>(node, "LevelStraightAfter", false, false, where);
    return AICPitchTo::load(objectChild(node, "AICPitchTo", false, where));
}
