/*
 * Flies a diving attack on a moving target as a queue of commands that update() plays step by
 * step. A start, the end of a delay or a lasting change in the target's motion makes buildPlan()
 * throw the queue away and fill it anew. Order functions placed in the queue then decide when the
 * dive starts and when the bombs go. They share state with the plan: mMissVector is drawn once for
 * each attack plan and shifts the aim, and mNoTurnBack, once set, stops further plans caused by
 * the target's motion.
 */
#include "AIODiveBombingMoving.h"

#include "AICDiveClimb.h"
#include "AICDropBomb.h"
#include "AICFlyPitchTo.h"
#include "AICFlyStraightCorrecting.h"
#include "AICJustFly.h"
#include "AICMoveToOrientation.h"
#include "AICPassToOrder.h"
#include "AICommandValues.h"
#include "AIDivePlan.h"
#include "AIOrderFunctionRegistry.h"
#include "TLPlaneUnitData.h"
#include "TLUnit.h"
#include "TreeValues.h"

AIODiveBombingMoving::AIODiveBombingMoving(const TLUnit* target, std::int32_t framesDelay)
    : AIOShipTracking(target), mFramesDelay(framesDelay)
{
}

bool AIODiveBombingMoving::registerStates()
{
    // The chain stops at the first registration that fails, and the result is then false. The last
    // entry is the base class's function, filed under this class's name.
    AIOrderFunctionRegistry& registry = AIOrderFunctionRegistry::instance();
    return registry.registerOrderFunction("AIODiveBombingMoving::checkHeight", &checkHeight)
           && registry.registerOrderFunction("AIODiveBombingMoving::checkPos", &checkPos)
           && registry.registerOrderFunction("AIODiveBombingMoving::setNoTurnBack", &setNoTurnBack)
           && registry.registerOrderFunction("AIODiveBombingMoving::checkHeightOut", &AIOShipTracking::checkHeightOut);
}

int AIODiveBombingMoving::onEvent(int event)
{
    // A check never reaches the base class: it drops a running attack whatever state the dive is
    // in.
    if (event == EVENT_CHECK)
        return ANSWER_DROP;
    if (event == EVENT_REMOVED)
    {
        AIDivePlan::forgetTarget(*this);
        return ANSWER_GO_ON;
    }
    // The base has to accept the start first; if it drops the order, no target position is read
    // and no plan is made.
    const int answer = AIOShipTracking::onEvent(event);
    if (event != EVENT_STARTED || answer == ANSWER_DROP)
        return answer;
    mTargetPos = getTarget()->getPosition();
    mIsDelayNow = mFramesDelay > 0;
    buildPlan();
    return ANSWER_GO_ON;
}

void AIODiveBombingMoving::buildPlan()
{
    // A new plan replaces the old one, so commands left from a broken-off approach must go before
    // anything is queued.
    getCommands().clear();
    AIDivePlan::queueLevel(*this);
    const TLUnit* target = getTarget();
    // Remembers the motion this plan is made for; targetChangedState() compares against it, and
    // the count restarts with the plan.
    mTargetIsMoving = target != nullptr && target->isMoving();
    mStateChangeUpdates = 0;
    // While a delay runs, the plan is only to level out and fly on. The attack itself is queued
    // when update() calls here again after the delay.
    if (mFramesDelay > 0)
    {
        addCommand(new AICJustFly());
        return;
    }
    if (target != nullptr && getUnit() != nullptr)
        queueAttack(*target);
}

void AIODiveBombingMoving::queueAttack(const TLUnit& target)
{
    TLUnit& unit = *getUnit();
    const TLPlaneUnitData* plane = unit.getPlaneData();
    // Without plane data both values are zero, which makes attackHeight() give its minimum of 700.
    const float speed = plane != nullptr ? plane->getScaledLinSpeed() : 0.0f;
    const float pitchRate = plane != nullptr ? plane->staticValues.handling.z : 0.0f;
    mMissVector = aimingError(unit, target);
    const float height = attackHeight(speed, pitchRate) + AIDivePlan::drawHeightStep();
    const std::optional<Approach> way = approach(unit, target, height);
    addCommand(new AICDiveClimb(height, AICDiveClimb::ABSOLUTE_HEIGHT));
    // approach() returns nothing when the aircraft can attack from where it is, and the turn to a
    // starting point is then left out.
    if (way)
        addCommand(new AICMoveToOrientation(way->point, way->heading));
    AIDivePlan::queueLevel(*this);
    addCommand(AIDivePlan::moveBays(1.0f));
    // The error has no height of its own, so the run stays at the attack height while its aim is
    // shifted sideways and lengthwise.
    const Ogre::Vector3 aim = Ogre::Vector3(0.0f, height, 0.0f) + mMissVector;
    addCommand(AIDivePlan::either(
        new AICFlyStraightCorrecting(aim, &target, AICFlyStraight::RELATIVE_TO_HEADING, 0.0f),
        new AICPassToOrder(&checkPos)));
    // This step is done at once whether or not the nose is lined up. If it is not, it starts a
    // short delay whose end brings a new plan.
    addCommand(new AICPassToOrder(&setNoTurnBack));
    // From here to the drop, checkHeightOut accompanies each step, so the dive can give way to the
    // pull-out at any point.
    addCommand(AIDivePlan::either(new AICFlyPitchTo(-AIDivePlan::DIVE_ANGLE, AICPitchTo::ABSOLUTE),
                                  new AICPassToOrder(&AIOShipTracking::checkHeightOut)));
    addCommand(AIDivePlan::either(new AICPassToOrder(&AIOShipTracking::checkHeightOut),
                                  new AICPassToOrder(&checkHeight), new AICJustFly()));
    addCommand(AIDivePlan::either(new AICPassToOrder(&AIOShipTracking::checkHeightOut),
                                  new AICDropBomb(-1, 30, 0)));
    AIDivePlan::queueGetaway(*this);
}

