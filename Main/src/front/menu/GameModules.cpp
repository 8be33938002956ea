/*
 * Creates the three modules and hands each to the manager, keeping a plain pointer to the tactical
 * level to configure it after it is registered.
 */
#include "GameModules.h"

#include "GameModuleManager.h"
#include "MainMenuModule.h"
#include "QuillmarApplication.h"
#include "StrategLevelModule.h"
#include "TLHandOverVariables.h"
#include "TacticLevelModule.h"

void registerGameModules(QuillmarApplication& application)
{
    GameModuleManager& modules = *application.getModuleManager();
    TacticLevelModule* level = new TacticLevelModule(application.getRootRef());
    modules.addModule(SharedRef<GameModule>(level));
    if (!application.environmentOption.empty())
        level->setForceEnvironment(application.environmentOption);
    // Until the battle planner's menu exists, a battle it would hand over is
    // named by the environment.
    handOverBattleFromVariables(application, *level);
    // The stored function holds the plain pointer and does not keep the level alive, so it may be
    // called only while the module manager still holds that module.
    application.setMapToLoadSetter([level](const std::string& map) { level->setMapToLoad(map); });
    modules.addModule(SharedRef<GameModule>(new StrategLevelModule(application.getRootRef())));
    modules.addModule(SharedRef<GameModule>(new MainMenuModule(application.getRootRef())));
}
