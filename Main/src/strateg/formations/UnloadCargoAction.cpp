/*
 * Asks the base's cargo manager to start unloading, and finishes even when there is no manager to
 * ask.
 */
#include "UnloadCargoAction.h"

#include "CargoManager.h"
#include "SLFormation.h"

int UnloadCargoAction::execute(unsigned int)
{
    SLFormation* formation = dynamic_cast<SLFormation*>(mActor);
    CargoManager* cargo = formation != nullptr ? findCargoManager(formation->getBaseId()) : nullptr;
    if (cargo != nullptr)
        cargo->startUnloading(*formation);
    return FINISHED;
}
