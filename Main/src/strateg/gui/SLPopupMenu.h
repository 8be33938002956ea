#pragma once

#include <string>

namespace Ogre
{
class OverlayElement;
}

namespace OgreExt
{
class ActionListener;
}

namespace QM
{
class CPopupMenuGuiElement;
}

class LuaObject;
class ScriptContext;

// The strategic level's one popup menu, "SL/PopupRoot", shown in the overlay
// "SL/PopupMenu" and filled by Lua functions ("fillers") that add their items
// through "add_item_to_popup_menu".  The menu is made on first use and lives
// until removePopupRoot; items are made once by name and kept for the next
// menu.  Main thread only.

// The menu element, or null when it has not been made.
Ogre::OverlayElement* getPopupRoot();

// The listener a menu made without one reports to (the module's main
// listener); not owned, null for none.
void setPopupDefaultListener(OgreExt::ActionListener* listener);

// The menu, emptied; made from "SL/Template/Popup" when missing, with the
// listener (or the default one) hearing its items.  Null, logged, when the
// template is missing.
QM::CPopupMenuGuiElement* getPopupMenu(OgreExt::ActionListener* listener);

// Fills the menu with the filler (a Lua global of the current script context),
// which is given the menu and, when not empty, the argument text, and opens it
// modally at the mouse cursor.  A filler that fails is logged, the popup
// overlay is hidden again and the result is false: the callers are mouse
// handlers, which must go on.
bool buildPopupMenu(const std::string& fillerName, const std::string& argument, OgreExt::ActionListener* listener);

// Adds the item `name` to the menu: a picture with text when a picture is
// named, a plain text otherwise; caption and hint are the texts of the keys.
// With a hint key the item is enabled or greyed as asked; without one it keeps
// its template's state.  The menu widens to the item.
void addPopupMenuItem(QM::CPopupMenuGuiElement* menu, const std::string& name, const std::string& textKey,
                      const std::string& picture, const std::string& hintKey, bool enabled);

// Takes the menu out of the overlay and destroys it with its items'
// registrations; the next getPopupMenu makes it again.
void removePopupRoot(const std::string& overlayName);

// The width of a picture-with-text item: its text part's caption and its
// picture.  Any other element: its own caption's width, when it is a text.
float getPictTextWidth(Ogre::OverlayElement* element);

// Registers "add_item_to_popup_menu" (popup, name, text key, picture, hint
// key, enabled) in the context; the popup must be the value a filler was
// given.
void registerPopupMenuFunction(ScriptContext& context);
