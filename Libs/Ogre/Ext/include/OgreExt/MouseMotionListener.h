#pragma once

#include "OgreExt/EventListener.h"

namespace OgreExt
{
class MouseEvent;

// Mouse motion (and wheel) events of one target.  Every operation does nothing
// unless overridden.
class MouseMotionListener : public virtual EventListener
{
public:
    virtual void mouseMoved(MouseEvent*) {}
    virtual void mouseDragged(MouseEvent*) {}
    virtual void mouseDragMoved(MouseEvent*) {}
};
}
