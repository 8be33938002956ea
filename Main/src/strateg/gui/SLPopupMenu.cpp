/*
 * Makes, fills, opens and destroys one popup menu whose items are chosen by Lua. buildPopupMenu
 * gets the emptied menu, opens the overlay modally and calls the filler with the menu's address;
 * the filler's calls come back through addItemToPopupMenuImpl to addPopupMenuItem. Once the filler
 * has succeeded, the menu is put into the overlay and shown at the cursor. The menu and its items
 * are kept in Ogre's overlay manager and found there by name; the default listener is the one
 * other piece of shared state.
 */
#include "SLPopupMenu.h"

#include "GuiElementUtil.h"
#include "Log.h"
#include "SLLevelHost.h"
#include "SLScreenHelpers.h"
#include "SLTextHelpers.h"
#include "ScriptContext.h"
#include "ScriptError.h"
#include "ScriptManager.h"

#include <OgreExt/GuiManager.h>
#include <OgreExt/GuiSystem.h>
#include <OgreExt/TextAreaGuiElement.h>
#include <QMGuiCtrls/CPictTextGuiElement.h>
#include <QMGuiCtrls/CPopupMenuGuiElement.h>

#include <OgreOverlay.h>
#include <OgreOverlayManager.h>

#include <lua.hpp>

#include <exception>

namespace
{
const char* const POPUP_ROOT = "SL/PopupRoot";
const char* const POPUP_TEMPLATE = "SL/Template/Popup";
const char* const POPUP_OVERLAY = "SL/PopupMenu";
const char* const PICTURE_ITEM_TEMPLATE = "SL/Template/PictText";
const char* const TEXT_ITEM_TEMPLATE = "SL/Template/ListBoxText";

// Read when a menu is made, so a change does not reach a menu that exists already. It must be
// reset before the listener it points to is destroyed.
OgreExt::ActionListener* gPopupDefaultListener = nullptr;

Ogre::OverlayElement* findPopupElement(const std::string& name)
{
    Ogre::OverlayManager& overlays = Ogre::OverlayManager::getSingleton();
    // Ogre's getOverlayElement throws for an unknown name, so the name is tested first to turn
    // that case into null.
    return overlays.hasOverlayElement(name) ? overlays.getOverlayElement(name) : nullptr;
}

// The element of an item, made from the template when no element has the name.
Ogre::OverlayElement* findOrMakePopupItem(const std::string& name, const std::string& picture)
{
    // An existing item is returned as it is: the picture counts only when the item is first made,
    // and a text item stays a text item even if a picture is named later.
    if (Ogre::OverlayElement* existing = findPopupElement(name))
        return existing;
    const char* templateName = picture.empty() ? TEXT_ITEM_TEMPLATE : PICTURE_ITEM_TEMPLATE;
    if (!Ogre::OverlayManager::getSingleton().hasOverlayElement(templateName, true))
        throw ScriptError(std::string("add_item_to_popup_menu: no item template '") + templateName + "'");
    Ogre::OverlayElement* item =
        OgreExt::GuiManager::getSingleton().createGuiElementFromTemplate(templateName, "", name)->getOverlayElement();
    if (!picture.empty())
        if (auto* pictText = dynamic_cast<QM::CPictTextGuiElement*>(item))
            pictText->setPictureMaterialName(picture);
    return item;
}

void addItemToPopupMenuImpl(LuaObject popup, std::string name, std::string textKey, std::string picture,
                            std::string hintKey, bool enabled)
{
    // A script may hand in anything: only the menu it was given is a menu.
    Ogre::OverlayElement* root = getPopupRoot();
    // The address is compared, not followed, so a wrong value from a script is refused without
    // being used as a pointer.
    if (root == nullptr || popup.getLightUserData() != static_cast<const void*>(root))
        throw ScriptError("add_item_to_popup_menu: the first argument is not the popup menu being built");
    if (name.empty())
        throw ScriptError("add_item_to_popup_menu: an item needs a name");
    // The static cast rests on the test above: buildPopupMenu hands out this address after
    // getPopupMenu has found the element to be a popup menu.
    addPopupMenuItem(static_cast<QM::CPopupMenuGuiElement*>(root), name, textKey, picture, hintKey, enabled);
}
}

