/*
 * Ends an element's ties to the dispatchers when it is destroyed, and sorts an event by its class
 * and id to the one target that handles it. Action events go to the action target, mouse events to
 * the motion or the mouse target, and any other kind is dropped.
 */
#include "OgreExt/EventElement.h"

#include "OgreExt/ActionEvent.h"
#include "OgreExt/ActionTarget.h"
#include "OgreExt/EventDispatcher.h"
#include "OgreExt/MouseEvent.h"
#include "OgreExt/MouseMotionTarget.h"
#include "OgreExt/MouseTarget.h"

namespace OgreExt
{
EventElement::~EventElement()
{
    EventDispatcher::forgetElementEverywhere(this);
}

void EventElement::routeToTargets(InputEvent* event, MouseTarget* mouse, MouseMotionTarget* motion,
                                  ActionTarget* action)
{
    if (event == nullptr)
        return;
    const int id = event->getID();
    if (dynamic_cast<ActionEvent*>(event) != nullptr)
    {
        if (action != nullptr)
            action->processActionEvent(dynamic_cast<ActionEvent*>(event));
        return;
    }
    auto* mouseEvent = dynamic_cast<MouseEvent*>(event);
    if (mouseEvent == nullptr)
        return;
    // Enter, exit, press, release and click ids fall to the mouse target, as does
    // MOUSE_DRAG_DROPPED.
    const bool isMotion = id == MouseEvent::MOUSE_MOVED || id == MouseEvent::MOUSE_DRAGGED
        || id == MouseEvent::MOUSE_DRAG_MOVED;
    if (isMotion && motion != nullptr)
        motion->processMouseMotionEvent(mouseEvent);
    else if (!isMotion && mouse != nullptr)
        mouse->processMouseEvent(mouseEvent);
}
}
