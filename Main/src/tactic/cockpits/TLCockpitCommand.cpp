/*
 * Passes a cockpit command to the battle's host, or runs it on the spot when there is no host or
 * the host declines it, by handing it to the receiver of its kind.
 */
#include "TLCockpitCommand.h"

#include "TLUnit.h"
#include "TLUnitCockpit.h"
#include "TLUnitCockpitManager.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"

void TLCockpitCommand::send() const
{
    TLUnitHost* host = TLUnitHost::get();
    if (host != nullptr && host->sendCockpitCommand(*this))
        return;
    run();
}

bool TLCockpitCommand::run() const
{
    switch (kind)
    {
    case SET_ACTIVE_COCKPIT:
    {
        TLUnit* unit = unitName.empty() || theTLUnitManager == nullptr ? nullptr
                                                                        : theTLUnitManager->getUnit(unitName, false).get();
        return unit != nullptr && unit->getCockpitManager(true)->setCurrentCockpit(index);
    }
    case FIRE_FROM_COCKPIT:
        return TLUnitCockpit::fireFromNet(*this);
    case FORCED_SET_ORIENTATION:
        return TLUnitCockpit::applyOrientationFromNet(*this);
    }
    // A kind that matches no enumerator does nothing and counts as failed.
    return false;
}
