#pragma once

#include <string>

namespace Ogre
{
class Overlay;
class OverlayElement;
}

// Lookups of overlays and overlay elements by name that are quiet about what
// is missing (the overlay system not made yet included): the shared overlay
// services work on data that a mod or a test may leave out.  Main thread.

// Null when the overlay system or the overlay does not exist.
Ogre::Overlay* findOverlay(const std::string& name);
// Null when the overlay system or the element does not exist.
Ogre::OverlayElement* findOverlayElement(const std::string& name);
// Show or hide an overlay by name; false when it does not exist.  Hiding goes
// through the GUI system when there is one, so a modal overlay gives the input
// back to the one below.
bool showOverlayByName(const std::string& name);
bool hideOverlayByName(const std::string& name);
bool isOverlayShown(const std::string& name);
