/*
 * Answers the tactical module's questions by forwarding them to the application object. Each call
 * tests theQMApp anew, so a shell made before the application starts to give real answers once it
 * exists; until then the answers are null, false or no action. Two methods go past the
 * application: the campaign question and the next module's name.
 */
#include "TLModuleShell.h"

#include "GameModuleManager.h"
#include "QuillmarApplication.h"

AttributeRef TLApplicationShell::getConfigValue(const std::string& path) const
{
    return theQMApp ? theQMApp->getConfigValue(path) : AttributeRef();
}

Profile* TLApplicationShell::getCurrentProfile() const
{
    return theQMApp ? theQMApp->getCurrentProfile() : nullptr;
}

bool TLApplicationShell::isMainMenuActive() const
{
    return theQMApp && theQMApp->isMainMenuActive();
}

bool TLApplicationShell::isEditorMode() const
{
    return theQMApp && theQMApp->isEditorMode();
}

AttributeRef TLApplicationShell::getGameParams() const
{
    return theQMApp ? theQMApp->getGameParams() : AttributeRef();
}

OgreExt::InputReader* TLApplicationShell::getInputReader() const
{
    return theQMApp ? theQMApp->getInputReader() : nullptr;
}

MediaCenter* TLApplicationShell::getMediaCenter() const
{
    return theQMApp ? theQMApp->getMediaCenter() : nullptr;
}

AttributeRef TLApplicationShell::getInterModuleData() const
{
    return theQMApp ? theQMApp->getInterModuleData() : AttributeRef();
}

void TLApplicationShell::logMissionMessage(const std::string& text)
{
    if (theQMApp)
        theQMApp->logMissionMessage(text);
}

bool TLApplicationShell::isCampaignRunning() const
{
    // False as well when there is no module manager or it has no strategic module.
    const GameModuleManager* modules = GameModuleManager::getSingletonPtr();
    const SharedRef<GameModule> strategic = modules != nullptr ? modules->getModule("StrategLevel") : SharedRef<GameModule>();
    return strategic && strategic->isCampaignRunning();
}

void TLApplicationShell::setNextModuleName(const std::string& name)
{
    // Written straight to the global, so it takes effect even without an application.
    g_DefaultModuleName = name;
}
