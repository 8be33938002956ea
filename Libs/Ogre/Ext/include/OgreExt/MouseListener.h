#pragma once

#include "OgreExt/EventListener.h"

namespace OgreExt
{
class MouseEvent;

// Mouse button and hover events of one target.  Every operation does nothing
// unless overridden.
class MouseListener : public virtual EventListener
{
public:
    virtual void mouseClicked(MouseEvent*) {}
    virtual void mouseEntered(MouseEvent*) {}
    virtual void mouseExited(MouseEvent*) {}
    virtual void mousePressed(MouseEvent*) {}
    virtual void mouseReleased(MouseEvent*) {}
    virtual void mouseDragEntered(MouseEvent*) {}
    virtual void mouseDragExited(MouseEvent*) {}
    virtual void mouseDragDropped(MouseEvent*) {}
};
}
