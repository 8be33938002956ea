/*
 * Starts a move in activate() and then watches for its end in execute(). The two share mIsDone,
 * which here means that the formation refused to move, not that it arrived.
 */
#include "GoToPointAction.h"

#include "AbstractFormation.h"
#include "Attribute.h"
#include "MovableFormation.h"
#include "SLFormation.h"

GoToPointAction::GoToPointAction()
    : GoToPointAction(nullptr, Ogre::Vector2(AbstractFormation::NO_POSITION, AbstractFormation::NO_POSITION), 1)
{
}

GoToPointAction::GoToPointAction(MovableFormation* actor, const Ogre::Vector2& point, std::int32_t tolerance)
    : SLFormationAction(actor), mPosX(point.x), mPosY(point.y), mTolerance(tolerance)
{
}

void GoToPointAction::activate()
{
    // Only the full formation can be sent anywhere; the lower layers of the
    // tests stay where they are.
    if (SLFormation* formation = dynamic_cast<SLFormation*>(mActor))
        mIsDone = !formation->moveTo(mPosX, mPosY, false);
}

int GoToPointAction::execute(unsigned int)
{
    // Tested before the distance: a refused move fails even when the formation already stands on
    // the point.
    if (mIsDone)
        return FAILED;
    // The border counts as arrived: with tolerance 1 a distance of exactly 1 finishes.
    if (mActor != nullptr && mActor->isWithin(Ogre::Vector2(mPosX, mPosY), static_cast<float>(mTolerance)))
        return FINISHED;
    return KEEP_GOING;
}

bool GoToPointAction::getGoalPosition(Ogre::Vector2& point) const
{
    point = Ogre::Vector2(mPosX, mPosY);
    return true;
}

void GoToPointAction::bindPoint(const ObjectAttributeRef& node, bool reading)
{
    exchangeChildValue<FloatAttribute>(node, "PosX", mPosX, reading);
    exchangeChildValue<FloatAttribute>(node, "PosY", mPosY, reading);
    exchangeChildValue<IntegerAttribute>(node, "Tolerance", mTolerance, reading);
}

bool GoToPointAction::save(const ObjectAttributeRef& node) const
{
    SLFormationAction::save(node);
    // Writing only reads the members: the binding serves both directions.
    const_cast<GoToPointAction*>(this)->bindPoint(node, false);
    return true;
}

bool GoToPointAction::load(const ObjectAttributeRef& node)
{
    SLFormationAction::load(node);
    bindPoint(node, true);
    return true;
}
