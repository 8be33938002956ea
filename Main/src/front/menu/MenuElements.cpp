/*
 * Gives the menus null-tolerant access to overlay and GUI elements by name, and to the module and
 * profile they share. A missing element makes a setter do nothing and a getter return null or an
 * empty string, so callers need no checks of their own. Captions are converted between the menus'
 * UTF-16 and the overlay's UTF-8 on the way in and out.
 */
#include "MenuElements.h"

#include "GameModuleManager.h"
#include "MainMenuModule.h"
#include "OverlayAccess.h"
#include "QuillmarApplication.h"
#include "TacticLevelModule.h"

#include <OgreExt/GuiElement.h>
#include <OgreExt/GuiManager.h>
#include <OgreExt/GuiSystem.h>
#include <OgreOverlayElement.h>
#include <OgreOverlayManager.h>

OgreExt::GuiElement* findMenuElement(const char* name)
{
    // Both singletons are tested first because getSingleton, unlike getSingletonPtr, requires an
    // existing instance.
    if (Ogre::OverlayManager::getSingletonPtr() == nullptr || OgreExt::GuiSystem::getSingletonPtr() == nullptr)
        return nullptr;
    return OgreExt::GuiManager::getSingleton().findGuiElement(name);
}

void listenTo(const char* name, OgreExt::ActionListener* listener)
{
    if (OgreExt::GuiElement* element = findMenuElement(name))
    {
        // Removing first drops an earlier registration, so a second call does not leave the
        // listener on the element twice.
        element->removeActionListener(listener);
        element->addActionListener(listener);
    }
}

void stopListening(const char* name, OgreExt::ActionListener* listener)
{
    if (OgreExt::GuiElement* element = findMenuElement(name))
        element->removeActionListener(listener);
}

void setMenuCaption(const char* name, const StringW& text)
{
    if (Ogre::OverlayElement* element = findOverlayElement(name))
        element->setCaption(utf16ToUtf8(text));
}

StringW menuCaption(const char* name)
{
    Ogre::OverlayElement* element = findOverlayElement(name);
    return element != nullptr ? utf8ToUtf16(element->getCaption()) : StringW();
}

void setMenuMaterial(const char* name, const std::string& material)
{
    if (Ogre::OverlayElement* element = findOverlayElement(name))
        element->setMaterialName(material);
}

StringW menuMissionsText(const std::string& key)
{
    return theTacticLevelModule != nullptr ? theTacticLevelModule->getMissionsText().getText(key) : utf8ToUtf16(key);
}

MainMenuModule* findMainMenuModule()
{
    GameModuleManager* modules = GameModuleManager::getSingletonPtr();
    // A dynamic_cast of null gives null, so an absent module and one of another type end alike.
    // The caller does not own the result.
    return modules != nullptr
               ? dynamic_cast<MainMenuModule*>(modules->getModule(MainMenuModule::MODULE_NAME).get())
               : nullptr;
}

Profile* menuProfile()
{
    return theQMApp != nullptr ? theQMApp->getCurrentProfile() : nullptr;
}
