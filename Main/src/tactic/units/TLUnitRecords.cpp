/*
 * Finds a unit's campaign record by name. The player search picks the player's branch of the
 * battle-info tree and hands its formations one by one to the single-formation search, stopping at
 * the first hit. Neither search keeps state between calls.
 */
#include "TLUnitRecords.h"

#include "StringUtils.h"
#include "TLUnitHost.h"

#include <vector>

ObjectAttributeRef findUnitRecord(const ObjectAttributeRef& formation, const std::string& name)
{
    // A stack instead of recursion: the tree comes from outside and may nest
    // formations deeper than the call stack would take.
    std::vector<ObjectAttributeRef> pending{formation};
    // With nested formations A and B, B is pushed first and A popped first, so A's whole subtree
    // is searched before B.
    while (!pending.empty())
    {
        // A copy, not a reference: the pop destroys the stack's own element.
        const ObjectAttributeRef current = pending.back();
        pending.pop_back();
        if (!current)
            continue;
        const ObjectAttributeRef units = getChildObject(current, "Units", false);
        const AttributeRef& unit = units ? units->getChild(name) : nullAttributeRef();
        // A child of that name that is no object does not end the search; the nested formations
        // may still hold the record.
        if (unit && unit->typeCode() == ATTR_OBJECT)
            return ObjectAttributeRef(unit);
        const ObjectAttributeRef nested = getChildObject(current, "Formations", false);
        if (!nested)
            continue;
        // Reversed onto the stack, so the first by name is searched first.
        for (auto it = nested->children().rbegin(); it != nested->children().rend(); ++it)
            if (it->second && it->second->typeCode() == ATTR_OBJECT)
                pending.emplace_back(it->second);
    }
    return ObjectAttributeRef();
}

ObjectAttributeRef findUnitRecordOfPlayer(std::int32_t player, const std::string& name)
{
    const TLUnitHost* host = TLUnitHost::get();
    const AttributeRef battle = host != nullptr ? host->getInterModuleData() : AttributeRef();
    // Without a host the reference is empty and leaves here too; the type is checked before the
    // conversion below.
    if (!battle || battle->typeCode() != ATTR_OBJECT)
        return ObjectAttributeRef();
    const ObjectAttributeRef formations = getChildObject(ObjectAttributeRef(battle), "Formations", false);
    const ObjectAttributeRef playerFormations =
        getChildObject(formations, "Player_" + intToString(player), false);
    if (!playerFormations)
        return ObjectAttributeRef();
    for (const auto& entry : playerFormations->children())
    {
        if (!entry.second || entry.second->typeCode() != ATTR_OBJECT)
            continue;
        // When two formations hold the name, the earlier one wins.
        if (const ObjectAttributeRef record = findUnitRecord(ObjectAttributeRef(entry.second), name))
            return record;
    }
    return ObjectAttributeRef();
}
