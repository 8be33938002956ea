/*
 * Turns mouse wheel movement over a scroll bar into scrolling by one step. setScrollBar()
 * subscribes to the bar, and mouseMoved() acts only while that subscription stands.
 */
#include "QMGuiCtrls/ZZZ.h"

#include "OgreExt/LayerLog.h"

#include <OgreExt/MouseEvent.h>
#include <OgreExt/ScrollBarGuiElement.h>
#include <OgreExt/ScrollEvent.h>

#include <algorithm>

namespace QM
{
ZZZ::ZZZ(const ZZZ& other) : OgreExt::EventListener(), OgreExt::MouseMotionListener(), mScrollBar(other.mScrollBar)
{
}

// Takes the bar's pointer but no subscription, so getScrollBar() returns null until setScrollBar()
// is called.
ZZZ& ZZZ::operator=(const ZZZ& other)
{
    mScrollBar = other.mScrollBar;
    mBarTarget = nullptr;
    return *this;
}

// The stored pointers alone are not enough: the bar must still be among the targets this listener
// is registered with.
bool ZZZ::isAttached() const
{
    if (mScrollBar == nullptr || mBarTarget == nullptr)
        return false;
    const auto& targets = getTargets();
    return std::find(targets.begin(), targets.end(), static_cast<OgreExt::EventTarget*>(mBarTarget))
        != targets.end();
}

OgreExt::ScrollBarGuiElement* ZZZ::getScrollBar() const
{
    return isAttached() ? mScrollBar : nullptr;
}

void ZZZ::setScrollBar(Ogre::OverlayElement* scrollBar)
{
    auto* bar = dynamic_cast<OgreExt::ScrollBarGuiElement*>(scrollBar);
    if (scrollBar != nullptr && bar == nullptr)
        OgreExt::LayerLog::warning("ZZZ::setScrollBar", "'" + scrollBar->getName() + "' is not a scroll bar");
    // The old bar must be released before mBarTarget is overwritten. An element that is not a
    // scroll bar also ends the old subscription.
    if (isAttached())
        mBarTarget->removeMouseMotionListener(this);
    mScrollBar = bar;
    mBarTarget = bar;
    if (bar != nullptr)
        bar->addMouseMotionListener(this);
}

void ZZZ::mouseMoved(OgreExt::MouseEvent* event)
{
    if (event == nullptr || event->isConsumed() || event->getRelZ() == 0 || !isAttached()
        || !mScrollBar->isVisible())
        return;
    // A negative wheel value moves down one step, a positive one up. The sum is signed so that 0 -
    // 1 gives -1, which is clamped to 0 below instead of wrapping round.
    const long top = long(mScrollBar->getTopVisible()) + (event->getRelZ() < 0 ? 1 : -1);
    OgreExt::ScrollEvent scroll(static_cast<OgreExt::GuiElement*>(mScrollBar), OgreExt::ScrollEvent::SCROLL_PERFORMED,
                                0, 0, unsigned(std::max(0L, top)), mScrollBar->getRange(),
                                mScrollBar->getTotal());
    mScrollBar->processScrollEvent(&scroll);
}
}
