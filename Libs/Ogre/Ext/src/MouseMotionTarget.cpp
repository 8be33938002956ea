/*
 * Picks the listener method for a moved, dragged or drag-moved event and gives deliver a callback
 * that calls it on one listener.
 */
#include "OgreExt/MouseMotionTarget.h"

#include "OgreExt/MouseEvent.h"

namespace OgreExt
{
void MouseMotionTarget::processMouseMotionEvent(MouseEvent* event)
{
    if (event == nullptr)
        return;
    void (MouseMotionListener::*handler)(MouseEvent*) = nullptr;
    switch (event->getID())
    {
    case MouseEvent::MOUSE_MOVED: handler = &MouseMotionListener::mouseMoved; break;
    case MouseEvent::MOUSE_DRAGGED: handler = &MouseMotionListener::mouseDragged; break;
    case MouseEvent::MOUSE_DRAG_MOVED: handler = &MouseMotionListener::mouseDragMoved; break;
    // Other ids, such as clicks and presses, are ignored here; MouseTarget handles those.
    default: return;
    }
    deliver([event, handler](MouseMotionListener* listener) { (listener->*handler)(event); });
}
}
