/*
 * Climbs from a command through its queue to the order and the order's unit, giving null where a
 * link is missing.
 */
#include "AICommand.h"

#include "AICommandsQueue.h"
#include "AIOrder.h"

AIOrder* AICommand::getOrder() const
{
    return mOwner != nullptr ? mOwner->getOwner() : nullptr;
}

TLUnit* AICommand::getUnit() const
{
    const AIOrder* order = getOrder();
    return order != nullptr ? order->getUnit() : nullptr;
}