int AIODiveBombingMoving::update()
{
    // The delay is handled before the target test; buildPlan() copes with a null target by queuing
    // no attack.
    if (AIDivePlan::delayEnds(mIsDelayNow, mFramesDelay))
        buildPlan();
    const TLUnit* target = getTarget();
    if (target == nullptr || target->isDead())
        return 0;
    // Once setNoTurnBack() has committed the dive, a target that stops or sails off no longer
    // restarts the approach.
    if (!mNoTurnBack && targetChangedState(*target))
        buildPlan();
    getCommands().update();
    return getCommands().getSize() > 0 ? 1 : 0;
}

bool AIODiveBombingMoving::targetChangedState(const TLUnit& target)
{
    // Only an unbroken run counts: 29 differing updates followed by one that matches start again
    // from zero, while the 30th in a row brings a new plan.
    if (target.isMoving() == mTargetIsMoving)
    {
        mStateChangeUpdates = 0;
        return false;
    }
    // A ship's moving state may flicker for a step or two while it sails
    // (a short wait, a route planned anew); planning anew at each flicker
    // starts the run over and over, and with the levelling that every plan
    // begins with, the dive never comes.
    if (++mStateChangeUpdates < STATE_CHANGE_UPDATES)
        return false;
    mStateChangeUpdates = 0;
    return true;
}

const std::string& AIODiveBombingMoving::getName() const
{
    static const std::string NAME = "AIODiveBombingMoving";
    return NAME;
}

bool AIODiveBombingMoving::save(const ObjectAttributeRef& node) const
{
    if (!saveTrackingPart(node))
        return false;
    writeChildValue<IntegerAttribute>(node, "FramesDelay", mFramesDelay);
    writeChildValue<BooleanAttribute>(node, "IsDelayNow", mIsDelayNow);
    AICommandValues::putVector(node, "TargetPos", mTargetPos);
    writeChildValue<FloatAttribute>(node, "TargetPosDistance", mTargetPosDistance);
    writeChildValue<IntegerAttribute>(node, "DistanceIncreasingFrames", mDistanceIncreasingFrames);
    AICommandValues::putVector(node, "MissVector", mMissVector);
    writeChildValue<BooleanAttribute>(node, "NoTurnBack", mNoTurnBack);
    writeChildValue<BooleanAttribute>(node, "TargetIsMoving", mTargetIsMoving);
    writeChildValue<IntegerAttribute>(node, "StateChangeUpdates", mStateChangeUpdates);
    return true;
}

bool AIODiveBombingMoving::load(const ObjectAttributeRef& node)
{
    if (!loadTrackingPart(node))
        return false;
    const char* where = "AIODiveBombingMoving::load";
    mFramesDelay = readChildValue<IntegerAttribute>(node, "FramesDelay", 0, false, where);
    mIsDelayNow = readChildValue<BooleanAttribute>(node, "IsDelayNow", false, false, where);
    mTargetPos = AICommandValues::getVector(node, "TargetPos", where);
    // The large default makes the first measured miss count as an improvement, just as in a new
    // order.
    mTargetPosDistance =
        static_cast<float>(readChildValue<FloatAttribute>(node, "TargetPosDistance", 1000000.0, false, where));
    mDistanceIncreasingFrames = readChildValue<IntegerAttribute>(node, "DistanceIncreasingFrames", 0, false, where);
    mMissVector = AICommandValues::getVector(node, "MissVector", where);
    mNoTurnBack = readChildValue<BooleanAttribute>(node, "NoTurnBack", false, false, where);
    mTargetIsMoving = readChildValue<BooleanAttribute>(node, "TargetIsMoving", false, false, where);
    mStateChangeUpdates = readChildValue<IntegerAttribute>(node, "StateChangeUpdates", 0, false, where);
    return true;
}
