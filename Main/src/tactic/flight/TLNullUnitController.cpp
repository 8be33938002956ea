/*
 * Hands the unit's step to its flight model, when one is set.
 */
#include "TLNullUnitController.h"

#include "TLDynamicModel.h"
#include "TLUnit.h"

void TLNullUnitController::update(TLUnit* unit, float dt)
{
    if (TLDynamicModel* model = unit->getDynamicModel())
        model->updateUnit(unit, dt);
}
