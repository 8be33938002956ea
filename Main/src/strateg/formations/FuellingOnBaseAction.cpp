#include "FuellingOnBaseAction.h"

#include "SLFormation.h"

int FuellingOnBaseAction::execute(unsigned int)
{
    const SLFormation* formation = dynamic_cast<SLFormation*>(mActor);
    // Without its formation nothing can ever get fit: waiting would hold
    // the queue for good.
    if (formation == nullptr)
        return FINISHED;
    float health = 0.0f;
    formation->getFAH(nullptr, nullptr, &health);
    return formation->getProblems() == 0 && health > REPAIRED_HEALTH ? FINISHED : KEEP_GOING;
}
