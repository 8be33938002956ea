#pragma once

#include <string>

namespace Ogre
{
class Overlay;
class OverlayContainer;
}

namespace OgreExt
{
// The game's mouse cursor: one panel on an overlay above every other, whose
// top-left corner is the hot spot and whose relative position is the input
// system's virtual cursor (0..1 across the window).  The panel follows the
// cursor at the start of every frame; hiding it leaves input untouched.  The
// dispatcher never hits it.  Made after the overlay system exists, destroyed
// before it goes.  Singleton; main thread only.
class CursorOverlay
{
public:
    static constexpr const char* OVERLAY_NAME = "Layer/CursorOverlay";
    static constexpr const char* ELEMENT_NAME = "Layer/Cursor";

    CursorOverlay();
    ~CursorOverlay();
    static CursorOverlay* getSingletonPtr();

    // The cursor element (a "Panel", relative metrics); the game sets its
    // material, size and visibility.
    Ogre::OverlayContainer* getCursorGui() const { return mCursor; }
    Ogre::Overlay* getOverlay() const { return mOverlay; }

    // Moves the element to the virtual cursor and, after a change of look,
    // makes the panel lay out its texture again.
    void update();
    // The virtual cursor (0.5 when there is no input system).
    float getMouseX() const;
    float getMouseY() const;

    // A stored switch without effect: nothing in this engine draws the cursor
    // differently.
    void setMode(int mode) { mMode = mode; }
    int getMode() const { return mMode; }

private:
    Ogre::Overlay* mOverlay = nullptr;
    Ogre::OverlayContainer* mCursor = nullptr;
    // Handle of the material the panel's texture was last laid out for (0:
    // none); a handle, since a destroyed material's address can come back.
    unsigned long long mLaidOutMaterial = 0;
    int mMode = 0;
};
}
