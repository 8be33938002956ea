/*
 * Picks the listener method that matches a key event's id and gives deliver a callback that calls
 * it on one listener.
 */
#include "OgreExt/KeyTarget.h"

#include "OgreExt/KeyEvent.h"

namespace OgreExt
{
void KeyTarget::processKeyEvent(KeyEvent* event)
{
    if (event == nullptr)
        return;
    void (KeyListener::*handler)(KeyEvent*) = nullptr;
    switch (event->getID())
    {
    case KeyEvent::KEY_CLICKED: handler = &KeyListener::keyClicked; break;
    case KeyEvent::KEY_PRESSED: handler = &KeyListener::keyPressed; break;
    case KeyEvent::KEY_RELEASED: handler = &KeyListener::keyReleased; break;
    // An event with any other id reaches no listener.
    default: return;
    }
    deliver([event, handler](KeyListener* listener) { (listener->*handler)(event); });
}
}
