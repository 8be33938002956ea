/*
 * Links a task to the formation that carries it out and saves that link as the formation's id.
 */
#include "SLAITaskFormationRef.h"

#include "SLFormation.h"
#include "SLFormationManager.h"
#include "TreeValues.h"

SLAITaskFormationRef::~SLAITaskFormationRef()
{
    mDoer.link(nullptr);
}

SLFormation* SLAITaskFormationRef::getDoer() const
{
    // A doer whose end waits for the player's step is gone already.
    SLFormation* doer = mDoer.getAs<SLFormation>();
    return doer != nullptr && !doer->isDestroyed() ? doer : nullptr;
}

void SLAITaskFormationRef::setDoer(SLFormation* doer)
{
    mDoer.link(doer);
}

void SLAITaskFormationRef::saveDoer(const ObjectAttributeRef& object) const
{
    // Going through `getDoer` keeps the id of a formation already marked as destroyed out of the
    // save.
    if (const SLFormation* doer = getDoer())
        writeChildValue<IntegerAttribute>(object, "FormationId", doer->getId());
}

void SLAITaskFormationRef::loadDoer(const ObjectAttributeRef& object)
{
    const std::int32_t id =
        readChildValue<IntegerAttribute>(object, "FormationId", -1, false, "SLAITaskFormationRef::loadDoer");
    // The formations must be loaded before the tasks, or the lookup finds none and the task has no
    // doer.
    setDoer(id != -1 && theSLFormationManager != nullptr ? theSLFormationManager->getFormation(id) : nullptr);
}
