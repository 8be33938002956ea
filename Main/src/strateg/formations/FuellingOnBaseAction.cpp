#include "FuellingOnBaseAction.h"


#include "SLFormation.h"
#include "SLFuelManager.h"

int FuellingOnBaseAction::execute(unsigned int)
{
    const SLFormation* formation = dynamic_cast<SLFormation*>(mActor);
    // Without its formation nothing can ever get fit: waiting would hold
    // the queue for good.
    if (formation == nullptr)
        return FINISHED;
    float health = 0.0f;
    formation->getFAH(nullptr, nullptr, &health);
    // The march behind waits for the tanks as well: leaving with what the
    // first hour gave would send the formation back here at once.
    const bool fit = formation->getProblems() == 0 && health > REPAIRED_HEALTH;
    return fit && !formation->getFuelManager().isFillingOnBase() ? FINISHED : KEEP_GOING;
}