Ogre::OverlayElement* getPopupRoot()
{
    return findPopupElement(POPUP_ROOT);
}

void setPopupDefaultListener(OgreExt::ActionListener* listener)
{
    gPopupDefaultListener = listener;
}

QM::CPopupMenuGuiElement* getPopupMenu(OgreExt::ActionListener* listener)
{
    auto* menu = dynamic_cast<QM::CPopupMenuGuiElement*>(getPopupRoot());
    if (menu == nullptr)
    {
        // An element of another type that holds the root name is a failure too, since a second
        // element could not be made under that name.
        if (getPopupRoot() != nullptr || !Ogre::OverlayManager::getSingleton().hasOverlayElement(POPUP_TEMPLATE, true))
        {
            logError("getPopupMenu", std::string("no popup menu template '") + POPUP_TEMPLATE + "'");
            return nullptr;
        }
        menu = dynamic_cast<QM::CPopupMenuGuiElement*>(
            OgreExt::GuiManager::getSingleton().createGuiElementFromTemplate(POPUP_TEMPLATE, "", POPUP_ROOT)
                ->getOverlayElement());
        if (menu == nullptr)
        {
            logError("getPopupMenu", std::string("the template '") + POPUP_TEMPLATE + "' is no popup menu");
            // Frees the root name again. Left in place, the wrong element would make each later
            // call fail at the test above.
            OgreExt::GuiManager::getSingleton().destroyGuiElement(POPUP_ROOT);
            return nullptr;
        }
        // The listener is attached when the menu is made. A later call with another listener does
        // not change who hears the existing menu, until removePopupRoot has destroyed it.
        OgreExt::ActionListener* hearer = listener != nullptr ? listener : gPopupDefaultListener;
        if (hearer != nullptr)
            menu->addActionListener(hearer);
    }
    menu->removeAll();
    return menu;
}

bool buildPopupMenu(const std::string& fillerName, const std::string& argument, OgreExt::ActionListener* listener)
{
    ScriptManager* scripts = ScriptManager::getSingletonPtr();
    Ogre::Overlay* overlay = Ogre::OverlayManager::getSingleton().getByName(POPUP_OVERLAY);
    OgreExt::GuiSystem* gui = OgreExt::GuiSystem::getSingletonPtr();
    if (scripts == nullptr || overlay == nullptr || gui == nullptr)
    {
        logError("buildPopupMenu", "no script manager, GUI system or overlay '" + std::string(POPUP_OVERLAY) + "'");
        return false;
    }
    QM::CPopupMenuGuiElement* menu = getPopupMenu(listener);
    if (menu == nullptr)
        return false;
    const ScriptContextRef context = scripts->getCurrentContext();
    const LuaObject filler = context->getGlobal(fillerName);
    // The overlay is modal before the filler runs, so the failure path below has to hide it, or it
    // would go on holding the input.
    gui->showModal(overlay);
    // The cast to OverlayElement matters: addItemToPopupMenuImpl compares this address with an
    // OverlayElement pointer, and a derived pointer turned straight into void* may differ from its
    // base.
    lua_pushlightuserdata(context->getState(), static_cast<Ogre::OverlayElement*>(menu));
    const LuaObject menuValue = LuaObject::popFrom(context->getLink());
    int status = 0;
    std::string error;
    try
    {
        status = argument.empty() ? context->callFunction(filler, menuValue)
                                  : context->callFunction(filler, menuValue, argument);
        error = context->getLastError();
    }
    catch (const std::exception& e)
    {
        // An exception is turned into a non-zero status, so that it takes the same path as an
        // error reported by the call.
        status = -1;
        error = e.what();
    }
    if (status != 0)
    {
        logError("buildPopupMenu", "Error in popup filler " + fillerName + ": " + error);
        gui->hide(overlay);
        return false;
    }
    // Takes out what the overlay held from the last opening, so the menu is not added twice.
    overlay->clear();
    overlay->add2D(menu);
    const std::pair<float, float> cursor = getCursorPosition();
    menu->show(cursor.first, cursor.second);
    return true;
}

