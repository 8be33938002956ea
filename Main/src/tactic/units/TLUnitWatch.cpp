#include "TLUnitWatch.h"

#include "TLUnit.h"

void TLUnitWatch::reset(TLUnit* unit)
{
    if (unit == mUnit)
        return;
    if (mUnit != nullptr)
        mUnit->removeListener(this);
    mUnit = unit;
    if (mUnit != nullptr)
        mUnit->addListener(this);
}

void TLUnitWatch::onUnitRemoved(TLUnit* unit)
{
    // The unit forgets its listeners itself as it goes.
    if (unit == mUnit)
        mUnit = nullptr;
}
