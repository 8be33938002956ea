/*
 * Ties an order to the command queue it drives: updates, saving and loading pass through to that
 * queue, while the unit is reached through the orders queue that holds the order.
 */
#include "AIOrder.h"

#include "AIOrdersQueue.h"
#include "TreeValues.h"

AIOrder::AIOrder() : mCommands(this) {}

AIOrder::~AIOrder() = default;

int AIOrder::update()
{
    mCommands.update();
    // Counted after the update, so a queue emptied in this very step already answers 0.
    return mCommands.getSize() > 0 ? 1 : 0;
}

bool AIOrder::save(const ObjectAttributeRef& node) const
{
    // The null test comes first, so no child is asked of a missing node; a failed command save
    // leaves "IsExclusive" unwritten.
    if (!node || !mCommands.saveAll(getChildObject(node, "CommandsQueue", true)))
        return false;
    writeChildValue<BooleanAttribute>(node, "IsExclusive", mExclusive);
    return true;
}

bool AIOrder::load(const ObjectAttributeRef& node)
{
    if (!node || !mCommands.loadAll(getChildObject(node, "CommandsQueue", false)))
        return false;
    mExclusive = readChildValue<BooleanAttribute>(node, "IsExclusive", false, false, "AIOrder::load");
    return true;
}

bool AIOrder::postLoad()
{
    return mCommands.postLoad();
}

AIOrder* AIOrder::addCommand(AICommand* command)
{
    mCommands.addCommand(command);
    return this;
}

TLUnit* AIOrder::getUnit() const
{
    return mQueue != nullptr ? mQueue->getUnit() : nullptr;
}

bool AIOrderEx::save(const ObjectAttributeRef& node) const
{
    return AIOrder::save(getChildObject(node, "AIOrderEx", true));
}

bool AIOrderEx::load(const ObjectAttributeRef& node)
{
    return AIOrder::load(getChildObject(node, "AIOrderEx", false));
}
