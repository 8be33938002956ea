#pragma once

#include <OgreExt/MouseMotionListener.h>

namespace Ogre
{
class OverlayElement;
}

namespace OgreExt
{
class MouseMotionTarget;
class ScrollBarGuiElement;
}

namespace QM
{
// The mouse-wheel scroll listener: turns each wheel movement over whatever it
// listens to into a one-row step of the attached scroll bar, whatever the size
// of the movement.  List boxes own one and register it on themselves and their
// rows; the game derives its own listener from it for its windows' scroll
// bars.  Main thread only.
class ZZZ : public OgreExt::MouseMotionListener
{
public:
    ZZZ() = default;
    // A copy shares the bar pointer but is not registered on it.
    ZZZ(const ZZZ& other);
    ZZZ& operator=(const ZZZ& other);
    ~ZZZ() override = default;

    // Moves the listener from the attached bar (if any) to `scrollBar`; null
    // detaches it.  An element that is not a scroll bar is refused (logged).
    void setScrollBar(Ogre::OverlayElement* scrollBar);
    OgreExt::ScrollBarGuiElement* getScrollBar() const;

    // The wheel step; the event is never consumed.
    void mouseMoved(OgreExt::MouseEvent* event) override;

private:
    // The bar still exists and still has this listener (destroying the bar
    // unregisters it, so a bar that went is never touched).
    bool isAttached() const;

    OgreExt::ScrollBarGuiElement* mScrollBar = nullptr;
    OgreExt::MouseMotionTarget* mBarTarget = nullptr;
};
}
