// The protected unit of AIUnit: held by name and looked up on every use, so
// a unit that leaves the battle never leaves a dangling pointer behind.

#include "AIUnit.h"

#include "TLUnit.h"
#include "TLUnitManager.h"

AIUnit* AIUnit::getProtectedUnit() const
{
    if (ProtectedUnit.empty() || theTLUnitManager == nullptr)
        return nullptr;
    return theTLUnitManager->getUnit(ProtectedUnit).get();
}

const TLUnit* AIUnit::findValidProtectedUnit() const
{
    if (ProtectedUnit.empty())
        return nullptr;
    const TLUnit* unit = theTLUnitManager != nullptr ? theTLUnitManager->getUnit(ProtectedUnit).get() : nullptr;
    const bool valid = unit != nullptr && !unit->isDead()
                       && (unit->Flags & (TLUnit::UF_INACTIVE | TLUnit::UF_LEFT_BATTLE)) == 0
                       && static_cast<const AIUnit*>(unit) != this;
    return valid ? unit : nullptr;
}

void AIUnit::validateProtectedUnit()
{
    if (!ProtectedUnit.empty() && findValidProtectedUnit() == nullptr)
        setProtectedUnitName(std::string());
}
