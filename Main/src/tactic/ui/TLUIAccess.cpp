/*
 * Stateless helpers that check for a missing overlay system, element or level on behalf of the
 * battle screen's elements, so that their callers need no checks of their own before asking.
 */
#include "TLUIAccess.h"

#include "TLUnitHost.h"

#include "OgreExt/GuiElement.h"
#include "OgreExt/GuiManager.h"

#include <OgreOverlayManager.h>

namespace
{
const int LEFT_SHIFT = 0x2A;
const int RIGHT_SHIFT = 0x36;
const int LEFT_CONTROL = 0x1D;
// The left key's 0x1D with the high bit 0x80 set.
const int RIGHT_CONTROL = 0x9D;
}

bool TLUIAccess::isShiftDown() { return TLUnitHost::isEitherKeyDown(LEFT_SHIFT, RIGHT_SHIFT); }

bool TLUIAccess::isControlDown() { return TLUnitHost::isEitherKeyDown(LEFT_CONTROL, RIGHT_CONTROL); }

bool TLUIAccess::guiExists() { return Ogre::OverlayManager::getSingletonPtr() != nullptr; }

OgreExt::GuiElement* TLUIAccess::findElement(const std::string& name)
{
    return guiExists() ? OgreExt::GuiManager::getSingleton().findGuiElement(name) : nullptr;
}

void TLUIAccess::setShown(OgreExt::GuiElement* element, bool shown)
{
    if (element == nullptr)
        return;
    if (shown)
        element->getOverlayElement()->show();
    else
        element->getOverlayElement()->hide();
}

StringW TLUIAccess::text(const std::string& key)
{
    const TLUnitHost* host = TLUnitHost::get();
    // Converted because the key is UTF-8 while captions are UTF-16.
    return host != nullptr ? host->getTacticalText(key) : utf8ToUtf16(key);
}
