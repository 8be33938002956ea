#include "SLCombat.h"

#include "SLLevelHost.h"

ObjectAttributeRef battleGameParam(const char* name)
{
    const ObjectAttributeRef params = SLLevelHost::get()->getGameParams();
    return params ? ObjectAttributeRef(params->getChild(name)) : ObjectAttributeRef();
}

SLCombat::SLCombat(SLBattle& owner, const ObjectAttributeRef& unitsGuns)
    : battle(owner), UnitsGuns(unitsGuns), battleParams(battleGameParam("Battle")), riflesParams(battleGameParam("Rifles")),
      ammosParams(battleGameParam("Ammos")), aimSystemsParams(battleGameParam("AimSystems")), probesParams(battleGameParam("Probes"))
{
}
