// Orders the manager gives to many units at once.  Callers run them in the
// same step on every machine; the units are visited in the list's or the
// registry's order.

#include "TLUnit.h"
#include "TLUnitManager.h"

std::int32_t TLUnitManager::sendUnitsToPoint(const UnitVector& units, const Ogre::Vector3& position,
                                             bool removeOnArrival)
{
    for (TLUnit* unit : units)
    {
        if (unit == nullptr)
            continue;
        if (removeOnArrival)
        {
            // A unit already on its way out keeps its first order.
            if (unit->RemoveByReachTarget)
                continue;
            unit->RemoveByReachTarget = true;
            unit->resetFlags(TLUnit::UF_SELECTABLE);
        }
        else
        {
            unit->RemoveByReachTarget = false;
            unit->setFlags(TLUnit::UF_SELECTABLE);
        }
        unit->moveTo(position.x, position.y, position.z, 0, 1);
    }
    return static_cast<std::int32_t>(units.size());
}

void TLUnitManager::resetSubUnitTargets()
{
    for (const auto& entry : mUnits)
    {
        TLUnit& unit = *entry.second;
        if (unit.Parent == nullptr || unit.Parent->getPlayerId() != unit.getPlayerId())
            continue;
        unit.setTargetUnit(nullptr);
        unit.stopAttackPosition(false);
    }
}
