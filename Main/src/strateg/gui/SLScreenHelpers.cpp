/*
 * Reports the screen size, the cursor's position and the overlay element beneath it, and works out
 * where an element fits on the screen. Screen sizes are in pixels and cursor positions are
 * fractions of the screen. The lookups by cursor all go through findElementUnderCursor, and
 * nothing is kept between calls.
 */
#include "SLScreenHelpers.h"

#include "SLLevelHost.h"

#include <OgreExt/CursorOverlay.h>
#include <OgreExt/GuiSystem.h>

#include <OgreOverlayContainer.h>
#include <OgreRenderTarget.h>

#include <algorithm>

// The render window is asked first and the GUI's viewport stands in for it. A level host must
// exist.
SLScreenSize getScreenSize()
{
    SLScreenSize size;
    if (const Ogre::RenderTarget* window = SLLevelHost::get()->getRenderWindow())
    {
        size.width = int(window->getWidth());
        size.height = int(window->getHeight());
    }
    else if (const OgreExt::GuiSystem* gui = OgreExt::GuiSystem::getSingletonPtr())
    {
        size.width = std::max(0, gui->getViewportWidth());
        size.height = std::max(0, gui->getViewportHeight());
    }
    return size;
}

std::pair<float, float> getCursorPosition()
{
    const OgreExt::CursorOverlay* cursor = OgreExt::CursorOverlay::getSingletonPtr();
    // Without a cursor the middle of the screen is reported, so callers still get a usable
    // position.
    if (cursor == nullptr || cursor->getCursorGui() == nullptr)
        return {0.5f, 0.5f};
    return {cursor->getCursorGui()->getLeft(), cursor->getCursorGui()->getTop()};
}

Ogre::OverlayElement* findElementUnderCursor()
{
    OgreExt::GuiSystem* gui = OgreExt::GuiSystem::getSingletonPtr();
    if (gui == nullptr)
        return nullptr;
    const std::pair<float, float> cursor = getCursorPosition();
    return gui->findElementAt(cursor.first, cursor.second);
}

std::string getElementNameUnderCursor()
{
    const Ogre::OverlayElement* element = findElementUnderCursor();
    return element != nullptr ? element->getName() : std::string();
}

std::string getElementTypeUnderCursor()
{
    const Ogre::OverlayElement* element = findElementUnderCursor();
    return element != nullptr ? element->getTypeName() : std::string();
}

std::pair<float, float> placeOnScreen(const Ogre::OverlayElement* element, float rx, float ry, bool centred)
{
    const SLScreenSize screen = getScreenSize();
    const float width = float(screen.width);
    const float height = float(screen.height);
    // The strategic panels are pixel-metric; a relative one is measured in
    // pixels too, so that the clamps compare like with like.
    const bool relative = element->getMetricsMode() == Ogre::GMM_RELATIVE;
    // A relative width of 0.25 on a screen 1024 wide counts as 256 pixels.
    const float elementWidth = element->getWidth() * (relative ? width : 1.0f);
    const float elementHeight = element->getHeight() * (relative ? height : 1.0f);
    float x = width * rx;
    float y = height * ry;
    if (centred)
    {
        x -= elementWidth / 2;
        y -= elementHeight / 2;
    }
    // On a screen 800 wide, an element of 200 at rx 0.9 would start at 720 and end at 920, so it
    // is moved to 600.
    if (width <= elementWidth + x)
        x = width - elementWidth;
    if (elementHeight + y >= height)
        y = height - elementHeight;
    // Comes last for elements larger than the screen: 1000 on 800 gives -200 above, and 0 here
    // keeps the left and top edges in view.
    return {std::max(0.0f, x), std::max(0.0f, y)};
}
