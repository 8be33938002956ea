#pragma once

#include "OgreExt/EventTarget.h"
#include "OgreExt/MouseListener.h"

namespace OgreExt
{
class MouseEvent;

// Holds the mouse listeners of an element (or of the event processor's global list).
class MouseTarget : public ListenerTarget<MouseListener>
{
public:
    // Adding a listener twice is a no-op; removing one that is not there too.
    // Virtual: composite controls hand their listeners on to their parts.
    virtual void addMouseListener(MouseListener* listener) { addListenerOf(listener); }
    virtual void removeMouseListener(MouseListener* listener) { removeListenerOf(listener); }
    bool hasMouseListener(MouseListener* listener) const { return hasListenerOf(listener); }

    // Hands the event to every listener, in registration order.
    virtual void processMouseEvent(MouseEvent* event);
};
}
