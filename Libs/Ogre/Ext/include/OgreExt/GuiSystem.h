#pragma once

#include "OgreExt/EventElement.h"
#include "OgreExt/FrameListener.h"
#include "OgreExt/KeeperStack.h"

#include <OgreOverlayElement.h>

#include <map>
#include <vector>

namespace Ogre
{
class Overlay;
class OverlayContainer;
}

namespace OgreExt
{
class GuiElement;
class MouseMotionListener;

// What the layer adds to the engine's overlay manager: the element factories,
// the modal overlays, the tooltip element, overlay-wide hit tests,
// elements of any kind at an overlay's top level, and whether the viewport
// changed this frame.
//
// Create it right after the engine's overlay system and before any resource
// group with overlay scripts is initialised: its constructor puts the layer's
// factories in place of the engine's "Panel", "BorderPanel" and "TextArea" and
// adds "Button", "BorderButton", "ScrollBar" and "TextBox".  Destroy
// it before the overlay system.  Singleton; main thread only.
class GuiSystem : public FrameListener, public ElementLocator
{
public:
    GuiSystem();
    ~GuiSystem() override;
    static GuiSystem* getSingletonPtr() { return msSingleton; }
    static GuiSystem& getSingleton();

    // Modal overlays.  `showModal` shows the overlay, draws it above every
    // other overlay (the cursor's excepted) and makes it the keeper; `hide`
    // hides it and gives the input back to the keeper below.  An overlay hidden
    // directly through the engine leaves the stack at the next frame start.
    void showModal(Ogre::Overlay* overlay);
    void hide(Ogre::Overlay* overlay);
    // Null when no modal overlay is shown (overlays hidden or destroyed past
    // the layer are dropped first).
    Ogre::Overlay* getCurrentKeeper() const;
    // An overlay that exists is loaded; unloading hides it.
    bool isLoaded(const Ogre::Overlay* overlay) const { return overlay != nullptr; }
    void unload(Ogre::Overlay* overlay) { hide(overlay); }

    // Adds any element at an overlay's top level: containers directly, other
    // elements through an invisible full-screen holder of that overlay (same
    // coordinates, never hit itself).
    void add2D(Ogre::Overlay* overlay, Ogre::OverlayElement* element);
    void remove2D(Ogre::Overlay* overlay, Ogre::OverlayElement* element);

    // The topmost element under a screen point (fractions 0..1): only the keeper
    // is searched while there is one, else every visible overlay from the top;
    // the cursor's overlay (CursorOverlay) and the tooltip element never count.  Event mode and
    // tooltip mode as for elements.  The flag changes nothing.
    Ogre::OverlayElement* findElementAt(Ogre::Real x, Ogre::Real y);
    // ElementLocator: the same for the event dispatcher.
    EventElement* findEventTarget(float x, float y) override;
    Ogre::OverlayElement* pickElementAt(Ogre::Real x, Ogre::Real y, bool flag);
    // The same, within one overlay (visible or not).
    static Ogre::OverlayElement* findElementIn(Ogre::Overlay* overlay, Ogre::Real x, Ogre::Real y, bool tooltipMode,
                                               const GuiElement* skip = nullptr);

    // The one tooltip element and the listener that hears every mouse motion
    // for it (usually the element itself), registered with the event
    // processor's dispatcher when one exists.  Neither is owned; destroying the
    // element unregisters both.  A container is drawn in an overlay of its
    // own (TOOLTIP_OVERLAY) over every window and under the cursor; the
    // element shows and hides itself there.
    void setTooltipGui(GuiElement* element, MouseMotionListener* listener);
    GuiElement* getTooltipGui() const { return mTooltip; }
    MouseMotionListener* getTooltipListener() const { return mTooltipListener; }

    // Viewport size in pixels as the engine last drew it; true during the frame
    // in which it differs from the previous frame's.
    int getViewportWidth() const;
    int getViewportHeight() const;
    bool hasViewportChanged() const { return mViewportChanged; }

    // Frame start (the system joins the frame hub when one exists): drops modal
    // overlays hidden meanwhile, restores their z-order, checks the viewport.
    bool frameStarted(const Ogre::FrameEvent& event) override;
    void _update();

    // Called by every layer element's destructor (the event dispatchers learn
    // of it through EventElement).
    void _notifyElementDestroyed(GuiElement* element);

    // The highest overlay z-order the engine accepts.
    static constexpr Ogre::ushort MAX_OVERLAY_Z = 650;
    static constexpr const char* TOOLTIP_OVERLAY = "OgreExt/Tooltip";

private:
    static Ogre::Overlay* cursorOverlay();
    void registerFactories();
    // Both overlay-wide hit tests: the keeper alone, else the visible overlays
    // from the top.
    Ogre::OverlayElement* hitTest(Ogre::Real x, Ogre::Real y, bool tooltipMode) const;
    Ogre::OverlayContainer* holderOf(Ogre::Overlay* overlay, bool create);
    void drawTooltip(GuiElement* element);

    static GuiSystem* msSingleton;
    mutable KeeperStack mKeepers;
    std::map<Ogre::Overlay*, Ogre::ushort> mZBeforeModal;
    GuiElement* mTooltip = nullptr;
    MouseMotionListener* mTooltipListener = nullptr;
    // The tooltip's container while the tooltip overlay holds it.
    Ogre::OverlayContainer* mTooltipDrawn = nullptr;
    int mLastViewportWidth = -1;
    int mLastViewportHeight = -1;
    bool mViewportChanged = false;
};
}
