/*
 * Writes the cargo manager's state into one section of a save tree and rebuilds it from there. The
 * section holds up to four parts: transporter groups keyed by destination base, formations already
 * bound here with goods, orders per destination, and a list of source bases. A part is written
 * only when it has content, so loading treats an absent part as normal. Loading goes through the
 * same addTransporter and listFor calls that create groups and lists on demand.
 */
#include "CargoManager.h"

#include "Attribute.h"
#include "Log.h"
#include "SLFormation.h"
#include "SLIdLists.h"
#include "TreeValues.h"
#include "ValueText.h"

#include <string>

namespace
{
const char* const CARGO_SAVE = "CargoManager::save";
const char* const CARGO_LOAD = "CargoManager::load";
}

bool CargoManager::save(const ObjectAttributeRef& parent) const
{
    if (!parent)
        return false;
    // An older section is dropped first; otherwise parts that are empty now, and so not written
    // below, would survive from the previous save.
    parent->removeChild(SECTION);
    const ObjectAttributeRef section = objectChild(parent, SECTION, true, CARGO_SAVE);
    if (!mTransporters.empty())
    {
        const ObjectAttributeRef groups = objectChild(section, "Transporters", true, CARGO_SAVE);
        for (const auto& [destination, group] : mTransporters)
            groups->addChild(saveFormationIdList(*group, std::to_string(destination)));
    }
    if (!mTransportersWithOrders.empty())
        section->addChild(saveFormationIdList(mTransportersWithOrders, "TransportersWithOrders"));
    if (!mOrders.empty())
        saveOrders(section);
    if (!mSrcBases.empty())
        section->addChild(makeIdListAttribute("SrcBases", mSrcBases, "_"));
    return true;
}

void CargoManager::saveOrders(const ObjectAttributeRef& section) const
{
    const ObjectAttributeRef orders = objectChild(section, "Orders", true, CARGO_SAVE);
    for (const auto& [destination, list] : mOrders)
    {
        // Orders are numbered from 0 without gaps, which loadOrders relies on to find the end:
        // three orders become children "0", "1" and "2".
        const ObjectAttributeRef listNode = objectChild(orders, std::to_string(destination), true, CARGO_SAVE);
        std::int32_t index = 0;
        for (const CargoOrder& order : *list)
            order.save(objectChild(listNode, std::to_string(index++), true, CARGO_SAVE));
    }
}

bool CargoManager::load(const ObjectAttributeRef& parent)
{
    // Without a parent or a section the load stops here and leaves the manager as it was.
    const ObjectAttributeRef section = parent ? objectChild(parent, SECTION, false, CARGO_LOAD) : ObjectAttributeRef();
    if (!section)
        return false;
    // The links go while the groups still exist, because clearing the map destroys the groups.
    for (auto& [destination, group] : mTransporters)
        group->unlinkAll();
    mTransporters.clear();
    loadTransporters(section);
    loadFormationIdList(section->getChild("TransportersWithOrders"), mTransportersWithOrders);
    loadOrders(section);
    if (const AttributeRef& sources = section->getChild("SrcBases"))
    {
        mSrcBases.clear();
        readIdListAttribute(sources, mSrcBases, "_");
    }
    return true;
}

void CargoManager::loadTransporters(const ObjectAttributeRef& section)
{
    const ObjectAttributeRef groups = objectChild(section, "Transporters", false, CARGO_LOAD);
    if (!groups)
        return;
    for (auto child = groups->childrenBegin(); child != groups->childrenEnd(); ++child)
    {
        std::int32_t destination = 0;
        // An empty entry is passed over before its name is looked at, so it causes no warning.
        if (child->second->toString().empty())
            continue;
        if (!parseIntExact(child->first, destination))
        {
            logWarning(CARGO_LOAD, "transporters of '" + child->first + "' name no base; skipped");
            continue;
        }
        // This group only collects the formations named in the entry; addTransporter then links
        // each one into the lasting group of its destination.
        TrackedObject group;
        loadFormationIdList(child->second, group);
        for (SLFormation* formation : group.getTargetsAs<SLFormation>())
            addTransporter(formation, destination);
    }
}

void CargoManager::loadOrders(const ObjectAttributeRef& section)
{
    const ObjectAttributeRef orders = objectChild(section, "Orders", false, CARGO_LOAD);
    if (!orders)
        return;
    for (auto listNode = orders->childrenBegin(); listNode != orders->childrenEnd(); ++listNode)
    {
        if (!listNode->second || listNode->second->typeCode() != ATTR_OBJECT)
        {
            logWarning(CARGO_LOAD, "orders to '" + listNode->first + "' are no list; skipped");
            continue;
        }
        const ObjectAttributeRef list(listNode->second);
        // Counting up restores the given order whatever order the node keeps its children in; the
        // first missing number ends the list.
        for (std::int32_t index = 0;; ++index)
        {
            const ObjectAttributeRef node = objectChild(list, std::to_string(index), false, CARGO_LOAD);
            if (!node)
                break;
            const CargoOrder order = CargoOrder::read(node, CARGO_LOAD);
            // The order is filed under its own destination id, not under the name of the node it
            // was found in.
            listFor(order.DestBaseId)->push_back(order);
        }
    }
}
