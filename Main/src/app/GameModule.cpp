#include "GameModule.h"

std::string g_DefaultModuleName = "MainMenu";

GameModule::GameModule(const SharedRef<Ogre::Root>& root, const std::string& name) : mRoot(root), mName(name)
{
}

GameModule::~GameModule() = default;
