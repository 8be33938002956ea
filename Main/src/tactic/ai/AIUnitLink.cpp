/*
 * Moves a link between held units, keeping both units' link lists in step.
 */
#include "AIUnitLink.h"

#include "AIUnit.h"

void AIUnitLink::attach(AIUnit* unit)
{
    // Taking the same unit again keeps the link's place in its list.
    if (unit == mHeld)
        return;
    if (mHeld != nullptr)
        mHeld->forgetLink(this);
    mHeld = unit;
    if (unit != nullptr)
        unit->mLinksHere.push_back(this);
}
