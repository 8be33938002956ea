#pragma once

#include "OgreExt/EventTarget.h"
#include "OgreExt/MouseMotionListener.h"

namespace OgreExt
{
class MouseEvent;

// Holds the mouse-motion listeners of an element or of the event processor.
class MouseMotionTarget : public ListenerTarget<MouseMotionListener>
{
public:
    // Adding a listener twice is a no-op; removing one that is not there too.
    // Virtual: composite controls hand their listeners on to their parts.
    virtual void addMouseMotionListener(MouseMotionListener* listener) { addListenerOf(listener); }
    virtual void removeMouseMotionListener(MouseMotionListener* listener) { removeListenerOf(listener); }
    bool hasMouseMotionListener(MouseMotionListener* listener) const { return hasListenerOf(listener); }

    // Hands the event to every listener, in registration order.
    virtual void processMouseMotionEvent(MouseEvent* event);
};
}
