/*
 * Copies dock entries to or from a save node, with one function for both directions so the keys
 * cannot drift apart.
 */
#include "DockOrder.h"

#include "TreeValues.h"

void UnitOrder::bindAttributes(const ObjectAttributeRef& node, bool copyIn)
{
    exchangeChildValue<IntegerAttribute>(node, "Formation", Formation, copyIn);
    exchangeChildValue<IntegerAttribute>(node, "Unit", Unit, copyIn);
    exchangeChildValue<IntegerAttribute>(node, "Work", Work, copyIn);
}

bool DockOrder::bindAttributes(const ObjectAttributeRef& node, bool copyIn)
{
    exchangeChildValue<IntegerAttribute>(node, "Type", Type, copyIn);
    exchangeChildValue<IntegerAttribute>(node, "Unit", Unit, copyIn);
    const ObjectAttributeRef cargo = objectChild(node, "Cargo", !copyIn, "DockOrder::bindAttributes");
    // A missing cargo child fails at once, but type and unit have already been exchanged.
    return cargo && Cargo.bindAttributes(cargo, copyIn);
}
