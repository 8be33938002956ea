/*
 * Finds overlays and their elements by name, and shows, hides or queries an overlay through that
 * lookup. A missing manager, overlay or element gives null or false instead of an exception.
 */
#include "OverlayAccess.h"

#include <OgreExt/GuiSystem.h>
#include <OgreOverlay.h>
#include <OgreOverlayManager.h>

Ogre::Overlay* findOverlay(const std::string& name)
{
    Ogre::OverlayManager* manager = Ogre::OverlayManager::getSingletonPtr();
    return manager ? manager->getByName(name) : nullptr;
}

Ogre::OverlayElement* findOverlayElement(const std::string& name)
{
    Ogre::OverlayManager* manager = Ogre::OverlayManager::getSingletonPtr();
    // Asked first because getOverlayElement throws for an unknown name.
    if (!manager || !manager->hasOverlayElement(name))
        return nullptr;
    return manager->getOverlayElement(name);
}

bool showOverlayByName(const std::string& name)
{
    Ogre::Overlay* overlay = findOverlay(name);
    if (!overlay)
        return false;
    // Shows the overlay without making it modal; one already visible is left alone and still
    // counts as success.
    if (!overlay->isVisible())
        overlay->show();
    return true;
}

bool hideOverlayByName(const std::string& name)
{
    Ogre::Overlay* overlay = findOverlay(name);
    if (!overlay)
        return false;
    // Returns true below even if the overlay was hidden already: the result tells only that it
    // exists.
    if (OgreExt::GuiSystem* gui = OgreExt::GuiSystem::getSingletonPtr())
        gui->hide(overlay);
    else
        overlay->hide();
    return true;
}

bool isOverlayShown(const std::string& name)
{
    Ogre::Overlay* overlay = findOverlay(name);
    return overlay && overlay->isVisible();
}
