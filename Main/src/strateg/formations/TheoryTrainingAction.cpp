#include "TheoryTrainingAction.h"

#include "Attribute.h"
#include "SLDateTime.h"
#include "SLFormation.h"

TheoryTrainingAction::TheoryTrainingAction() : SLFormationAction(nullptr), mTime(0.0f) {}

TheoryTrainingAction::TheoryTrainingAction(MovableFormation* actor)
    : SLFormationAction(actor), mTime(calendarMinutes())
{
}

void TheoryTrainingAction::activate()
{
    if (mIsActivated)
        return;
    mIsActivated = true;
    mTime = calendarMinutes();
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
    const float now = calendarMinutes();
    const float elapsed = now - mTime;
    mTime = now;
    return elapsed;
}

SLFormation* TheoryTrainingAction::getFormation() const
{
    return dynamic_cast<SLFormation*>(mActor);
}

float TheoryTrainingAction::calendarMinutes()
{
    return theSLDateTime != nullptr ? static_cast<float>(theSLDateTime->getGameMinutes()) : 0.0f;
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
