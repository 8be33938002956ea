/*
 * Picks the listener method for a click, press, release, enter, exit or drag-and-drop event by its
 * id and gives deliver a callback that calls it on one listener.
 */
#include "OgreExt/MouseTarget.h"

#include "OgreExt/MouseEvent.h"

namespace OgreExt
{
void MouseTarget::processMouseEvent(MouseEvent* event)
{
    if (event == nullptr)
        return;
    // Holding the choice in a member pointer lets a single deliver call at the end serve all the
    // ids. It is set on every path that gets there, since the default case returns.
    void (MouseListener::*handler)(MouseEvent*) = nullptr;
    switch (event->getID())
    {
    case MouseEvent::MOUSE_CLICKED: handler = &MouseListener::mouseClicked; break;
    case MouseEvent::MOUSE_PRESSED: handler = &MouseListener::mousePressed; break;
    case MouseEvent::MOUSE_RELEASED: handler = &MouseListener::mouseReleased; break;
    case MouseEvent::MOUSE_ENTERED: handler = &MouseListener::mouseEntered; break;
    case MouseEvent::MOUSE_EXITED: handler = &MouseListener::mouseExited; break;
    case MouseEvent::MOUSE_DRAG_ENTERED: handler = &MouseListener::mouseDragEntered; break;
    case MouseEvent::MOUSE_DRAG_EXITED: handler = &MouseListener::mouseDragExited; break;
    case MouseEvent::MOUSE_DRAG_DROPPED: handler = &MouseListener::mouseDragDropped; break;
    default: return;   // motion ids belong to the motion listeners
    }
    deliver([event, handler](MouseListener* listener) { (listener->*handler)(event); });
}
}
