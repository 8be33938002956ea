#include "TheoryTrainingAction.h"

#include "Attribute.h"
#include "SLFormation.h"
#include "SLMainAI.h"

TheoryTrainingAction::TheoryTrainingAction() : SLFormationAction(nullptr), mTime(0.0f) {}

TheoryTrainingAction::TheoryTrainingAction(MovableFormation* actor)
    : SLFormationAction(actor), mTime(strategicMinutes())
{
}

void TheoryTrainingAction::activate()
{
    if (mIsActivated)
        return;
    mIsActivated = true;
    mTime = strategicMinutes();
}

int TheoryTrainingAction::execute(unsigned int counter)
{
    if (counter % getPeriod() != 0)
        return KEEP_GOING;
    const float elapsed = takeElapsedMinutes();
    SLFormation* formation = getFormation();
    if (formation == nullptr)
        return FINISHED;
    return formation->trainUnits(getTraining(), elapsed) ? KEEP_GOING : FINISHED;
}

float TheoryTrainingAction::takeElapsedMinutes()
{
    const float now = strategicMinutes();
    const float elapsed = now - mTime;
    mTime = now;
    return elapsed;
}

SLFormation* TheoryTrainingAction::getFormation() const
{
    return dynamic_cast<SLFormation*>(mActor);
}

// The calendar moves by a tick at the old speed whenever the speed changes,
// minutes the loop never runs: read from it, a pause would count as rest or
// training and a paused game would part from one that ran straight on.
float TheoryTrainingAction::strategicMinutes()
{
    return theSLMainAI != nullptr ? static_cast<float>(theSLMainAI->getUpdateCount()) : 0.0f;
}

bool TheoryTrainingAction::save(const ObjectAttributeRef& node) const
{
    SLFormationAction::save(node);
    float time = mTime;
    exchangeChildValue<FloatAttribute>(node, "Time", time, false);
    return true;
}

bool TheoryTrainingAction::load(const ObjectAttributeRef& node)
{
    SLFormationAction::load(node);
    exchangeChildValue<FloatAttribute>(node, "Time", mTime, true);
    return true;
}
