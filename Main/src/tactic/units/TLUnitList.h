#pragma once

#include "ObjectAttribute.h"
#include "SharedRef.h"

#include <cstdint>
#include <string>
#include <vector>

class TLUnit;

// A player's named list of units, stored from a selection so that the
// player can select the same units again.  It holds its units (they stay
// alive after leaving the battle) and writes their names into its node, a
// child named after the list under its player's node of the manager's
// groups tree.  Destroying the list removes that node.  Owned by the unit
// manager's list maps; main thread only.
class TLUnitList
{
public:
    // `playerNode` is the player's node of the groups tree; the list's node
    // is made under it, replacing one of the same name.
    TLUnitList(std::int32_t player, const std::string& name, const ObjectAttributeRef& playerNode);
    ~TLUnitList();
    TLUnitList(const TLUnitList&) = delete;
    TLUnitList& operator=(const TLUnitList&) = delete;

    void addUnit(const SharedRef<TLUnit>& unit);
    std::int32_t getPlayer() const { return mPlayer; }
    const std::string& getName() const { return mName; }
    const std::vector<SharedRef<TLUnit>>& getUnits() const { return mUnits; }
    const ObjectAttributeRef& getMemberTree() const { return mMembers; }

private:
    std::int32_t mPlayer;
    std::string mName;
    std::vector<SharedRef<TLUnit>> mUnits;
    ObjectAttributeRef mPlayerNode;
    ObjectAttributeRef mMembers;
};
