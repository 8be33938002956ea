/*
 * Breaks up the formations carried by a formation's units once it stands on a base. The action
 * looks up the base and finishes whether or not it found one; disbandCarried is static, so it also
 * works without an action.
 */
#include "UnloadTransportedUnitsAction.h"

#include "SLBase.h"
#include "SLBaseManager.h"
#include "SLFormation.h"
#include "SLUnit.h"
#include "SLUnitManager.h"

int UnloadTransportedUnitsAction::execute(unsigned int)
{
    const SLFormation* formation = dynamic_cast<SLFormation*>(mActor);
    SLBase* base = formation != nullptr && formation->getBaseId() != -1 && theSLBaseManager != nullptr
                       ? theSLBaseManager->getBase(formation->getBaseId())
                       : nullptr;
    if (base != nullptr)
        disbandCarried(*formation, *base);
    return FINISHED;
}

void UnloadTransportedUnitsAction::disbandCarried(const SLFormation& formation, SLBase& base)
{
    if (theSLUnitManager == nullptr)
        return;
    // A copy: disbanding may change the formation's own units.
    const std::set<std::int32_t> unitIds = formation.getUnitsId();
    for (std::int32_t id : unitIds)
    {
        const SharedRef<SLUnit> unit = theSLUnitManager->getUnit(id);
        // An id of -1 marks a unit that carries no formation.
        if (!unit || unit->getTransUnitFormId() == -1)
            continue;
        // An id that finds no formation is passed over.
        if (SLFormation* carried = SLFormation::find(unit->getTransUnitFormId()))
            base.disbandFormation(carried, false);
    }
}
