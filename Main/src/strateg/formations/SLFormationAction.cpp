/*
 * Writes and reads back the state that the orders share: the done and activated flags and the id
 * of the formation acted for. The formation is stored as an id in text and looked up again on
 * loading, unless the order already has an actor.
 */
#include "SLFormationAction.h"

#include "Attribute.h"
#include "Log.h"
#include "SLFormation.h"
#include "StringUtils.h"
#include "ValueText.h"

namespace
{
// "Actor" holds the formation id as text; -1 when it is missing or unreadable.
int readSavedActorId(const ObjectAttributeRef& node)
{
    const SharedRef<StringAttribute> actor = getChildAttribute<StringAttribute>(node, "Actor", false);
    int id = -1;
    if (!actor || !parseIntExact(actor->readValue(), id))
        return -1;
    return id;
}
}

bool SLFormationAction::save(const ObjectAttributeRef& node) const
{
    // The exchange calls write here and read in load, depending on the last argument, so this
    // const method hands them local copies instead of its members.
    std::string name = getName();
    std::string actor = intToString(mActor != nullptr ? mActor->getId() : -1);
    bool isDone = mIsDone;
    bool isActivated = mIsActivated;
    exchangeChildValue<StringAttribute>(node, "Name", name, false);
    exchangeChildValue<StringAttribute>(node, "Actor", actor, false);
    exchangeChildValue<BooleanAttribute>(node, "IsDone", isDone, false);
    exchangeChildValue<BooleanAttribute>(node, "IsActivated", isActivated, false);
    return true;
}

bool SLFormationAction::load(const ObjectAttributeRef& node)
{
    exchangeChildValue<BooleanAttribute>(node, "IsDone", mIsDone, true);
    exchangeChildValue<BooleanAttribute>(node, "IsActivated", mIsActivated, true);
    const int savedActor = readSavedActorId(node);
    if (mActor == nullptr)
    {
        mActor = savedActor == -1 ? nullptr : SLFormation::find(savedActor);
        return true;
    }
    // A mismatch is only logged: an order saved for formation 7 but loaded with formation 12 as
    // its actor stays with 12. A missing id reads as -1 and is compared the same way.
    if (savedActor != mActor->getId())
        logWarning("SLFormationAction::load", "a '" + getName() + "' saved for formation " + intToString(savedActor) +
                                                  " belongs to formation " + intToString(mActor->getId()));
    return true;
}

bool SLFormationAction::getGoalPosition(Ogre::Vector2&) const
{
    return false;
}
