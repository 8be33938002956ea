#pragma once

#include "TextConvert.h"

#include <string>

namespace OgreExt
{
class ActionListener;
class GuiElement;
}

class MainMenuModule;
class Profile;

// What the front end's menus share: their elements by name, quiet about
// what a mod or a test leaves out, and the objects every menu reaches.
// Main thread only.

// Null when the GUI system or the element does not exist.
OgreExt::GuiElement* findMenuElement(const char* name);
// The listener on the named element once, however often it is added.
void listenTo(const char* name, OgreExt::ActionListener* listener);
void stopListening(const char* name, OgreExt::ActionListener* listener);
void setMenuCaption(const char* name, const StringW& text);
StringW menuCaption(const char* name);
void setMenuMaterial(const char* name, const std::string& material);
// The missions' text of the key, the key itself before the tactical level exists.
StringW menuMissionsText(const std::string& key);
MainMenuModule* findMainMenuModule();
Profile* menuProfile();