void addPopupMenuItem(QM::CPopupMenuGuiElement* menu, const std::string& name, const std::string& textKey,
                      const std::string& picture, const std::string& hintKey, bool enabled)
{
    Ogre::OverlayElement* item = findOrMakePopupItem(name, picture);
    OgreExt::GuiElement* gui = OgreExt::GuiElement::from(item);
    const SLLevelHost* host = SLLevelHost::get();
    StringW caption = host->getString(textKey);
    // A key without a text is shown itself, so a filler can pass plain words as the caption; the
    // hint below works the same way.
    if (caption.empty())
        caption = utf8ToUtf16(textKey);
    if (gui != nullptr)
        gui->setCaptionW(caption);
    if (!hintKey.empty())
    {
        StringW hint = host->getString(hintKey);
        if (gui != nullptr)
            gui->setToolTip(hint.empty() ? utf8ToUtf16(hintKey) : hint);
        item->setEnabled(enabled);
        item->setColour(enabled ? Ogre::ColourValue(1, 1, 1, 1) : Ogre::ColourValue(0.6f, 0.6f, 0.6f, 1));
    }
    // Measured after the caption is set, since the width depends on it. The menu is widened but
    // not narrowed here: items of 120, 180 and 150 in an initially narrower menu leave it 180
    // wide.
    const float width = getPictTextWidth(item);
    if (menu->getWidth() < width)
        menu->setWidth(width);
    menu->addChild(item);
    menu->doLayout();
}

void removePopupRoot(const std::string& overlayName)
{
    Ogre::OverlayElement* root = getPopupRoot();
    if (root == nullptr)
        return;
    // Taken out before it is destroyed, so that the overlay keeps no pointer to a dead element. A
    // parentless container is what an overlay holds directly. If no overlay has the name, the menu
    // is destroyed all the same.
    if (Ogre::Overlay* overlay = Ogre::OverlayManager::getSingleton().getByName(overlayName))
        if (root->isContainer() && root->getParent() == nullptr)
            overlay->remove2D(static_cast<Ogre::OverlayContainer*>(root));
    // The items stay for the next menu; only the menu goes.
    OgreExt::GuiManager::getSingleton().destroyGuiElement(OgreExt::GuiElement::from(root));
}

// A text part 90 wide beside a picture 16 wide gives 106. Without a "/TextPart" child the element
// itself is measured as a text area, and an element that is neither gives 0.
float getPictTextWidth(Ogre::OverlayElement* element)
{
    float width = 0;
    const auto* text =
        dynamic_cast<const OgreExt::TextAreaGuiElement*>(findPopupElement(element->getName() + "/TextPart"));
    if (text == nullptr)
        text = dynamic_cast<const OgreExt::TextAreaGuiElement*>(element);
    if (text != nullptr)
        width += getTextWidth(text);
    if (const auto* pictText = dynamic_cast<const QM::CPictTextGuiElement*>(element))
        if (pictText->getPictureElement() != nullptr && pictText->getPictureWidth() > 0)
            width += pictText->getPictureWidth();
    return width;
}

// Fillers run in the script manager's current context, so the function has to be registered in
// that one for them to find it.
void registerPopupMenuFunction(ScriptContext& context)
{
    context.registerFunction("add_item_to_popup_menu", &addItemToPopupMenuImpl);
}
