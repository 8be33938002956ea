#include "Log.h"
#include "ProgressBar.h"
#include "TLAISupervisor.h"
#include "TLModuleServices.h"
#include "TLUnit.h"
#include "TLUnitManager.h"
#include "TacticLevelModule.h"

#include <exception>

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

void TacticLevelModule::createUnit(const std::string& templateName, const std::string& name,
                                   const Ogre::Vector3& position, const std::string& extra)
{
    if (mUnitManager == nullptr)
        return;
    try
    {
        const TLUnitRef unit = mUnitManager->instantiate(mUnitRoot, templateName, name, true, extra);
        if (!unit)
            return;
        logInfo("TacticLevelModule::createUnit", "create unit: " + templateName);
        unit->setPosition(position);
    }
    catch (const std::exception& error)
    {
        // One bad template must not end the loading of the whole battle.
        logError("TacticLevelModule::createUnit", error.what());
    }
}

void TacticLevelModule::advanceLoadingProgress(float amount)
{
    if (isLoadingProgressVisible())
        mLoadingProgress->updateProgress(amount, true, false);
}

StringW TacticLevelModule::getTacticalText(const std::string& key) const
{
    return getTacticLevelText(key);
}
