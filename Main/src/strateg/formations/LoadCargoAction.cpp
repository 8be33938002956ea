#include "LoadCargoAction.h"

#include "CargoManager.h"
#include "SLFormation.h"

int LoadCargoAction::execute(unsigned int)
{
    SLFormation* formation = dynamic_cast<SLFormation*>(mActor);
    CargoManager* cargo = formation != nullptr ? findCargoManager(formation->getBaseId()) : nullptr;
    // The cargo manager sets the loading task once the docks take it.
    if (cargo != nullptr)
        cargo->startLoading(*formation);
    return FINISHED;
}
