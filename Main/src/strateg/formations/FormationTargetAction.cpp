/*
 * Gives orders aimed at a moving formation their shared parts: a weak reference to the target,
 * steering towards it, and saving it by id. Target and actor are resolved again at each use, since
 * either may be missing. A derived execute() decides when to call aimAtLead() or sendActorTo().
 */
#include "FormationTargetAction.h"

#include "AbstractFormation.h"
#include "Attribute.h"
#include "SLFormation.h"

FormationTargetAction::FormationTargetAction(MovableFormation* actor, SLFormation* target, bool chases)
    : SLFormationAction(actor),
      mOldGoalPosX(AbstractFormation::NO_POSITION),
      mOldGoalPosY(AbstractFormation::NO_POSITION),
      mChases(chases)
{
    mTarget.setTarget(target);
}

SLFormation* FormationTargetAction::getTarget() const
{
    return mTarget.getAs<SLFormation>();
}

SLFormation* FormationTargetAction::actorFormation() const
{
    return dynamic_cast<SLFormation*>(mActor);
}

Ogre::Vector2 FormationTargetAction::targetPosition() const
{
    // Without a target both coordinates are NO_POSITION, so check the target before marching to
    // the result.
    Ogre::Vector2 position(AbstractFormation::NO_POSITION, AbstractFormation::NO_POSITION);
    if (const SLFormation* target = getTarget())
        target->getPosition(position.x, position.y);
    return position;
}

void FormationTargetAction::aimAtLead(unsigned int counter)
{
    if (counter % 50 != 0 || getTarget() == nullptr)
        return;
    const Ogre::Vector2 now = targetPosition();
    // Extends the target's last movement by the same amount: seen at (100, 40) and now at (110,
    // 40), it is aimed at (120, 40). A target that stood still is aimed at directly.
    const Ogre::Vector2 lead = now + (now - getOldGoal());
    // The real position is kept, not the lead, or the next difference would measure the guess
    // instead of the movement.
    mOldGoalPosX = now.x;
    mOldGoalPosY = now.y;
    sendActorTo(lead);
}

bool FormationTargetAction::sendActorTo(const Ogre::Vector2& point) const
{
    SLFormation* formation = actorFormation();
    return formation != nullptr && formation->moveTo(point.x, point.y, false);
}

bool FormationTargetAction::save(const ObjectAttributeRef& node) const
{
    SLFormationAction::save(node);
    // The flag comes from the derived constructor and is not saved; load() tests the same flag, so
    // both sides agree on which values exist.
    if (mChases)
    {
        float x = mOldGoalPosX;
        float y = mOldGoalPosY;
        exchangeChildValue<FloatAttribute>(node, "OldGoalPosX", x, false);
        exchangeChildValue<FloatAttribute>(node, "OldGoalPosY", y, false);
    }
    if (const SLFormation* target = getTarget())
    {
        std::int32_t id = target->getId();
        exchangeChildValue<IntegerAttribute>(node, "FormId", id, false);
    }
    return true;
}

bool FormationTargetAction::load(const ObjectAttributeRef& node)
{
    SLFormationAction::load(node);
    if (mChases)
    {
        exchangeChildValue<FloatAttribute>(node, "OldGoalPosX", mOldGoalPosX, true);
        exchangeChildValue<FloatAttribute>(node, "OldGoalPosY", mOldGoalPosY, true);
    }
    // Read as an optional attribute, because save() writes no "FormId" for a lost target; absence
    // must stay distinct from an id of 0.
    const SharedRef<IntegerAttribute> saved = getChildAttribute<IntegerAttribute>(node, "FormId", false);
    // The id is resolved at once, so the formations must exist before the orders that name them
    // are loaded.
    mTarget.setTarget(saved ? SLFormation::find(saved->readValue()) : nullptr);
    return true;
}
