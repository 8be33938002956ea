#include "Log.h"
#include "ProgressBar.h"
#include "TLAISupervisor.h"
#include "TLModuleServices.h"
#include "TLScriptFunctions.h"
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
    for (auto& [player, data] : mPlayerData)
        releaseAIUnit(data.aiRoots, unit);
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
    // One path for every unit a battle makes: the facade's also groups the
    // unit and keeps one broken template from ending what asked for it.
    if (mScriptFunctions == nullptr)
        return;
    try
    {
        mScriptFunctions->createUnit(templateName.c_str(), name.c_str(), position.x, position.y, position.z,
                                     extra.c_str());
    }
    catch (const std::exception& error)
    {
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
