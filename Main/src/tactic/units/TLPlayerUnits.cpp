#include "TLPlayerUnits.h"

#include "TLUnit.h"

#include <algorithm>

bool TLPlayerUnits::addUnit(TLUnit* unit)
{
    if (unit == nullptr || std::find(mUnits.begin(), mUnits.end(), unit) != mUnits.end())
        return false;
    if (unit->getPlayerId() != mPlayer)
        unit->setPlayerId(mPlayer, false);
    if ((unit->Flags & TLUnit::UF_IS_PLANE) == 0 && !unit->isShip())
        return false;
    mUnits.push_back(unit);
    return true;
}

bool TLPlayerUnits::removeUnit(TLUnit* unit)
{
    const auto it = std::find(mUnits.begin(), mUnits.end(), unit);
    if (it == mUnits.end())
        return false;
    mUnits.erase(it);
    return true;
}
