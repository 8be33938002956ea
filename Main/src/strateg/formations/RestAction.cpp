/*
 * Rests a formation's units while its root formation stands at a base, and finishes once the root
 * has no base or no unit's rest reports success.
 */
#include "RestAction.h"

#include "SLFormation.h"
#include "SLMen.h"
#include "SLUnit.h"
#include "SLUnitManager.h"

int RestAction::execute(unsigned int counter)
{
    if (counter % getPeriod() != 0)
        return KEEP_GOING;
    const SLFormation* formation = getFormation();
    const SLFormation* root = formation != nullptr ? formation->getRootFormation() : nullptr;
    if (root == nullptr || root->getBaseId() == -1)
        return FINISHED;
    const float hours = takeElapsedMinutes() / 60.0f;
    return restUnits(*formation, hours) ? KEEP_GOING : FINISHED;
}

bool RestAction::restUnits(const SLFormation& formation, float hours) const
{
    if (theSLUnitManager == nullptr)
        return false;
    bool rested = false;
    // No return at the first success: every unit with the rest status must get its hours, and a
    // single success keeps the action going.
    for (std::int32_t id : formation.getUnitsId())
    {
        const SharedRef<SLUnit> unit = theSLUnitManager->getUnit(id);
        if (unit && unit->getStatus() == REST_STATUS && unit->getMen().rest(hours))
            rested = true;
    }
    return rested;
}
