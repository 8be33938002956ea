#pragma once

// The unit bar's buttons as the player sees them, for the tests that look at
// and click them.

#include "TLUIUnitBar.h"
#include "TLUnit.h"

#include <OgreOverlayContainer.h>
#include <OgreOverlayManager.h>

#include <algorithm>
#include <string>
#include <vector>

namespace unitbar
{
// The unit buttons on the panel, left to right.
inline std::vector<Ogre::OverlayElement*> buttons()
{
    auto& panel = static_cast<Ogre::OverlayContainer&>(
        *Ogre::OverlayManager::getSingleton().getOverlayElement(TLUIUnitBar::UNIT_PANEL));
    std::vector<Ogre::OverlayElement*> found;
    for (const auto& child : panel.getChildren())
        if (child.first.rfind("TL/Main/UnitButton", 0) == 0)
            found.push_back(child.second);
    std::sort(found.begin(), found.end(), [](Ogre::OverlayElement* a, Ogre::OverlayElement* b) {
        return a->_getDerivedLeft() < b->_getDerivedLeft();
    });
    return found;
}

inline Ogre::OverlayElement& picture(Ogre::OverlayElement* button)
{
    return *Ogre::OverlayManager::getSingleton().getOverlayElement(button->getName() + "/Pic");
}

// The button that shows the unit; null when none does.
inline Ogre::OverlayElement* buttonOf(const TLUIUnitBar& bar, const std::string& unit)
{
    for (Ogre::OverlayElement* button : buttons())
    {
        const TLUnit* shown = bar.getButtonUnit(picture(button).getName());
        if (shown != nullptr && shown->getNameRef() == unit)
            return button;
    }
    return nullptr;
}
} // namespace unitbar
