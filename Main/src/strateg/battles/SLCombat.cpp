#include "SLCombat.h"

#include "SLLevelHost.h"

ObjectAttributeRef battleGameParam(const char* name)
{
    const ObjectAttributeRef params = SLLevelHost::get()->getGameParams();
    return params ? ObjectAttributeRef(params->getChild(name)) : ObjectAttributeRef();
}

SLCombat::SLCombat(SLBattle& owner, const ObjectAttributeRef& guns)
    : battle(owner), ammosParams(battleGameParam("Ammos")), riflesParams(battleGameParam("Rifles")),
      aimSystemsParams(battleGameParam("AimSystems")), probesParams(battleGameParam("Probes")), unitsGuns(guns)
{
}
