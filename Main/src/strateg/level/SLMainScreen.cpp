/*
 * Small queries and actions on the main screen's overlays, found by name on each call, so no
 * pointer is kept here. A missing overlay or element is reported by the return value where there
 * is one.
 */
#include "SLMainScreen.h"

#include "MessageBox.h"
#include "OverlayAccess.h"
#include "SLPopupMenu.h"

#include <OgreExt/GuiElement.h>
#include <OgreExt/GuiSystem.h>

#include <QMGuiCtrls/CListBoxGuiElementNew.h>

#include <OgreOverlay.h>
#include <OgreOverlayElement.h>

bool isPeopleTransferShown()
{
    return isOverlayShown("SL/PeopleTransfer");
}

bool isTaskInfoShown()
{
    return isOverlayShown("SL/TaskInfo");
}

bool isHistoricMessageShown()
{
    return isOverlayShown("SL/HistoricMessage");
}

void hideHistoricMessage()
{
    hideOverlayByName("SL/HistoricMessage");
}

bool closePopupMenu()
{
    Ogre::OverlayElement* popup = getPopupRoot();
    if (popup == nullptr || !popup->isVisible())
        return false;
    // The menu is hidden, not destroyed, so getPopupRoot can still return it; hence the visibility
    // test above.
    popup->hide();
    return true;
}

void closeMessageBox()
{
    hideMessageBox();
}

bool isModalOverlayCurrent()
{
    const OgreExt::GuiSystem* gui = OgreExt::GuiSystem::getSingletonPtr();
    return gui != nullptr && gui->getCurrentKeeper() != nullptr;
}

bool showOverlayModal(const std::string& name)
{
    Ogre::Overlay* overlay = findOverlay(name);
    if (overlay == nullptr)
        return false;
    // Without the GUI system nothing can hand over the input, so the overlay is merely shown.
    if (OgreExt::GuiSystem* gui = OgreExt::GuiSystem::getSingletonPtr())
        gui->showModal(overlay);
    else
        overlay->show();
    return true;
}

bool setElementCaption(const std::string& name, const StringW& caption)
{
    Ogre::OverlayElement* element = findOverlayElement(name);
    if (element == nullptr)
        return false;
    // An element that is no GuiElement takes Ogre's own caption, which needs the text as UTF-8.
    if (OgreExt::GuiElement* gui = OgreExt::GuiElement::from(element))
        gui->setCaptionW(caption);
    else
        element->setCaption(utf16ToUtf8(caption));
    return true;
}

QM::CListBoxGuiElementNew* findTaskList(const std::string& name)
{
    // The cast yields null both for a missing element and for one of another type.
    return dynamic_cast<QM::CListBoxGuiElementNew*>(findOverlayElement(name));
}
