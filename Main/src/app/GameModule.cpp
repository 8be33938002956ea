/*
 * Holds what game modules share: the default module's name, a start request that is only logged
 * unless overridden, and the tooltip pair saved on activation and returned on deactivation.
 */
#include "GameModule.h"

#include "Log.h"

#include "OgreExt/GuiSystem.h"

std::string g_DefaultModuleName = "MainMenu";

GameModule::GameModule(const SharedRef<Ogre::Root>& root, const std::string& name) : mRoot(root), mName(name)
{
}

GameModule::~GameModule() = default;

void GameModule::setStartRequest(const std::string& page)
{
    logWarning("GameModule::setStartRequest", "the module '" + mName + "' opens no page '" + page + "'");
}

// Call it before the module installs its own tooltip, and once per activation: a second call would
// store the module's own pair and lose the engine's.
void GameModule::rememberTooltip()
{
    OgreExt::GuiSystem* gui = OgreExt::GuiSystem::getSingletonPtr();
    mPreviousTooltip = gui != nullptr ? gui->getTooltipGui() : nullptr;
    mPreviousTooltipListener = gui != nullptr ? gui->getTooltipListener() : nullptr;
}

OgreExt::GuiElement* GameModule::giveBackTooltip()
{
    OgreExt::GuiElement* previous = mPreviousTooltip;
    if (OgreExt::GuiSystem* gui = OgreExt::GuiSystem::getSingletonPtr())
        gui->setTooltipGui(previous, mPreviousTooltipListener);
    mPreviousTooltip = nullptr;
    mPreviousTooltipListener = nullptr;
    return previous;
}
