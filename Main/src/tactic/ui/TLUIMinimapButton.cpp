/*
 * Switches a button between two looks: init finds the four overlay elements by name, and each
 * update asks the subclass whether its display is on, then shows the matching pair and hides the
 * other.
 */
#include "TLUIMinimapButton.h"

#include "Log.h"
#include "TLUnitManager.h"

#include <OgreOverlayElement.h>
#include <OgreOverlayManager.h>

TLUIMinimapButton::TLUIMinimapButton(const std::string& name, const ElementNames& elements)
    : TLUIElement(name), mNames(elements)
{
}

void TLUIMinimapButton::init(const AttributeRef& config)
{
    (void)config;
    Ogre::OverlayManager* overlays = Ogre::OverlayManager::getSingletonPtr();
    for (std::size_t i = 0; i < mNames.size(); ++i)
    {
        mElements[i] = overlays != nullptr && overlays->hasOverlayElement(mNames[i])
                           ? overlays->getOverlayElement(mNames[i])
                           : nullptr;
        if (mElements[i] == nullptr)
            logError("TLUIMinimapButton::init", std::string("No overlay element ") + mNames[i] + " for " + getName());
    }
}

void TLUIMinimapButton::update()
{
    // Without a unit manager the display counts as off, so the normal pair is shown.
    const bool on = theTLUnitManager != nullptr && isDisplayOn(*theTLUnitManager);
    for (std::size_t i = 0; i < mElements.size(); ++i)
    {
        Ogre::OverlayElement* element = mElements[i];
        if (element == nullptr)
            continue;
        // With the display off, index 1 compares false with false and is shown, while index 2 is
        // hidden.
        const bool pressedLook = i >= 2;
        if (pressedLook == on)
            element->show();
        else
            element->hide();
    }
}
