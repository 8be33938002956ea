#pragma once

#include <string>
#include <utility>

namespace Ogre
{
class OverlayElement;
}

// Where things are on the strategic screen: the render window's size, the
// mouse cursor and the element under it, and the placing of panels that must
// stay inside the window.  Main thread only.

struct SLScreenSize
{
    int width = 0;
    int height = 0;
};

// The render window of the strategic module (SLLevelHost); without one the
// viewport the GUI system last drew; 0 × 0 when neither exists.
SLScreenSize getScreenSize();

// The cursor element's position relative to the screen (0 to 1 from the top
// left corner); the centre when there is no cursor overlay.
std::pair<float, float> getCursorPosition();

// The topmost overlay element under the cursor (the GUI system's query, which
// searches only a modal overlay while one is current); null when there is none
// or no GUI system.
Ogre::OverlayElement* findElementUnderCursor();
// Its name and its type name; empty when there is none.
std::string getElementNameUnderCursor();
std::string getElementTypeUnderCursor();

// The pixel position at which the element, put at the relative point (centred
// on it when asked), lies wholly inside the render window and not above or
// left of it.  The element is not moved.
std::pair<float, float> placeOnScreen(const Ogre::OverlayElement* element, float rx, float ry, bool centred);
