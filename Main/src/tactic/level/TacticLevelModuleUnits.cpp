#include "TLAISupervisor.h"
#include "TLUnit.h"
#include "TacticLevelModule.h"

void TacticLevelModule::releasePlayerUnit(TLUnit* unit)
{
    if (!unit)
        return;
    // The camera's hand-over to the free view joins with the camera
    // controllers; the slot itself must not outlive the unit.
    for (TLUnit*& slot : mPlayerUnitArr)
        if (slot == unit)
            slot = nullptr;
    // Roots stay even when emptied: loaders keep appending to them.
    for (auto& [player, data] : mPlayerData)
        for (const AINodeRef& root : data.aiRoots)
            root->removeUnit(unit);
}

void TacticLevelModule::releasePlayerData()
{
    for (auto& [player, data] : mPlayerData)
        releasePlayerAIData(data);
    mPlayerData.clear();
    // Without records the trees are still the battle's: drop them as well.
    TLAISupervisor::clearSideModifications();
    TLAISupervisor::resetDefaultModifications();
}
