/*
 * An empty step: neither the unit nor the time is used.
 */
#include "TLAirstripUnitController.h"

void TLAirstripUnitController::update(TLUnit* unit, float dt)
{
    (void)unit;
    (void)dt;
}
