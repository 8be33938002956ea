#include "TLGroup.h"

#include "TLUnit.h"
#include "TLUnitManager.h"

#include <algorithm>

bool TLGroup::addUnit(AIUnit* unit)
{
    if (std::find(mUnits.begin(), mUnits.end(), unit) != mUnits.end())
        return false;
    mUnits.push_back(unit);
    updateHasShip();
    return true;
}

bool TLGroup::removeUnit(AIUnit* unit)
{
    const auto found = std::find(mUnits.begin(), mUnits.end(), unit);
    if (found == mUnits.end())
        return false;
    mUnits.erase(found);
    updateHasShip();
    return true;
}

void TLGroup::updateHasShip()
{
    mHasShip = std::any_of(mUnits.begin(), mUnits.end(), [](const AIUnit* unit) {
        if (unit == nullptr || unit->isDead() || !unit->isShip())
            return false;
        // Only tactical units carry the inactive flag.
        const auto* tactical = dynamic_cast<const TLUnit*>(unit);
        return tactical == nullptr || (tactical->Flags & TLUnit::UF_INACTIVE) == 0;
    });
}

void TLGroup::unselect(std::int32_t player)
{
    if (mIsAirstripGroup || theTLUnitManager == nullptr)
        return;
    // Unselecting may send commands whose execution changes the group.
    const std::vector<AIUnit*> units = mUnits;
    for (AIUnit* member : units)
    {
        const auto* unit = dynamic_cast<const TLUnit*>(member);
        if (unit != nullptr && unit->isSelected(player))
            theTLUnitManager->unselectUnit(player, unit->getNameRef());
    }
}
