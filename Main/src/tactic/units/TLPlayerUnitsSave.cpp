// A player's list and control timers in the battle save.

#include "SavedNameLists.h"
#include "TLPlayerUnits.h"
#include "TLUnit.h"
#include "TLUnitManager.h"

namespace
{
const char* const LOAD_FUNCTION = "TLPlayerUnits::load";

// The names stand under "0", "1" and on beside the timers, so the list ends
// at the first index missing.
std::vector<std::string> readIndexedNames(const ObjectAttributeRef& node)
{
    std::vector<std::string> names;
    for (std::size_t i = 0; node->getChild(std::to_string(i)); ++i)
        names.push_back(readChildValue<StringAttribute>(node, std::to_string(i), std::string(), false, LOAD_FUNCTION));
    return names;
}
}

void TLPlayerUnits::save(const ObjectAttributeRef& node) const
{
    std::vector<std::string> names;
    for (const TLUnit* unit : mUnits)
        names.push_back(unit->getNameRef());
    writeNameList(node, names);
    writeChildValue<FloatAttribute>(node, "TickTime", mTickTime);
    writeChildValue<FloatAttribute>(node, "AttackTime", mAttackTime);
    writeChildValue<FloatAttribute>(node, "ReinforcementTime", mReinforcementTime);
    writeChildValue<IntegerAttribute>(node, "WithdrawalCount", mWithdrawalCount);
}

void TLPlayerUnits::load(const ObjectAttributeRef& node)
{
    if (!node)
        return;
    const std::vector<std::string> names = readIndexedNames(node);
    enlistSavedWrecks(names);
    putInSavedOrder(mUnits, names, "PlayerUnits", [](const TLUnit* unit) { return unit->getNameRef(); },
                    LOAD_FUNCTION);
    mTickTime = readChildValue<FloatAttribute>(node, "TickTime", mTickTime, false, LOAD_FUNCTION);
    mAttackTime = readChildValue<FloatAttribute>(node, "AttackTime", mAttackTime, false, LOAD_FUNCTION);
    mReinforcementTime =
        readChildValue<FloatAttribute>(node, "ReinforcementTime", mReinforcementTime, false, LOAD_FUNCTION);
    mWithdrawalCount = readChildValue<IntegerAttribute>(node, "WithdrawalCount", mWithdrawalCount, false,
                                                        LOAD_FUNCTION);
}

// A wreck of no player stays in the last list, where its death put it; made
// again for no player, it joined no list.  The saved list names it.
void TLPlayerUnits::enlistSavedWrecks(const std::vector<std::string>& names)
{
    if (mManager == nullptr)
        return;
    for (const std::string& name : names)
    {
        TLUnit* unit = mManager->getUnit(name).get();
        if (unit == nullptr || unit->getPlayerId() >= 0 || mManager->getPlayerUnits(unit->getPlayerId()) != this)
            continue;
        addWithoutHandOver(unit);
    }
}
